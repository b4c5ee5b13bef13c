/*
 * Serves shared files over HTTP/1.1, one download per link. Start binds a listener and runs
 * AcceptLoop on its own thread, which gives each accepted socket a Connection with a thread
 * running Serve. Serve reads the request header within time and size limits, and Route answers
 * with a file, a debug page or an error page. Share registers a path under a random id that
 * /file/<id> fetches, and a GET removes that id before sending. Separate mutexes guard start
 * state, settings, files and connections, and Stop joins every thread.
 */
#include "EmbeddedHttpServer.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <map>

namespace {

constexpr int kReceiveBytes = 512;
// After an answer, what the peer still sends is read and dropped for a while, so that closing does not reset the
// connection before the peer has read the answer: until the peer is quiet for kLingerMs, has sent kLingerBytes or
// the server's linger time-out has passed.
constexpr int kLingerMs = 500;
constexpr qsizetype kLingerBytes = 1024 * 1024;

const QByteArray kFallbackPage = "%code%<br/>%desc%<br/><br/>%signature%";
const QByteArray kPageHeaders = "Connection: close\r\nContent-type: text/html; charset=utf-8\r\n";
const QByteArray kAllowHeader = "Allow: GET, HEAD\r\n";

// SHUT_WR sends FIN so the peer sees the end of the answer, and then input is read and dropped.
// Each poll waits at most kLingerMs or the time left. With a 2000 ms time-out and a silent peer,
// the first poll returns 0 after 500 ms and the loop ends; an EOF or a recv error ends it too.
void Linger(int socket, std::chrono::milliseconds timeout)
{
    ::shutdown(socket, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    qsizetype dropped = 0;
    while (dropped < kLingerBytes) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd wait{socket, POLLIN, 0};
        if (left <= 0 || ::poll(&wait, 1, static_cast<int>(std::min<decltype(left)>(left, kLingerMs))) <= 0)
            break;
        const ssize_t received = ::recv(socket, buffer, sizeof(buffer), 0);
        if (received <= 0)
            break;
        dropped += received;
    }
}

// Strips every "/file/" and then every '/', so "/file/abc/" gives "abc".
QByteArray LinkId(QByteArray path)
{
    return path.replace("/file/", "").replace("/", "");
}

} // namespace

const QByteArray CEmbeddedHttpServer::kSignature = "ZAQ2 embedded HTTP service v0.3.1";

CEmbeddedHttpServer::CEmbeddedHttpServer() : CEmbeddedHttpServer(Limits{}) {}

CEmbeddedHttpServer::CEmbeddedHttpServer(Limits limits) : m_limits(limits) {}

CEmbeddedHttpServer::~CEmbeddedHttpServer()
{
    Stop();
}

// Calling Start while the accept thread runs returns true and keeps the current port. Port 0 lets
// the system choose a port, and getsockname then stores the chosen one in m_port.
bool CEmbeddedHttpServer::Start(uint16_t port)
{
    std::lock_guard<std::mutex> start(m_startLock);
    if (m_acceptThread.joinable())
        return true;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    // The chain stops at the first failing call, so errno describes that call; the reason is read
    // before close can change errno.
    if (listener < 0 || ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) != 0 ||
        ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, SOMAXCONN) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (listener >= 0)
            ::close(listener);
        // The report function is copied under m_settingsLock and called after that lock is
        // released, so the callback can call SetFailureReport or SetPageTemplate without waiting
        // on the same mutex.
        FailureReport report;
        {
            std::lock_guard<std::mutex> settings(m_settingsLock);
            report = m_failureReport;
        }
        if (report)
            report(port, reason);
        return false;
    }
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_listener = listener;
    // The thread starts only after m_listener holds the socket it accepts on.
    m_acceptThread = std::thread(&CEmbeddedHttpServer::AcceptLoop, this);
    return true;
}

void CEmbeddedHttpServer::Stop()
{
    std::lock_guard<std::mutex> start(m_startLock);
    if (!m_acceptThread.joinable())
        return;
    // shutdown, unlike close, wakes the accept and every receive or send that waits.
    ::shutdown(m_listener, SHUT_RDWR);
    // The accept thread is joined before the connections are taken, so no connection can be added
    // after the list is spliced out.
    m_acceptThread.join();
    ::close(m_listener);
    m_listener = -1;
    m_port = 0;
    std::list<Connection> connections;
    {
        // Sockets are shut down under the lock that CloseConnection closes them under. A
        // connection whose socket was already closed shows -1 here and is skipped.
        std::lock_guard<std::mutex> lock(m_connectionsLock);
        for (Connection& connection : m_connections)
            if (connection.socket >= 0)
                ::shutdown(connection.socket, SHUT_RDWR);
        // The joins run outside the lock because each Serve takes m_connectionsLock in
        // CloseConnection before it ends.
        connections.splice(connections.end(), m_connections);
    }
    for (Connection& connection : connections)
        connection.thread.join();
}

