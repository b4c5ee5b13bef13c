/*
 * Builds the update dialog in code from a template and fills in its change log when the dialog
 * initialises. The constants describe a 360 by 300 box. Template passes the size, caption, font
 * and CreateControls to the registration. CreateControls places the explanation, then a group
 * frame holding a read-only text box, then the two buttons. OnInitDialog finds the text box by its
 * control ID and puts m_strChangelog into it.
 */
#include "WndUpdateInfo.h"

#include "Button.h"
#include "Resources.h"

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

// The button `fromRight` places from the right along the bottom.
QRect ButtonRect(int fromRight)
{
    // Buttons stand one width plus one margin apart. fromRight 0 gives x = 360-10-84 = 266, and
    // fromRight 1 gives 360-10-168-10 = 172. Both have y = 300-10-24 = 266.
    return QRect(kWidth - kMargin - (fromRight + 1) * kButtonWidth - fromRight * kMargin,
                 kHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
}

const TemplateControl kExplanation[] = {
    {0, ControlClass::Paragraph,
     QStringLiteral("System, który dba o to, aby Twój komunikator był zawsze aktualny zdobył właśnie nowe "
                    "informacje na temat istnienia aktualniejszej wersji niż ta, którą masz obecnie. W "
                    "ramce \"szczegóły\" masz (albo i nie) szczegóły."),
     QRect(kMargin, kMargin, kWidth - 2 * kMargin, kTextHeight)},
};

// OK is the default button that Enter presses, and Cancel is the rightmost button.
const TemplateControl kButtons[] = {
    {IDOK, ControlClass::PushButton, QStringLiteral("&OK"), ButtonRect(1), BS_DEFPUSHBUTTON},
    {IDCANCEL, ControlClass::PushButton, QStringLiteral("&Anuluj"), ButtonRect(0)},
};

// The change log lies inside its frame, between the explanation and the buttons in the tab order.
void CreateControls(CWnd& window)
{
    CreateTemplateControls(window, kExplanation);
    // 20 + 64 = 84. The group is 340 wide and 300-84-20-24 = 172 high, so it ends one margin above
    // the buttons.
    const int groupTop = 2 * kMargin + kTextHeight;
    auto* group = new QGroupBox(QStringLiteral("Szczegóły"), &window);
    group->setGeometry(kMargin, groupTop, kWidth - 2 * kMargin, kHeight - groupTop - 2 * kMargin - kButtonHeight);
    auto* changelog = new QPlainTextEdit(group);
    changelog->setReadOnly(true);
    // Coordinates are relative to the group. The top offset of 20 clears the frame's title, and
    // the height is 172-30 = 142.
    changelog->setGeometry(kMargin, 2 * kMargin, group->width() - 2 * kMargin, group->height() - 3 * kMargin);
    // The ID lets OnInitDialog find this box with GetDlgItem.
    CWnd::SetDlgCtrlID(changelog, CWndUpdateInfo::IDC_CHANGELOG);
    // Created after the group, so the buttons follow the change log in the tab order.
    CreateTemplateControls(window, kButtons);
}

DialogTemplate Template()
{
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Aktualizacja"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = CreateControls};
}

} // namespace

CWndUpdateInfo::CWndUpdateInfo(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndUpdateInfo::~CWndUpdateInfo() = default;

BOOL CWndUpdateInfo::OnInitDialog()
{
    CDialog::OnInitDialog();
    // qobject_cast gives null if the control is missing or is not a text box, and the text is then
    // left unset.
    if (auto* changelog = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_CHANGELOG))) {
        QString text = m_strChangelog;
        // The stored log ends its lines with CR LF. Only LF is kept for the Qt text box, and
        // m_strChangelog itself is left unchanged.
        changelog->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    return TRUE;
}
