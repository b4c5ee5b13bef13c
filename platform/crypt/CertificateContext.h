#pragma once

#include <memory>
#include <string>

struct x509_st;
struct evp_pkey_st;

// A certificate with the private key that proves it is ours, as a client presents it in a TLS handshake. Contexts
// are made from PEM text and freed by their owner with CertFreeCertificateContext; a holder that must outlive the
// owner's copy keeps a duplicate.
class CCertificateContext
{
public:
    // Null when either text holds no PEM of its kind or the key does not belong to the certificate; `error` (may be
    // null) then says which.
    static CCertificateContext* FromPem(const std::string& certificatePem, const std::string& keyPem,
                                        std::string* error = nullptr);

    ~CCertificateContext();

    CCertificateContext(const CCertificateContext&) = delete;
    CCertificateContext& operator=(const CCertificateContext&) = delete;

    // A second context sharing this one's certificate and key, freed on its own.
    std::shared_ptr<const CCertificateContext> Duplicate() const;

    x509_st* Certificate() const { return m_certificate; }
    evp_pkey_st* PrivateKey() const { return m_key; }

private:
    CCertificateContext(x509_st* certificate, evp_pkey_st* key);

    x509_st* m_certificate;
    evp_pkey_st* m_key;
};

using CERT_CONTEXT = CCertificateContext;
using PCCERT_CONTEXT = const CERT_CONTEXT*;

// Always succeeds (answers 1); a null context is allowed.
int CertFreeCertificateContext(PCCERT_CONTEXT context);
