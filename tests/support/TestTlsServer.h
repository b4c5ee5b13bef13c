#pragma once

#include "TestAuthority.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

// A TLS server on 127.0.0.1 for tests, with the certificates of a test authority made when it is constructed. The
// authority's certificate is in AuthorityFile() for the client to trust (point SSL_CERT_FILE at it). The server
// echoes every byte it reads back to the client, one client at a time.
class TestTlsServer
{
public:
    enum class Certificate
    {
        Good,          // for 127.0.0.1 and localhost, signed by the authority
        WrongName,     // signed by the authority, for another name
        Expired,       // signed by the authority, ended yesterday
        UntrustedRoot, // signed by the untrusted authority, which the server sends along (verification result 19)
        Replaced       // like Good, but from the untrusted authority: a different certificate for the same names
    };

    TestTlsServer();
    ~TestTlsServer();

    TestTlsServer(const TestTlsServer&) = delete;
    TestTlsServer& operator=(const TestTlsServer&) = delete;

    QString AuthorityFile() const { return QString::fromStdString(m_authority.AuthorityFile()); }

    // Serves `certificate` on `port`, or on a fresh port when it is 0; false when the server could not start.
    bool Start(Certificate certificate, quint16 port = 0);
    void Stop();
    quint16 Port() const { return m_port; }

    // The SHA-256 of the certificate's DER form as 64 lower-case hexadecimal digits.
    QString HashOf(Certificate certificate) const;
    // How many handshakes completed since Start.
    int CompletedHandshakes() const { return m_handshakes; }

private:
    void Serve(Certificate certificate);

    TestAuthority m_authority;
    std::map<Certificate, TestAuthority::Server> m_issued;
    int m_listener = -1;
    int m_stopPipe[2] = {-1, -1};
    quint16 m_port = 0;
    std::atomic<int> m_handshakes{0};
    std::atomic<int> m_client{-1};
    std::thread m_thread;
};
