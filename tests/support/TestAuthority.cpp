#include "TestAuthority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>
#include <tuple>

namespace {

constexpr long kSecondsPerDay = 24 * 60 * 60;

EVP_PKEY* NewKey()
{
    return EVP_EC_gen("P-256");
}

void AddExtension(X509* certificate, X509* issuer, int id, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value.c_str());
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509* NewCertificate(const std::string& commonName, EVP_PKEY* key, X509* issuer, int validFromDays, int validToDays,
                     long serial)
{
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), validFromDays * kSecondsPerDay);
    X509_gmtime_adj(X509_getm_notAfter(certificate), validToDays * kSecondsPerDay);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    return certificate;
}

void Sign(X509* certificate, EVP_PKEY* key)
{
    if (X509_sign(certificate, key, EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign a test certificate");
}

void WriteCertificate(const std::string& path, X509* certificate)
{
    FILE* file = std::fopen(path.c_str(), "w");
    PEM_write_X509(file, certificate);
    std::fclose(file);
}

void WriteKey(const std::string& path, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
}

bool IsAddress(const std::string& hostName)
{
    return hostName.find_first_not_of("0123456789.") == std::string::npos || hostName.find(':') != std::string::npos;
}

} // namespace

struct TestAuthority::Keys
{
    EVP_PKEY* authorityKey = nullptr;
    X509* authority = nullptr;
    EVP_PKEY* strangerKey = nullptr;
    X509* stranger = nullptr;
    long serial = 1;
};

TestAuthority::TestAuthority() : m_keys(new Keys)
{
    for (auto [key, certificate, name] : {std::tuple{&m_keys->authorityKey, &m_keys->authority, "zaq test authority"},
                                          std::tuple{&m_keys->strangerKey, &m_keys->stranger, "stranger authority"}}) {
        *key = NewKey();
        *certificate = NewCertificate(name, *key, nullptr, -1, 365, m_keys->serial++);
        AddExtension(*certificate, *certificate, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(*certificate, *certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(*certificate, *certificate, NID_subject_key_identifier, "hash");
        Sign(*certificate, *key);
    }
    m_authorityFile = m_folder.filePath(QStringLiteral("authority.pem")).toStdString();
    WriteCertificate(m_authorityFile, m_keys->authority);
}

TestAuthority::~TestAuthority()
{
    X509_free(m_keys->authority);
    X509_free(m_keys->stranger);
    EVP_PKEY_free(m_keys->authorityKey);
    EVP_PKEY_free(m_keys->strangerKey);
    delete m_keys;
}

TestAuthority::Server TestAuthority::Issue(const std::string& name, const std::string& hostName, int validFromDays,
                                           int validToDays, bool trusted)
{
    X509* issuer = trusted ? m_keys->authority : m_keys->stranger;
    EVP_PKEY* issuerKey = trusted ? m_keys->authorityKey : m_keys->strangerKey;
    EVP_PKEY* key = NewKey();
    X509* certificate = NewCertificate(hostName, key, issuer, validFromDays, validToDays, m_keys->serial++);
    AddExtension(certificate, issuer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, issuer, NID_ext_key_usage, "serverAuth,clientAuth");
    AddExtension(certificate, issuer, NID_subject_alt_name, (IsAddress(hostName) ? "IP:" : "DNS:") + hostName);
    AddExtension(certificate, issuer, NID_authority_key_identifier, "keyid:always");
    Sign(certificate, issuerKey);
    Server server{m_folder.filePath(QString::fromStdString(name + ".pem")).toStdString(),
                  m_folder.filePath(QString::fromStdString(name + ".key")).toStdString()};
    WriteCertificate(server.certificateFile, certificate);
    WriteKey(server.keyFile, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return server;
}