bool CEmbeddedHttpServer::IsRunning() const
{
    std::lock_guard<std::mutex> start(m_startLock);
    return m_acceptThread.joinable();
}

void CEmbeddedHttpServer::SetPageTemplate(QByteArray pageTemplate)
{
    std::lock_guard<std::mutex> settings(m_settingsLock);
    m_pageTemplate = std::move(pageTemplate);
}

void CEmbeddedHttpServer::SetFailureReport(FailureReport report)
{
    std::lock_guard<std::mutex> settings(m_settingsLock);
    m_failureReport = std::move(report);
}

// Ids come from a random UUID without braces, so sharing the same path twice gives two independent
// links.
QByteArray CEmbeddedHttpServer::Share(const QString& path)
{
    const QByteArray id = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    std::lock_guard<std::mutex> files(m_filesLock);
    m_files.emplace_back(id, path);
    return id;
}

// Returns false when the id was never shared, was already withdrawn or was already taken by a GET.
bool CEmbeddedHttpServer::Withdraw(const QByteArray& id)
{
    std::lock_guard<std::mutex> files(m_filesLock);
    for (auto entry = m_files.begin(); entry != m_files.end(); ++entry) {
        if (entry->first == id) {
            m_files.erase(entry);
            return true;
        }
    }
    return false;
}

// Finished connections stay in the list until ReapFinished joins them, so only the unfinished ones
// are counted.
size_t CEmbeddedHttpServer::ActiveConnections() const
{
    std::lock_guard<std::mutex> lock(m_connectionsLock);
    size_t active = 0;
    for (const Connection& connection : m_connections)
        active += connection.finished ? 0 : 1;
    return active;
}

QByteArray CEmbeddedHttpServer::ReasonPhrase(int code)
{
    static const std::map<int, QByteArray> phrases{{200, "OK"},
                                                   {201, "Created"},
                                                   {202, "Accepted"},
                                                   {203, "Non-Authoritative Information"},
                                                   {204, "No Content"},
                                                   {205, "Reset Content"},
                                                   {206, "Partial Content"},
                                                   {300, "Multiple Choices"},
                                                   {301, "Moved Permanently"},
                                                   {302, "Found"},
                                                   {303, "See Other"},
                                                   {304, "Not Modified"},
                                                   {307, "Temporary Redirect"},
                                                   {400, "Bad Request"},
                                                   {401, "Unauthorized"},
                                                   {402, "Payment Required"},
                                                   {403, "Forbidden"},
                                                   {404, "Not Found"},
                                                   {405, "Method Not Allowed"},
                                                   {406, "Not Acceptable"},
                                                   {408, "Request Timeout"},
                                                   {500, "Internal Server Error"},
                                                   {501, "Not Implemented"},
                                                   {502, "Bad Gateway"},
                                                   {503, "Service Unavailable"}};
    const auto found = phrases.find(code);
    return found != phrases.end() ? found->second : QByteArray("Unknown");
}

// Builds the quoted filename from the UTF-8 bytes. Control bytes and DEL become '_', '"' and '\'
// get a backslash, and other bytes, non-ASCII included, pass unchanged. For example, a"b.txt gives
// attachment; filename="a\"b.txt".
QByteArray CEmbeddedHttpServer::AttachmentDisposition(const QString& fileName)
{
    QByteArray quoted;
    for (const char byte : fileName.toUtf8()) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 || code == 0x7F)
            quoted += '_';
        else if (byte == '"' || byte == '\\')
            quoted += QByteArray("\\") + byte;
        else
            quoted += byte;
    }
    return "attachment; filename=\"" + quoted + '"';
}

