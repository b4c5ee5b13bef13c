/*
 * Builds a client certificate context from PEM text with OpenSSL, accepting it only when the key
 * matches the certificate. Each context owns one reference to the certificate and one to the key,
 * and its destructor releases them. Duplicate takes extra references, so the copies can be freed
 * in any order.
 */
#include "crypt/CertificateContext.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// Only the first PEM certificate in the text is read; the result is null when there is none.
X509* ReadCertificate(const std::string& pem)
{
    BIO* input = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* certificate = PEM_read_bio_X509(input, nullptr, nullptr, nullptr);
    BIO_free(input);
    return certificate;
}

// Keys protected by a pass phrase are refused rather than prompted for.
EVP_PKEY* ReadKey(const std::string& pem)
{
    BIO* input = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(
        input, nullptr, [](char*, int, int, void*) { return 0; }, nullptr);
    BIO_free(input);
    return key;
}

void Explain(std::string* error, const char* text)
{
    if (error != nullptr)
        *error = text;
}

} // namespace

// Both texts are read before any check, so either may be null. The checks go in order
// (certificate, key, match), and the first failure decides the message. X509_free and
// EVP_PKEY_free accept null, so the cleanup works whichever one failed.
CCertificateContext* CCertificateContext::FromPem(const std::string& certificatePem, const std::string& keyPem,
                                                  std::string* error)
{
    X509* certificate = ReadCertificate(certificatePem);
    EVP_PKEY* key = ReadKey(keyPem);
    const char* problem = nullptr;
    if (certificate == nullptr)
        problem = "the certificate is not a PEM certificate";
    else if (key == nullptr)
        problem = "the key is not an unencrypted PEM private key";
    else if (X509_check_private_key(certificate, key) != 1)
        problem = "the private key does not belong to the certificate";
    if (problem == nullptr)
        return new CCertificateContext(certificate, key);
    Explain(error, problem);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return nullptr;
}

CCertificateContext::CCertificateContext(x509_st* certificate, evp_pkey_st* key)
    : m_certificate(certificate), m_key(key)
{
}

CCertificateContext::~CCertificateContext()
{
    X509_free(m_certificate);
    EVP_PKEY_free(m_key);
}

std::shared_ptr<const CCertificateContext> CCertificateContext::Duplicate() const
{
    // Raising both counts lets the new context's destructor drop only its own references.
    X509_up_ref(m_certificate);
    EVP_PKEY_up_ref(m_key);
    return std::shared_ptr<const CCertificateContext>(new CCertificateContext(m_certificate, m_key));
}

int CertFreeCertificateContext(PCCERT_CONTEXT context)
{
    // Deleting null does nothing, which is why a null context is allowed.
    delete context;
    return 1;
}
