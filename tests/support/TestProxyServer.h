#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A proxy on 127.0.0.1 for tests, run by the test's event loop: SOCKS 4, 4A and 5 and HTTP (CONNECT, and plain
// requests forwarded), with a failure the test chooses. Once a tunnel is open it carries bytes both ways between
// the client and the target, which must be on 127.0.0.1 too. It records what the client asked for.
class TestProxyServer : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        Socks4,
        Socks4A,
        Socks5,
        Http
    };
    enum class Failure
    {
        None,
        AuthNeeded,        // wants the user name and password (those below)
        UnknownMethod,     // offers only an authentication method no client of ours speaks
        RefuseCredentials, // wants authentication and refuses whatever it gets
        RefuseTarget       // refuses to reach the target
    };

    TestProxyServer(Kind kind, Failure failure = Failure::None);
    ~TestProxyServer() override;

    quint16 Port() const { return m_server.serverPort(); }
    void SetCredentials(const QByteArray& user, const QByteArray& password);

    // What the last client asked for.
    QByteArray targetHost;
    quint16 targetPort = 0;
    QByteArray user;
    QByteArray password;
    int tunnelsOpened = 0;
    int requestsForwarded = 0;

private:
    struct Client;

    void Accept();
    void Process(Client& client);
    bool ProcessSocks4(Client& client);
    bool ProcessSocks5(Client& client);
    bool ProcessHttp(Client& client);
    void OpenTunnel(Client& client, const QByteArray& answer);
    void Refuse(Client& client, const QByteArray& answer);

    Kind m_kind;
    Failure m_failure;
    QByteArray m_user;
    QByteArray m_password;
    QTcpServer m_server;
};
