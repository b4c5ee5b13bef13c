/*
 * Builds the login form and moves the user name and password between the caller and its boxes. Ask
 * copies the status and the known user name in, and runs the dialog modally. OnInitDialog fills
 * the boxes, and OnOK reads them back into the members before ending. Ask copies the members out
 * only after OK.
 */
#include "DownloadLoginDlg.h"

#include "FormRows.h"
#include "Messages.h"
#include "Resources.h"

#include <QLabel>
#include <QLineEdit>

namespace {

const QString kTemplateName = QStringLiteral("DownloadLogin");

DialogTemplate Template()
{
    // The prompt sits at top 10, the user row at 40 and the password row at 70. Edits start at
    // x=100 and are 320-20-90=210 wide. OK and Cancel sit at top 150-10-24=116.
    const QSize size(320, 150);
    return {.size = size,
            .caption = QStringLiteral("Log In"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = CFormRows(size, 90)
                            .Line(CDownloadLoginDlg::IDC_PROMPT)
                            .Field(QStringLiteral("User name:"), CDownloadLoginDlg::IDC_USER)
                            .Field(QStringLiteral("Password:"), CDownloadLoginDlg::IDC_PASSWORD, ES_PASSWORD)
                            .WithOkCancel()};
}

} // namespace

CDownloadLoginDlg::CDownloadLoginDlg(CWnd* parent) : CDialog(kTemplateName, parent)
{
    RegisterDialogTemplateOnce(ThisModule(), kTemplateName, Template);
}

CDownloadLoginDlg::~CDownloadLoginDlg() = default;

bool CDownloadLoginDlg::Ask(DWORD status, QString& user, QString& password)
{
    CDownloadLoginDlg dialog;
    dialog.m_dwStatus = status;
    // Only the user name goes in; the password box is never filled in advance.
    dialog.m_strUser = user;
    // On Cancel or close, `user` and `password` are left untouched.
    if (dialog.DoModal() != IDOK)
        return false;
    user = dialog.m_strUser;
    password = dialog.m_strPassword;
    return true;
}

BOOL CDownloadLoginDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* prompt = qobject_cast<QLabel*>(GetDlgItem(IDC_PROMPT)))
        prompt->setText(m_dwStatus == 407 ? QStringLiteral("The proxy asks for a user name and password.")
                                          : QStringLiteral("The server asks for a user name and password."));
    auto* user = qobject_cast<QLineEdit*>(GetDlgItem(IDC_USER));
    auto* password = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PASSWORD));
    if (user != nullptr)
        user->setText(m_strUser);
    if (password != nullptr)
        password->clear();
    // With a known name already filled in, focus goes to the password box. Otherwise it goes to
    // the name box.
    QLineEdit* focus = user != nullptr && !m_strUser.isEmpty() ? password : user;
    if (focus != nullptr)
        focus->setFocus();
    // FALSE keeps the focus set above.
    return FALSE;
}

void CDownloadLoginDlg::OnOK()
{
    if (auto* user = qobject_cast<QLineEdit*>(GetDlgItem(IDC_USER)))
        m_strUser = user->text();
    if (auto* password = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PASSWORD)))
        m_strPassword = password->text();
    // Ask reads the members only after DoModal returns, so they must be filled here.
    EndDialog(IDOK);
}
