#pragma once

#include "HttpRequest.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The plug-in's HTTP server: a listener on every interface and one thread per connection, serving one request each.
// "/file/ID/" hands out a shared file once to a GET (a HEAD gets its headers and leaves the link as it was; other
// methods are not allowed), "/debug/" echoes the request, "/" is forbidden and anything else is not found. An answer
// to HEAD has no body. It faces the network, so it bounds what a peer can hold: the header block in size and time,
// the number of connections, a send that makes no progress, and the time after the answer in which what the peer
// still sends is read and dropped. Stop ends the listener and every connection and joins them.
class CEmbeddedHttpServer
{
public:
    struct Limits
    {
        qsizetype maxHeaderBytes = 16 * 1024;
        std::chrono::milliseconds headerTimeout{15000};
        size_t maxConnections = 64;
        std::chrono::milliseconds sendTimeout{60000};
        std::chrono::milliseconds lingerTimeout{5000};
    };
    // Told why the server could not listen on the port.
    using FailureReport = std::function<void(int port, const QString& reason)>;

    static constexpr qsizetype kChunkBytes = 16384;
    static const QByteArray kSignature;

    CEmbeddedHttpServer();
    explicit CEmbeddedHttpServer(Limits limits);
    ~CEmbeddedHttpServer();
    CEmbeddedHttpServer(const CEmbeddedHttpServer&) = delete;
    CEmbeddedHttpServer& operator=(const CEmbeddedHttpServer&) = delete;

    // Binds 0.0.0.0:port (0: a free port) and starts the listener; false, after telling the failure report, when
    // the socket cannot listen. Nothing happens while the server runs.
    bool Start(uint16_t port);
    void Stop();
    bool IsRunning() const;
    // The port the server listens on; 0 when stopped.
    uint16_t Port() const { return m_port; }

    // The error page with "%code%", "%desc%" and "%signature%"; a built-in line of the three when empty.
    void SetPageTemplate(QByteArray pageTemplate);
    void SetFailureReport(FailureReport report);

    // The shared files: each link id (a random UUID without braces) serves its file once.
    QByteArray Share(const QString& path);
    // Takes a link back; false when it was used or never existed.
    bool Withdraw(const QByteArray& id);

    // Connection threads running now.
    size_t ActiveConnections() const;

    static QByteArray ReasonPhrase(int code);
    // "attachment; filename=..." with the name quoted: quotes and backslashes escaped, control characters as "_".
    static QByteArray AttachmentDisposition(const QString& fileName);

private:
    struct Connection
    {
        int socket = -1;
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void AcceptLoop();
    void Serve(Connection& connection);
    void Route(int socket, const CHttpRequest& request);
    void SendDebugPage(int socket, const CHttpRequest& request, bool withBody);
    void SendFile(int socket, const QByteArray& path, bool withBody);
    void SendErrorPage(int socket, int code, const QByteArray& description, bool withBody = true,
                       const QByteArray& headers = QByteArray());
    bool SendStatus(int socket, int code, const QByteArray& headers);
    bool SendAll(int socket, const char* data, qsizetype size);
    void CloseConnection(Connection& connection);
    void ReapFinished();

    Limits m_limits;
    mutable std::mutex m_startLock;
    int m_listener = -1;
    std::atomic<uint16_t> m_port{0};
    std::thread m_acceptThread;
    mutable std::mutex m_connectionsLock;
    std::list<Connection> m_connections;
    std::mutex m_filesLock;
    std::vector<std::pair<QByteArray, QString>> m_files;
    mutable std::mutex m_settingsLock;
    QByteArray m_pageTemplate;
    FailureReport m_failureReport;
};