void CEmbeddedHttpServer::AcceptLoop()
{
    for (;;) {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        // Interrupted and aborted accepts are retried at once. Running out of descriptors or
        // memory waits 50 ms before retrying, so the loop does not spin. Any other error, such as
        // the one after Stop shuts the listener, ends the loop.
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            return;
        }
        // Finished connections are reaped first so they do not count toward maxConnections.
        // ReapFinished takes m_connectionsLock itself, so it runs before the guard below.
        ReapFinished();
        std::lock_guard<std::mutex> lock(m_connectionsLock);
        if (m_connections.size() >= m_limits.maxConnections) {
            // Over the limit, the 503 goes out from the accept thread. Only input that has already
            // arrived is drained (MSG_DONTWAIT), so draining never waits for the peer.
            SendErrorPage(socket, 503, "Serwer jest przeciazony;");
            ::shutdown(socket, SHUT_WR);
            char buffer[kReceiveBytes];
            while (::recv(socket, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
            }
            ::close(socket);
            continue;
        }
        // The list keeps this element in place while others are erased, so Serve can hold a
        // reference to it.
        Connection& connection = m_connections.emplace_back();
        connection.socket = socket;
        connection.thread = std::thread(&CEmbeddedHttpServer::Serve, this, std::ref(connection));
    }
}

void CEmbeddedHttpServer::ReapFinished()
{
    std::lock_guard<std::mutex> lock(m_connectionsLock);
    for (auto connection = m_connections.begin(); connection != m_connections.end();) {
        if (connection->finished) {
            connection->thread.join();
            connection = m_connections.erase(connection);
        } else {
            ++connection;
        }
    }
}

void CEmbeddedHttpServer::CloseConnection(Connection& connection)
{
    std::lock_guard<std::mutex> lock(m_connectionsLock);
    ::close(connection.socket);
    connection.socket = -1;
}

void CEmbeddedHttpServer::Serve(Connection& connection)
{
    const int socket = connection.socket;
    // SO_SNDTIMEO takes a timeval: a 2500 ms send time-out is 2500000 microseconds, split into 2
    // seconds and 500000 microseconds.
    const auto sendTimeout = std::chrono::duration_cast<std::chrono::microseconds>(m_limits.sendTimeout).count();
    const timeval timeout{static_cast<time_t>(sendTimeout / 1000000), static_cast<suseconds_t>(sendTimeout % 1000000)};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));

    // One deadline covers the whole header, so a peer that sends a byte at a time cannot stretch
    // reading past headerTimeout.
    const auto deadline = std::chrono::steady_clock::now() + m_limits.headerTimeout;
    QByteArray received;
    bool answered = false;
    for (;;) {
        const qsizetype end = CHttpRequest::HeaderEnd(received);
        // The header is judged as soon as its end is found or more than maxHeaderBytes have
        // arrived.
        if (end >= 0 || received.size() > m_limits.maxHeaderBytes) {
            CHttpRequest request;
            // A header that reaches past maxHeaderBytes, counting the four bytes from its end
            // index, is refused even when its end was found. With a limit of 8192, an end at 8190
            // gives 400.
            if (end < 0 || end + 4 > m_limits.maxHeaderBytes || !CHttpRequest::Parse(received, request))
                SendErrorPage(socket, 400, "Browser sent invalid data");
            else
                Route(socket, request);
            answered = true;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{socket, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&wait, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            SendErrorPage(socket, 408, "Przekroczono czas oczekiwania;");
            answered = true;
            break;
        }
        char buffer[kReceiveBytes];
        // A poll error other than EINTR, an EOF or a receive error leaves without an answer, and
        // so without lingering.
        const ssize_t count = ready > 0 ? ::recv(socket, buffer, sizeof(buffer), 0) : -1;
        if (count <= 0)
            break;
        received.append(buffer, count);
    }
    if (answered)
        Linger(socket, m_limits.lingerTimeout);
    // finished is set only after the socket is closed, so ReapFinished and ActiveConnections treat
    // the connection as live until then.
    CloseConnection(connection);
    connection.finished = true;
}

// A link is used up by a GET alone: a HEAD learns what the GET would get, and any other method is refused.
void CEmbeddedHttpServer::Route(int socket, const CHttpRequest& request)
{
    // withBody is false only for HEAD, and allowed is true for GET and HEAD; the debug page
    // ignores the method.
    const bool withBody = request.method != "HEAD";
    const bool allowed = request.method == "GET" || !withBody;
    if (request.path.startsWith("/debug/"))
        SendDebugPage(socket, request, withBody);
    else if (request.path.startsWith("/file/") && allowed)
        SendFile(socket, request.path, withBody);
    else if (request.path.startsWith("/file/"))
        SendErrorPage(socket, 405, "Niedozwolona metoda;", withBody, kAllowHeader);
    else if (request.path == "/")
        SendErrorPage(socket, 403, "Brak dostepu;", withBody);
    else
        SendErrorPage(socket, 404, "Element nie zostal odnaleziony;", withBody);
}

