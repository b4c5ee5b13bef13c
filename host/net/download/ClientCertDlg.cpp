/*
 * Builds the client-certificate form with CFormRows. Browse fills a path box from a file picker.
 * OnOK reads both files and turns them into a certificate context, keeping the dialog open when
 * that fails. Choose runs the dialog modally and takes ownership of the result. The destructor
 * frees any certificate that was not taken.
 */
#include "ClientCertDlg.h"

#include "FormRows.h"
#include "Resources.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include <string>

namespace {

const QString kTemplateName = QStringLiteral("ClientCertificate");

DialogTemplate Template()
{
    // Four rows at tops 10, 40, 70 and 100 hold the intro line, the two file fields and the error
    // line. With a height of 170, OK and Cancel sit at top 170-10-24=136.
    const QSize size(420, 170);
    return {.size = size,
            .caption = QStringLiteral("Client Certificate"),
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls =
                CFormRows(size, 100)
                    .Line(0, QStringLiteral("The server asks for a client certificate."))
                    .FileField(QStringLiteral("Certificate:"), CClientCertDlg::IDC_CERTIFICATE,
                               CClientCertDlg::IDC_BROWSE_CERTIFICATE)
                    .FileField(QStringLiteral("Private key:"), CClientCertDlg::IDC_KEY, CClientCertDlg::IDC_BROWSE_KEY)
                    .Line(CClientCertDlg::IDC_ERROR)
                    .WithOkCancel()};
}

std::string FileText(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives empty text. FromPem then produces the error shown to the
    // user.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

} // namespace

CClientCertDlg::CClientCertDlg(CWnd* parent) : CDialog(kTemplateName, parent)
{
    RegisterDialogTemplateOnce(ThisModule(), kTemplateName, Template);
}

CClientCertDlg::~CClientCertDlg()
{
    // After TakeCertificate m_pChosen is null, so a certificate already handed out is not freed
    // here.
    CertFreeCertificateContext(m_pChosen);
}

PCCERT_CONTEXT CClientCertDlg::TakeCertificate()
{
    return std::exchange(m_pChosen, nullptr);
}

PCCERT_CONTEXT CClientCertDlg::Choose()
{
    CClientCertDlg dialog;
    // Only IDOK hands the certificate out. Any other ending leaves m_pChosen to the destructor.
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
    // The picker starts at the path already in the box, or with no path when the box cannot be
    // found.
    const QString chosen = QFileDialog::getOpenFileName(this, title, edit != nullptr ? edit->text() : QString(),
                                                        QStringLiteral("PEM files (*.pem *.crt *.key);;All files (*)"));
    // An empty result means the picker was cancelled, so the box keeps its text.
    if (!chosen.isEmpty() && edit != nullptr)
        edit->setText(chosen);
}

void CClientCertDlg::OnOK()
{
    auto* certificateEdit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_CERTIFICATE));
    auto* keyEdit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_KEY));
    const QString certificatePath = certificateEdit != nullptr ? certificateEdit->text() : QString();
    // An empty key box falls back to the certificate's path, so a single PEM holding both the
    // certificate and the key is read twice.
    const QString keyPath = keyEdit != nullptr && !keyEdit->text().isEmpty() ? keyEdit->text() : certificatePath;
    std::string error;
    PCCERT_CONTEXT chosen = CCertificateContext::FromPem(FileText(certificatePath), FileText(keyPath), &error);
    // The error goes into the form and the dialog stays open, so the user can fix a path and press
    // OK again.
    if (chosen == nullptr) {
        if (auto* errorLabel = qobject_cast<QLabel*>(GetDlgItem(IDC_ERROR)))
            errorLabel->setText(QString::fromStdString(error));
        return;
    }
    // Any earlier choice is freed before it is replaced, so only one context is held at a time.
    CertFreeCertificateContext(m_pChosen);
    m_pChosen = chosen;
    EndDialog(IDOK);
}
