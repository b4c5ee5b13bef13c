#include "WndUpdateInfo.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 300;
constexpr int kMargin = 10;
constexpr int kTextHeight = 64;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 24;

void AddButton(CWnd& window, const QString& text, UINT id, int fromRight, bool isDefault)
{
    auto* button = new QPushButton(text, &window);
    button->setGeometry(kWidth - kMargin - (fromRight + 1) * kButtonWidth - fromRight * kMargin,
                        kHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
    button->setDefault(isDefault);
    CWnd::SetDlgCtrlID(button, id);
}

void CreateControls(CWnd& window)
{
    auto* explanation = new QLabel(
        QStringLiteral("System, który dba o to, aby Twój komunikator był zawsze aktualny zdobył właśnie nowe "
                       "informacje na temat istnienia aktualniejszej wersji niż ta, którą masz obecnie. W "
                       "ramce \"szczegóły\" masz (albo i nie) szczegóły."),
        &window);
    explanation->setWordWrap(true);
    explanation->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kTextHeight);

    const int groupTop = 2 * kMargin + kTextHeight;
    auto* group = new QGroupBox(QStringLiteral("Szczegóły"), &window);
    group->setGeometry(kMargin, groupTop, kWidth - 2 * kMargin, kHeight - groupTop - 2 * kMargin - kButtonHeight);
    auto* changelog = new QPlainTextEdit(group);
    changelog->setReadOnly(true);
    changelog->setGeometry(kMargin, 2 * kMargin, group->width() - 2 * kMargin, group->height() - 3 * kMargin);
    CWnd::SetDlgCtrlID(changelog, CWndUpdateInfo::IDC_CHANGELOG);

    AddButton(window, QStringLiteral("&OK"), IDOK, 1, true);
    AddButton(window, QStringLiteral("&Anuluj"), IDCANCEL, 0, false);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Aktualizacja");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndUpdateInfo::IDD,
                               dialog);
        return true;
    }();
}

} // namespace

CWndUpdateInfo::CWndUpdateInfo(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterTemplate();
}

CWndUpdateInfo::~CWndUpdateInfo() = default;

BOOL CWndUpdateInfo::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* changelog = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_CHANGELOG))) {
        QString text = m_strChangelog;
        changelog->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    return TRUE;
}
