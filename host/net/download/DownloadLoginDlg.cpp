#include "DownloadLoginDlg.h"

#include "Button.h"
#include "Resources.h"

#include <QLabel>
#include <QLineEdit>

namespace {

const QString kTemplateName = QStringLiteral("DownloadLogin");
constexpr int kWidth = 320;
constexpr int kHeight = 150;
constexpr int kMargin = 10;
constexpr int kLabelWidth = 90;
constexpr int kRowHeight = 24;
constexpr int kButtonWidth = 80;

DialogTemplate Template()
{
    using enum ControlClass;
    const int userTop = kMargin + kRowHeight + 6;
    const int passwordTop = kMargin + 2 * kRowHeight + 12;
    const int editWidth = kWidth - 2 * kMargin - kLabelWidth;
    const int buttonTop = kHeight - kMargin - kRowHeight;
    return {
        .size = QSize(kWidth, kHeight),
        .caption = QStringLiteral("Log In"),
        .fontFace = QStringLiteral("Verdana"),
        .fontPoints = 8,
        .controls = {
            {CDownloadLoginDlg::IDC_PROMPT, Label, {}, QRect(kMargin, kMargin, kWidth - 2 * kMargin, kRowHeight)},
            {0, Label, QStringLiteral("User name:"), QRect(kMargin, userTop, kLabelWidth, kRowHeight)},
            {CDownloadLoginDlg::IDC_USER, LineEdit, {}, QRect(kMargin + kLabelWidth, userTop, editWidth, kRowHeight)},
            {0, Label, QStringLiteral("Password:"), QRect(kMargin, passwordTop, kLabelWidth, kRowHeight)},
            {CDownloadLoginDlg::IDC_PASSWORD,
             LineEdit,
             {},
             QRect(kMargin + kLabelWidth, passwordTop, editWidth, kRowHeight),
             ES_PASSWORD},
            {IDOK, PushButton, QStringLiteral("OK"),
             QRect(kWidth - 2 * (kButtonWidth + kMargin), buttonTop, kButtonWidth, kRowHeight), BS_DEFPUSHBUTTON},
            {IDCANCEL, PushButton, QStringLiteral("Cancel"),
             QRect(kWidth - (kButtonWidth + kMargin), buttonTop, kButtonWidth, kRowHeight)},
        }};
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
    dialog.m_strUser = user;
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
    QLineEdit* focus = user != nullptr && !m_strUser.isEmpty() ? password : user;
    if (focus != nullptr)
        focus->setFocus();
    return FALSE;
}

void CDownloadLoginDlg::OnOK()
{
    if (auto* user = qobject_cast<QLineEdit*>(GetDlgItem(IDC_USER)))
        m_strUser = user->text();
    if (auto* password = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PASSWORD)))
        m_strPassword = password->text();
    EndDialog(IDOK);
}
