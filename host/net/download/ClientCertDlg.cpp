#include "ClientCertDlg.h"

#include "Button.h"
#include "Resources.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include <string>

namespace {

const QString kTemplateName = QStringLiteral("ClientCertificate");
constexpr int kWidth = 420;
constexpr int kHeight = 170;
constexpr int kMargin = 10;
constexpr int kLabelWidth = 100;
constexpr int kRowHeight = 24;
constexpr int kButtonWidth = 80;

DialogTemplate Template()
{
    using enum ControlClass;
    const int certificateTop = kMargin + kRowHeight + 6;
    const int keyTop = kMargin + 2 * kRowHeight + 12;
    const int editWidth = kWidth - 3 * kMargin - kLabelWidth - kButtonWidth;
    const int browseLeft = kWidth - kMargin - kButtonWidth;
    const int buttonTop = kHeight - kMargin - kRowHeight;
    return {.size = QSize(kWidth, kHeight),
            .caption = QStringLiteral("Client Certificate"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {
                {0, Label, QStringLiteral("The server asks for a client certificate."),
                 QRect(kMargin, kMargin, kWidth - 2 * kMargin, kRowHeight)},
                {0, Label, QStringLiteral("Certificate:"), QRect(kMargin, certificateTop, kLabelWidth, kRowHeight)},
                {CClientCertDlg::IDC_CERTIFICATE,
                 LineEdit,
                 {},
                 QRect(kMargin + kLabelWidth, certificateTop, editWidth, kRowHeight)},
                {CClientCertDlg::IDC_BROWSE_CERTIFICATE, PushButton, QStringLiteral("Browse..."),
                 QRect(browseLeft, certificateTop, kButtonWidth, kRowHeight)},
                {0, Label, QStringLiteral("Private key:"), QRect(kMargin, keyTop, kLabelWidth, kRowHeight)},
                {CClientCertDlg::IDC_KEY, LineEdit, {}, QRect(kMargin + kLabelWidth, keyTop, editWidth, kRowHeight)},
                {CClientCertDlg::IDC_BROWSE_KEY, PushButton, QStringLiteral("Browse..."),
                 QRect(browseLeft, keyTop, kButtonWidth, kRowHeight)},
                {CClientCertDlg::IDC_ERROR,
                 Label,
                 {},
                 QRect(kMargin, kMargin + 3 * kRowHeight + 18, kWidth - 2 * kMargin, kRowHeight)},
                {IDOK, PushButton, QStringLiteral("OK"),
                 QRect(kWidth - 2 * (kButtonWidth + kMargin), buttonTop, kButtonWidth, kRowHeight), BS_DEFPUSHBUTTON},
                {IDCANCEL, PushButton, QStringLiteral("Cancel"),
                 QRect(kWidth - (kButtonWidth + kMargin), buttonTop, kButtonWidth, kRowHeight)},
            }};
}

std::string FileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

} // namespace

CClientCertDlg::CClientCertDlg(CWnd* parent) : CDialog(kTemplateName, parent)
{
    RegisterDialogTemplateOnce(ThisModule(), kTemplateName, Template);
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
