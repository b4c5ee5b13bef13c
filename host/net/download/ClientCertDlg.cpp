#include "ClientCertDlg.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

namespace {

const QString kTemplateName = QStringLiteral("ClientCertificate");
constexpr int kWidth = 420;
constexpr int kHeight = 170;
constexpr int kMargin = 10;
constexpr int kLabelWidth = 100;
constexpr int kRowHeight = 24;
constexpr int kButtonWidth = 80;

void AddFileRow(CWnd& window, const QString& label, UINT editId, UINT browseId, int top)
{
    auto* text = new QLabel(label, &window);
    text->setGeometry(kMargin, top, kLabelWidth, kRowHeight);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(kMargin + kLabelWidth, top, kWidth - 3 * kMargin - kLabelWidth - kButtonWidth, kRowHeight);
    CWnd::SetDlgCtrlID(edit, editId);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), &window);
    browse->setGeometry(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kRowHeight);
    browse->setAutoDefault(false);
    CWnd::SetDlgCtrlID(browse, browseId);
}

void CreateControls(CWnd& window)
{
    auto* prompt = new QLabel(QStringLiteral("The server asks for a client certificate."), &window);
    prompt->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kRowHeight);
    AddFileRow(window, QStringLiteral("Certificate:"), CClientCertDlg::IDC_CERTIFICATE,
               CClientCertDlg::IDC_BROWSE_CERTIFICATE, kMargin + kRowHeight + 6);
    AddFileRow(window, QStringLiteral("Private key:"), CClientCertDlg::IDC_KEY, CClientCertDlg::IDC_BROWSE_KEY,
               kMargin + 2 * kRowHeight + 12);
    auto* error = new QLabel(&window);
    error->setGeometry(kMargin, kMargin + 3 * kRowHeight + 18, kWidth - 2 * kMargin, kRowHeight);
    CWnd::SetDlgCtrlID(error, CClientCertDlg::IDC_ERROR);
    for (const auto& [text, id, index] :
         {std::tuple{QStringLiteral("OK"), UINT(IDOK), 0}, std::tuple{QStringLiteral("Cancel"), UINT(IDCANCEL), 1}}) {
        auto* button = new QPushButton(text, &window);
        button->setGeometry(kWidth - (2 - index) * (kButtonWidth + kMargin), kHeight - kMargin - kRowHeight,
                            kButtonWidth, kRowHeight);
        button->setDefault(id == IDOK);
        CWnd::SetDlgCtrlID(button, id);
    }
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate dialog;
        dialog.size = QSize(kWidth, kHeight);
        dialog.caption = QStringLiteral("Client Certificate");
        dialog.fontFace = QStringLiteral("Verdana");
        dialog.fontPoints = 8;
        dialog.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), kTemplateName,
                               dialog);
        return true;
    }();
}

std::string FileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

} // namespace

CClientCertDlg::CClientCertDlg(CWnd* parent) : CDialog(kTemplateName, parent)
{
    RegisterTemplate();
}

CClientCertDlg::~CClientCertDlg()
{
    CertFreeCertificateContext(m_pChosen);
}

PCCERT_CONTEXT CClientCertDlg::TakeCertificate()
{
    return std::exchange(m_pChosen, nullptr);
}

PCCERT_CONTEXT CClientCertDlg::Choose()
{
    CClientCertDlg dialog;
    return dialog.DoModal() == IDOK ? dialog.TakeCertificate() : nullptr;
}

BOOL CClientCertDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_BROWSE_CERTIFICATE:
        Browse(IDC_CERTIFICATE, QStringLiteral("Certificate"));
        return TRUE;
    case IDC_BROWSE_KEY:
        Browse(IDC_KEY, QStringLiteral("Private key"));
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CClientCertDlg::Browse(UINT editId, const QString& title)
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(editId));
    const QString chosen = QFileDialog::getOpenFileName(this, title, edit != nullptr ? edit->text() : QString(),
                                                        QStringLiteral("PEM files (*.pem *.crt *.key);;All files (*)"));
    if (!chosen.isEmpty() && edit != nullptr)
        edit->setText(chosen);
}

void CClientCertDlg::OnOK()
{
    auto* certificateEdit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_CERTIFICATE));
    auto* keyEdit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_KEY));
    const QString certificatePath = certificateEdit != nullptr ? certificateEdit->text() : QString();
    const QString keyPath = keyEdit != nullptr && !keyEdit->text().isEmpty() ? keyEdit->text() : certificatePath;
    std::string error;
    PCCERT_CONTEXT chosen = CCertificateContext::FromPem(FileText(certificatePath), FileText(keyPath), &error);
    if (chosen == nullptr) {
        if (auto* errorLabel = qobject_cast<QLabel*>(GetDlgItem(IDC_ERROR)))
            errorLabel->setText(QString::fromStdString(error));
        return;
    }
    CertFreeCertificateContext(m_pChosen);
    m_pChosen = chosen;
    EndDialog(IDOK);
}