void CEmbeddedHttpServer::SendDebugPage(int socket, const CHttpRequest& request, bool withBody)
{
    // The page is built only when the status line and headers were sent and the method wants a
    // body.
    if (!SendStatus(socket, 200,
                    "Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\nSet-Cookie: cfin=ofktiqv;\r\n") ||
        !withBody)
        return;
    QByteArray page = "ZAQ2, Request Debug Page\r\n----------------------------\r\n\r\n";
    page += "Method:\t " + request.method + "\r\nProto:\t " + request.protocol + "\r\n";
    page += "Path:\t " + request.path + "\r\n";
    const auto list = [&page](const CHttpRequest::Fields& fields) {
        for (const auto& [name, value] : fields)
            page += "\t " + name + " = " + value + "\r\n";
    };
    list(request.params);
    page += "Headers:\r\n";
    list(request.headers);
    page += "Cookies:\r\n";
    list(request.cookies);
    SendAll(socket, page.constData(), page.size());
}

// The lookup, stat and open all happen under m_filesLock, so two GETs for one id cannot both get
// the file. The GET removes the link before sending, so a transfer that fails later still uses the
// link up.
void CEmbeddedHttpServer::SendFile(int socket, const QByteArray& path, bool withBody)
{
    const QByteArray id = LinkId(path);
    std::unique_lock<std::mutex> files(m_filesLock);
    auto entry = std::find_if(m_files.begin(), m_files.end(), [&id](const auto& file) { return file.first == id; });
    if (entry == m_files.end()) {
        files.unlock();
        SendErrorPage(socket, 404, "Podany plik nie zostal udostepniony lub tez zostal juz pobrany;", withBody);
        return;
    }
    const QString filePath = entry->second;
    const QByteArray localPath = QFile::encodeName(filePath);
    struct stat status
    {
    };
    // A missing file, or one of size 0, answers 503; a file that cannot be opened answers 500.
    if (::stat(localPath.constData(), &status) != 0 || status.st_size <= 0) {
        files.unlock();
        SendErrorPage(socket, 503, "Blad dostepu do pliku;", withBody);
        return;
    }
    const int file = ::open(localPath.constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        files.unlock();
        SendErrorPage(socket, 500, "Blad dostepu do pliku;", withBody);
        return;
    }
    if (withBody)
        m_files.erase(entry);
    files.unlock();
    const QByteArray headers =
        "Content-Disposition: " + AttachmentDisposition(QFileInfo(filePath).fileName()) +
        "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(static_cast<qint64>(status.st_size)) + "\r\n";
    // Content-Length comes from stat. The body is read in kChunkBytes pieces until read returns 0,
    // read fails or a send fails, and the file is closed in every case.
    if (SendStatus(socket, 200, headers) && withBody) {
        char buffer[kChunkBytes];
        for (;;) {
            const ssize_t count = ::read(file, buffer, sizeof(buffer));
            if (count <= 0 || !SendAll(socket, buffer, count))
                break;
        }
    }
    ::close(file);
}

// The template is copied under m_settingsLock. With the fallback template and code 404, the page
// reads 404<br/>description<br/><br/>signature.
void CEmbeddedHttpServer::SendErrorPage(int socket, int code, const QByteArray& description, bool withBody,
                                        const QByteArray& headers)
{
    QByteArray page;
    {
        std::lock_guard<std::mutex> settings(m_settingsLock);
        page = m_pageTemplate.isEmpty() ? kFallbackPage : m_pageTemplate;
    }
    page.replace("%code%", QByteArray::number(code)).replace("%desc%", description).replace("%signature%", kSignature);
    if (SendStatus(socket, code, kPageHeaders + headers) && withBody)
        SendAll(socket, page.constData(), page.size());
}

// Each header passed in must end with CRLF. The blank line that closes the header block is added
// here, giving "HTTP/1.1 404 Not Found\r\n", then the headers, then "\r\n".
bool CEmbeddedHttpServer::SendStatus(int socket, int code, const QByteArray& headers)
{
    const QByteArray head =
        "HTTP/1.1 " + QByteArray::number(code) + ' ' + ReasonPhrase(code) + "\r\n" + headers + "\r\n";
    return SendAll(socket, head.constData(), head.size());
}

// A send that makes no progress within the send time-out (SO_SNDTIMEO) fails, and so does one to a closed peer,
// without the SIGPIPE that would end the program.
bool CEmbeddedHttpServer::SendAll(int socket, const char* data, qsizetype size)
{
    // A partial send advances the data pointer and retries the rest; EINTR retries the same call
    // unchanged.
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}
