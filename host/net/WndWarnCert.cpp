/*
 * Builds the dialog that asks about a server certificate from a template defined in code, and maps
 * its three buttons to the dialog's result. Ask is the entry point: it creates a dialog, stores
 * the prompt and runs it modally. OnInitDialog then puts the prompt into the read-only box and
 * gives focus to reject. OnCommand ends the dialog with the id of the button that was pressed.
 */
#include "WndWarnCert.h"

#include "Button.h"
#include "Resources.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 270;
constexpr int kMargin = 10;
constexpr int kButtonHeight = 24;
constexpr int kButtonWidth = 124;
constexpr int kButtonGap = 8;

// The button `index` of the three along the bottom.
QRect ButtonRect(int index)
{
    // The buttons are right-aligned, 124 wide with 8-pixel gaps. Index 0 starts at
    // 420-10-372-16=22, index 1 at 154 and index 2 at 286, so the last one ends at 410, one margin
    // from the right edge. All three share the top 270-10-24=236.
    const int left = kWidth - kMargin - (3 - index) * kButtonWidth - (2 - index) * kButtonGap;
    return QRect(left, kHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
}

DialogTemplate Template()
{
    using enum ControlClass;
    // The details box is 270-30-24=216 high, so it ends at 226. That leaves one margin above the
    // button row at 236.
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Problem z certyfikatem serwera"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {
                {CWndWarnCert::IDC_DETAILS,
                 TextEdit,
                 {},
                 QRect(kMargin, kMargin, kWidth - 2 * kMargin, kHeight - 3 * kMargin - kButtonHeight),
                 ES_READONLY},
                {CWndWarnCert::IDC_ACCEPT, PushButton, QStringLiteral("Zaakceptuj"), ButtonRect(0)},
                {CWndWarnCert::IDC_THIS_SESSION, PushButton, QStringLiteral("&Tylko na te sesje"), ButtonRect(1)},
                {CWndWarnCert::IDC_REJECT, PushButton, QStringLiteral("&Odrzuć"), ButtonRect(2), BS_DEFPUSHBUTTON},
            }};
}

} // namespace

CWndWarnCert::CWndWarnCert(CWnd* parent) : CDialog(IDD, parent)
{
    // The template must be registered under IDD before DoModal creates the window. Each
    // construction, including each Ask, requests that registration.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndWarnCert::~CWndWarnCert() = default;

int CWndWarnCert::Ask(const QString& prompt)
{
    CWndWarnCert dialog;
    dialog.m_strPrompt = prompt;
    // The result is the id given to EndDialog in OnCommand: 1, 2 or 1020.
    return static_cast<int>(dialog.DoModal());
}

BOOL CWndWarnCert::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* details = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_DETAILS))) {
        QString text = m_strPrompt;
        // Only the local copy is changed, so m_strPrompt keeps its CRLF line ends. The plain-text
        // box gets bare LF.
        details->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    if (QWidget* reject = GetDlgItem(IDC_REJECT))
        reject->setFocus();
    // FALSE tells the framework that focus was already set here, so it leaves focus on reject.
    return FALSE;
}

BOOL CWndWarnCert::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    // IDC_ACCEPT and IDC_REJECT equal IDOK (1) and IDCANCEL (2). The framework's own OK and Cancel
    // commands therefore land in these cases.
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
