#pragma once

#include "Dialog.h"

#include "crypt/CertificateContext.h"

#include <QString>

// Asks for the client certificate a server demands: a PEM file with the certificate and one with its private key
// (the same file may hold both). OK takes them only when they belong together; Cancel gives up.
class CClientCertDlg : public CDialog
{
public:
    static constexpr UINT IDC_CERTIFICATE = 1001;
    static constexpr UINT IDC_KEY = 1002;
    static constexpr UINT IDC_BROWSE_CERTIFICATE = 1003;
    static constexpr UINT IDC_BROWSE_KEY = 1004;
    static constexpr UINT IDC_ERROR = 1005;

    explicit CClientCertDlg(CWnd* parent = nullptr);
    ~CClientCertDlg() override;

    // The certificate chosen, owned by the caller (CertFreeCertificateContext); null after Cancel.
    PCCERT_CONTEXT TakeCertificate();

    // Shows the dialog modally and answers the certificate chosen, or null.
    static PCCERT_CONTEXT Choose();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    void Browse(UINT editId, const QString& title);

    PCCERT_CONTEXT m_pChosen = nullptr;
};
