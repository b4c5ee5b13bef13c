/*
 * Echoes TLS traffic on a loopback port from a background thread. The constructor has the test
 * authority issue one certificate per Certificate value. Start binds a listener and launches Serve
 * with the chosen certificate, and Stop signals the thread through a pipe and joins it. Serve
 * handles one connection at a time: it counts each completed handshake and writes back whatever it
 * reads until the peer closes, fails or stays silent for ten seconds. m_client exposes the
 * connected descriptor so that Stop can shut it down and wake a read in progress.
 */
#include "TestTlsServer.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TestTlsServer::TestTlsServer()
{
    // A client that goes away while the server writes must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> ownNames = {"localhost", "127.0.0.1"};
    m_issued[Certificate::Good] = m_authority.Issue("good", ownNames);
    m_issued[Certificate::WrongName] = m_authority.Issue("wrong-name", "other.invalid");
    m_issued[Certificate::Expired] = m_authority.Issue("expired", ownNames, -3, -1);
    m_issued[Certificate::UntrustedRoot] = m_authority.Issue("untrusted-root", ownNames, -1, 30, false);
    m_issued[Certificate::Replaced] = m_authority.Issue("replaced", ownNames, -1, 30, false);
}

TestTlsServer::~TestTlsServer()
{
    Stop();
}

// The SHA-256 digest is 32 bytes, so its hex form is 64 characters.
QString TestTlsServer::HashOf(Certificate certificate) const
{
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(m_issued.at(certificate).certificate.get(), EVP_sha256(), hash, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hash), static_cast<int>(length)).toHex());
}

bool TestTlsServer::Start(Certificate certificate, quint16 port)
{
    // Stopping first allows Start to be called again to switch certificates, and it resets the
    // handshake count.
    Stop();
    m_handshakes = 0;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    const int reuse = 1;
    // SO_REUSEADDR lets a test start again on a port it just stopped. When the requested port is
    // 0, getsockname reads back the one the system chose.
    if (m_listener < 0 || ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 5) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(m_stopPipe) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, certificate] { Serve(certificate); });
    return true;
}

void TestTlsServer::Stop()
{
    // Without a running thread there is nothing to stop, so the destructor and repeated calls
    // return here.
    if (!m_thread.joinable())
        return;
    const char stop = 's';
    [[maybe_unused]] const ssize_t written = ::write(m_stopPipe[1], &stop, 1);
    // The pipe byte wakes poll. Shutting down a connected client also wakes an SSL_read that is
    // blocked on it, so join does not wait for the client.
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
    const TestAuthority::Server& issued = m_issued.at(certificate);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, issued.certificate.get());
    SSL_CTX_use_PrivateKey(context, issued.key.get());
    // The untrusted authority's certificate is sent along as the chain.
    if (certificate == Certificate::UntrustedRoot)
        SSL_CTX_add1_chain_cert(context, m_authority.UntrustedAuthority());
    for (;;) {
        pollfd waiting[2] = {{m_listener, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        // A poll failure or a byte on the stop pipe ends the loop; the stop pipe is checked before
        // every accept.
        if (::poll(waiting, 2, -1) < 0 || (waiting[1].revents & POLLIN) != 0)
            break;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // The ten-second receive timeout makes SSL_read fail for a client that neither sends nor
        // closes, so the loop cannot hang there.
        const timeval timeout{10, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        m_client = client;
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, client);
        if (SSL_accept(ssl) == 1) {
            ++m_handshakes;
            char buffer[16384];
            int read = 0;
            // Each record read is written back whole; the first failed read or write ends the
            // connection.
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
