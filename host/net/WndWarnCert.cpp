#include "WndWarnCert.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 270;
constexpr int kMargin = 10;
constexpr int kButtonHeight = 24;
constexpr int kButtonWidth = 124;
constexpr int kButtonGap = 8;

void AddButton(CWnd& window, const QString& text, UINT id, int index, bool isDefault)
{
    auto* button = new QPushButton(text, &window);
    const int left = kWidth - kMargin - (3 - index) * kButtonWidth - (2 - index) * kButtonGap;
    button->setGeometry(left, kHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
    button->setDefault(isDefault);
    button->setAutoDefault(false);
    CWnd::SetDlgCtrlID(button, id);
}

void CreateControls(CWnd& window)
{
    auto* details = new QPlainTextEdit(&window);
    details->setReadOnly(true);
    details->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kHeight - 3 * kMargin - kButtonHeight);
    CWnd::SetDlgCtrlID(details, CWndWarnCert::IDC_DETAILS);
    AddButton(window, QStringLiteral("Zaakceptuj"), CWndWarnCert::IDC_ACCEPT, 0, false);
    AddButton(window, QStringLiteral("&Tylko na te sesje"), CWndWarnCert::IDC_THIS_SESSION, 1, false);
    AddButton(window, QStringLiteral("&Odrzuć"), CWndWarnCert::IDC_REJECT, 2, true);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Problem z certyfikatem serwera");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndWarnCert::IDD,
                               dialog);
        return true;
    }();
}

} // namespace

CWndWarnCert::CWndWarnCert(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterTemplate();
}

CWndWarnCert::~CWndWarnCert() = default;

int CWndWarnCert::Ask(const QString& prompt)
{
    CWndWarnCert dialog;
    dialog.m_strPrompt = prompt;
    return static_cast<int>(dialog.DoModal());
}

BOOL CWndWarnCert::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* details = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_DETAILS))) {
        QString text = m_strPrompt;
        details->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    if (QWidget* reject = GetDlgItem(IDC_REJECT))
        reject->setFocus();
    return FALSE;
}

BOOL CWndWarnCert::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_ACCEPT:
        // Enter outside a button arrives as IDOK without a control; only the button itself accepts.
        EndDialog(lParam != 0 ? IDC_ACCEPT : IDC_REJECT);
        return TRUE;
    case IDC_THIS_SESSION:
        EndDialog(IDC_THIS_SESSION);
        return TRUE;
    case IDC_REJECT:
        EndDialog(IDC_REJECT);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}
