#include "DownloadLoginDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kTemplateName = QStringLiteral("DownloadLogin");
constexpr int kWidth = 320;
constexpr int kHeight = 150;
constexpr int kMargin = 10;
constexpr int kLabelWidth = 90;
constexpr int kRowHeight = 24;
constexpr int kButtonWidth = 80;

void AddRow(CWnd& window, const QString& label, UINT id, int top, bool secret)
{
    auto* text = new QLabel(label, &window);
    text->setGeometry(kMargin, top, kLabelWidth, kRowHeight);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(kMargin + kLabelWidth, top, kWidth - 2 * kMargin - kLabelWidth, kRowHeight);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    CWnd::SetDlgCtrlID(edit, id);
}

void AddButton(CWnd& window, const QString& text, UINT id, int index)
{
    auto* button = new QPushButton(text, &window);
    button->setGeometry(kWidth - kMargin - (2 - index) * (kButtonWidth + kMargin) + kMargin,
                        kHeight - kMargin - kRowHeight, kButtonWidth, kRowHeight);
    button->setDefault(id == IDOK);
    CWnd::SetDlgCtrlID(button, id);
}

void CreateControls(CWnd& window)
{
    auto* prompt = new QLabel(&window);
    prompt->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kRowHeight);
    CWnd::SetDlgCtrlID(prompt, CDownloadLoginDlg::IDC_PROMPT);
    AddRow(window, QStringLiteral("User name:"), CDownloadLoginDlg::IDC_USER, kMargin + kRowHeight + 6, false);
    AddRow(window, QStringLiteral("Password:"), CDownloadLoginDlg::IDC_PASSWORD, kMargin + 2 * kRowHeight + 12, true);
    AddButton(window, QStringLiteral("OK"), IDOK, 0);
    AddButton(window, QStringLiteral("Cancel"), IDCANCEL, 1);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Log In");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), kTemplateName,
                               dialog);
        return true;
    }();
}

} // namespace

CDownloadLoginDlg::CDownloadLoginDlg(CWnd* parent) : CDialog(kTemplateName, parent)
{
    RegisterTemplate();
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
