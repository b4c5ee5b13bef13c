/*
 * Builds a throwaway two-authority PKI with OpenSSL. The constructor creates two self-signed CA
 * certificates, each with its own P-256 key. Issue then makes a leaf certificate for the requested
 * host names and signs it with one of them. Both steps go through NewCertificate for the shared
 * fields and AddExtension for v3 extensions, then Sign. One serial counter, m_serial, is shared by
 * all of them, so in one TestAuthority the two authorities get serials 1 and 2 and the first
 * issued certificate gets 3.
 */
#include "TestAuthority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr long kSecondsPerDay = 24 * 60 * 60;

std::shared_ptr<EVP_PKEY> NewKey()
{
    // Each key is a fresh EC key on curve P-256; the shared_ptr frees it with EVP_PKEY_free.
    return std::shared_ptr<EVP_PKEY>(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

void AddExtension(X509* certificate, X509* issuer, int id, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Giving the context both issuer and subject lets values such as "hash" and "keyid:always" be
    // computed from the real certificates.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value.c_str());
    // X509_add_ext stores its own copy, which is why the local extension is freed right after.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

void AddNameEntry(X509_NAME* name, const char* field, const std::string& value)
{
    // Length -1 makes OpenSSL measure the C string; loc -1 appends the entry at the end of the
    // name.
    X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()), -1,
                               -1, 0);
}

std::shared_ptr<X509> NewCertificate(const std::string& commonName, EVP_PKEY* key, X509* issuer, int validFromDays,
                                     int validToDays, long serial)
{
    std::shared_ptr<X509> certificate(X509_new(), X509_free);
    // The version field counts from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // With the default validFromDays of -1, notBefore lies one day in the past, so the certificate
    // is already valid when issued.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), validFromDays * kSecondsPerDay);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validToDays * kSecondsPerDay);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    AddNameEntry(name, "C", "PL");
    AddNameEntry(name, "O", "Zaq Test");
    AddNameEntry(name, "CN", commonName);
    AddNameEntry(name, "emailAddress", "test@example.invalid");
    // With no issuer the certificate names itself as issuer, which makes it self-signed.
    X509_set_issuer_name(certificate.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
    return certificate;
}

void Sign(X509* certificate, EVP_PKEY* key)
{
    // X509_sign returns 0 on failure and the signature length otherwise.
    if (X509_sign(certificate, key, EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign a test certificate");
}

void WriteFiles(const TestAuthority::Server& issued)
{
    FILE* file = std::fopen(issued.certificateFile.c_str(), "w");
    PEM_write_X509(file, issued.certificate.get());
    std::fclose(file);
    file = std::fopen(issued.keyFile.c_str(), "w");
    // The private key is written as unencrypted PEM, because no cipher is given.
    PEM_write_PrivateKey(file, issued.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
}

bool IsAddress(const std::string& hostName)
{
    return hostName.find_first_not_of("0123456789.") == std::string::npos || hostName.find(':') != std::string::npos;
}

std::string AlternativeNames(const std::vector<std::string>& hostNames)
{
    std::string names;
    for (const std::string& hostName : hostNames)
        names += (names.empty() ? "" : ",") + std::string(IsAddress(hostName) ? "IP:" : "DNS:") + hostName;
    return names;
}

} // namespace

TestAuthority::TestAuthority()
{
    for (auto [authority, name] :
         {std::pair{&m_authority, "Zaq Test Authority"}, std::pair{&m_untrusted, "Zaq Other Authority"}}) {
        authority->key = NewKey();
        // Both authorities are valid from one day ago for 365 days.
        authority->certificate = NewCertificate(name, authority->key.get(), nullptr, -1, 365, m_serial++);
        X509* certificate = authority->certificate.get();
        AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(certificate, certificate, NID_subject_key_identifier, "hash");
        Sign(certificate, authority->key.get());
    }
    // Only the trusted authority's certificate and key are written to files; the untrusted one
    // stays in memory and is reached through UntrustedAuthority.
    m_authority.certificateFile = m_folder.filePath(QStringLiteral("authority.pem")).toStdString();
    m_authority.keyFile = m_folder.filePath(QStringLiteral("authority.key")).toStdString();
    WriteFiles(m_authority);
    m_authorityFile = m_authority.certificateFile;
}

TestAuthority::~TestAuthority() = default;

X509* TestAuthority::UntrustedAuthority() const
{
    return m_untrusted.certificate.get();
}

TestAuthority::Server TestAuthority::Issue(const std::string& name, const std::vector<std::string>& hostNames,
                                           int validFromDays, int validToDays, bool trusted)
{
    // The untrusted authority is also a self-signed CA; it only differs in that AuthorityFile
    // never names it.
    const Server& issuer = trusted ? m_authority : m_untrusted;
    Server issued;
    issued.key = NewKey();
    // hostNames.at(0) throws std::out_of_range for an empty list, before any key is used or any
    // file is written.
    issued.certificate = NewCertificate(hostNames.at(0), issued.key.get(), issuer.certificate.get(), validFromDays,
                                        validToDays, m_serial++);
    X509* certificate = issued.certificate.get();
    AddExtension(certificate, issuer.certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, issuer.certificate.get(), NID_ext_key_usage, "serverAuth,clientAuth");
    AddExtension(certificate, issuer.certificate.get(), NID_subject_alt_name, AlternativeNames(hostNames));
    AddExtension(certificate, issuer.certificate.get(), NID_subject_key_identifier, "hash");
    // keyid:always copies the issuer's subject key identifier, which both authorities carry from
    // the constructor.
    AddExtension(certificate, issuer.certificate.get(), NID_authority_key_identifier, "keyid:always");
    Sign(certificate, issuer.key.get());
    // A repeated `name` overwrites the earlier files, because fopen with "w" truncates them.
    issued.certificateFile = m_folder.filePath(QString::fromStdString(name + ".pem")).toStdString();
    issued.keyFile = m_folder.filePath(QString::fromStdString(name + ".key")).toStdString();
    WriteFiles(issued);
    return issued;
}
