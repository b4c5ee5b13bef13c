#include "TestTlsServer.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr long kDay = 24 * 60 * 60;

struct KeyDeleter
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

} // namespace

struct TestTlsServer::Issued
{
    std::unique_ptr<EVP_PKEY, KeyDeleter> key;
    std::unique_ptr<X509, CertificateDeleter> certificate;
    std::shared_ptr<Issued> issuer; // null for an authority
};

namespace {

std::shared_ptr<TestTlsServer::Issued> MakeCertificate(const char* commonName, const char* altNames,
                                                       const std::shared_ptr<TestTlsServer::Issued>& issuer,
                                                       long startOffset, long endOffset, long serial)
{
    auto issued = std::make_shared<TestTlsServer::Issued>();
    issued->key.reset(EVP_EC_gen("P-256"));
    issued->certificate.reset(X509_new());
    issued->issuer = issuer;
    X509* certificate = issued->certificate.get();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), startOffset);
    X509_gmtime_adj(X509_getm_notAfter(certificate), endOffset);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("PL"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Zaq Test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "emailAddress", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("test@example.invalid"), -1, -1, 0);
    X509* signer = issuer != nullptr ? issuer->certificate.get() : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(signer));
    X509_set_pubkey(certificate, issued->key.get());
    if (issuer == nullptr) {
        AddExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else
        AddExtension(certificate, signer, NID_subject_alt_name, altNames);
    AddExtension(certificate, signer, NID_subject_key_identifier, "hash");
    X509_sign(certificate, issuer != nullptr ? issuer->key.get() : issued->key.get(), EVP_sha256());
    return issued;
}

} // namespace

TestTlsServer::TestTlsServer(const QString& folder)
{
    // A client that goes away while the server writes must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    const char* ownNames = "DNS:localhost,IP:127.0.0.1";
    m_authority = MakeCertificate("Zaq Test Authority", nullptr, nullptr, -kDay, 30 * kDay, 1);
    m_otherAuthority = MakeCertificate("Zaq Other Authority", nullptr, nullptr, -kDay, 30 * kDay, 2);
    m_issued[Certificate::Good] = MakeCertificate("localhost", ownNames, m_authority, -kDay, 30 * kDay, 10);
    m_issued[Certificate::WrongName] =
        MakeCertificate("other.invalid", "DNS:other.invalid", m_authority, -kDay, 30 * kDay, 11);
    m_issued[Certificate::Expired] = MakeCertificate("localhost", ownNames, m_authority, -3 * kDay, -kDay, 12);
    m_issued[Certificate::UntrustedRoot] =
        MakeCertificate("localhost", ownNames, m_otherAuthority, -kDay, 30 * kDay, 13);
    m_issued[Certificate::Replaced] = MakeCertificate("localhost", ownNames, m_otherAuthority, -kDay, 30 * kDay, 14);

    m_authorityFile = QDir(folder).filePath(QStringLiteral("test-authority.pem"));
    BIO* file = BIO_new_file(m_authorityFile.toLocal8Bit().constData(), "w");
    PEM_write_bio_X509(file, m_authority->certificate.get());
    BIO_free(file);
}

TestTlsServer::~TestTlsServer()
{
    Stop();
}

QString TestTlsServer::HashOf(Certificate certificate) const
{
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(m_issued.at(certificate)->certificate.get(), EVP_sha1(), hash, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hash), static_cast<int>(length)).toHex());
}

bool TestTlsServer::Start(Certificate certificate)
{
    Stop();
    m_handshakes = 0;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 5) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(m_stopPipe) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, certificate] { Serve(certificate); });
    return true;
}

void TestTlsServer::Stop()
{
    if (!m_thread.joinable())
        return;
    const char stop = 's';
    [[maybe_unused]] const ssize_t written = ::write(m_stopPipe[1], &stop, 1);
    const int client = m_client.load();
    if (client >= 0)
        ::shutdown(client, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
    m_listener = -1;
}

void TestTlsServer::Serve(Certificate certificate)
{
    const std::shared_ptr<Issued>& issued = m_issued.at(certificate);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, issued->certificate.get());
    SSL_CTX_use_PrivateKey(context, issued->key.get());
    if (certificate == Certificate::UntrustedRoot)
        SSL_CTX_add1_chain_cert(context, m_otherAuthority->certificate.get());
    for (;;) {
        pollfd waiting[2] = {{m_listener, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0 || (waiting[1].revents & POLLIN) != 0)
            break;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const timeval timeout{10, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        m_client = client;
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, client);
        if (SSL_accept(ssl) == 1) {
            ++m_handshakes;
            char buffer[16384];
            int read = 0;
            while ((read = SSL_read(ssl, buffer, sizeof buffer)) > 0)
                if (SSL_write(ssl, buffer, read) <= 0)
                    break;
        }
        SSL_free(ssl);
        m_client = -1;
        ::close(client);
    }
    SSL_CTX_free(context);
}
