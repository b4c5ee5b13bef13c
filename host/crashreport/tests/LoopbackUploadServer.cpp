#include "LoopbackUploadServer.h"

#include <algorithm>
#include <cctype>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 50;
// A peer that sends nothing for 10 s ends the read of its request.
constexpr int kReadTimeoutMs = 10000;

std::string Lower(std::string text)
{
    // tolower gets an unsigned char, so bytes above 127 do not reach it as negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Returns the value of name="..." in a part's headers, up to the next quote: for name="guid" it
// gives guid, and an absent attribute gives an empty string.
std::string Attribute(const std::string& headers, const std::string& name)
{
    const std::string key = name + "=\"";
    const size_t start = headers.find(key);
    if (start == std::string::npos)
        return {};
    const size_t end = headers.find('"', start + key.size());
    return headers.substr(start + key.size(), end - start - key.size());
}

std::vector<LoopbackUploadServer::Part> SplitMultipart(const std::string& body, const std::string& contentType)
{
    std::vector<LoopbackUploadServer::Part> parts;
    const size_t at = contentType.find("boundary=");
    if (at == std::string::npos)
        return parts;
    // The boundary runs to the end of the header; 9 is the length of boundary=, and the delimiter
    // in the body puts two dashes before it.
    const std::string delimiter = "--" + contentType.substr(at + 9);
    size_t start = body.find(delimiter);
    while (start != std::string::npos) {
        start += delimiter.size();
        // Two dashes right after a delimiter mark the closing one, which ends the parts.
        if (body.compare(start, 2, "--") == 0)
            break;
        // Skips the CRLF after the delimiter.
        start += 2;
        const size_t headersEnd = body.find("\r\n\r\n", start);
        // A part's data ends before the CRLF that precedes the next delimiter. With boundary X,
        // the body --X CRLF headers CRLF CRLF hi CRLF --X-- gives one part whose data is hi.
        const size_t next = body.find("\r\n" + delimiter, start);
        if (headersEnd == std::string::npos || next == std::string::npos)
            break;
        const std::string headers = body.substr(start, headersEnd - start);
        parts.push_back({Attribute(headers, "name"), Attribute(headers, "filename"),
                         body.substr(headersEnd + 4, next - headersEnd - 4)});
        // Steps past that CRLF so start points at the next delimiter.
        start = next + 2;
    }
    return parts;
}

bool ReadSome(int connection, std::string& into)
{
    pollfd descriptor = {connection, POLLIN, 0};
    // Returns false on time-out or a poll error, and below on a closed or failed connection.
    if (poll(&descriptor, 1, kReadTimeoutMs) <= 0)
        return false;
    char buffer[65536];
    const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
    if (got <= 0)
        return false;
    into.append(buffer, static_cast<size_t>(got));
    return true;
}

void SendAll(int connection, const std::string& text)
{
    // MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE in the test process.
    send(connection, text.data(), text.size(), MSG_NOSIGNAL);
}

} // namespace

std::string LoopbackUploadServer::Request::Header(const std::string& name) const
{
    // Searches a lower-case copy so names match in any case; tolower keeps the length, so
    // positions found there hold in the original.
    const std::string lower = Lower(headers);
    // The headers begin with the request line, so every header is preceded by CRLF and the request
    // line is never matched.
    const size_t at = lower.find("\r\n" + Lower(name) + ":");
    if (at == std::string::npos)
        return {};
    // Skips the CRLF, the name and the colon (name length plus 3), then any spaces.
    const size_t start = headers.find_first_not_of(' ', at + name.size() + 3);
    return headers.substr(start, headers.find("\r\n", start) - start);
}

LoopbackUploadServer::LoopbackUploadServer(int status) : m_status(status)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // The zeroed address leaves port 0, so the system picks a free port, which getsockname reads
    // back; if any step fails, m_port stays 0.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(m_listener, 4) == 0 &&
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    // The thread starts last, after the listener and port are set.
    m_thread = std::thread([this] { Serve(); });
}

LoopbackUploadServer::~LoopbackUploadServer()
{
    // The serving thread sees the flag within one poll period, or once the connection it is
    // answering ends. The listener is closed only after the join, so it is never closed under the
    // thread.
    m_stop = true;
    m_thread.join();
    close(m_listener);
}

QString LoopbackUploadServer::Address(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

std::optional<LoopbackUploadServer::Request> LoopbackUploadServer::WaitForRequest(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m_lock);
    if (!m_received.wait_for(guard, timeout, [this] { return !m_requests.empty(); }))
        return std::nullopt;
    // Returns a copy of the first request without removing it, so repeated calls give the same
    // one.
    return m_requests.front();
}

size_t LoopbackUploadServer::RequestCount()
{
    std::lock_guard guard(m_lock);
    return m_requests.size();
}

void LoopbackUploadServer::Serve()
{
    while (!m_stop) {
        pollfd descriptor = {m_listener, POLLIN, 0};
        // A short poll keeps m_stop checked every 50 ms while nothing connects.
        if (poll(&descriptor, 1, kPollMs) <= 0)
            continue;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Answer(connection);
        close(connection);
    }
}

void LoopbackUploadServer::Answer(int connection)
{
    std::string received;
    size_t headersEnd = std::string::npos;
    // Reads until the blank line that ends the headers; a connection that closes or stalls first
    // is dropped without a record.
    while ((headersEnd = received.find("\r\n\r\n")) == std::string::npos)
        if (!ReadSome(connection, received))
            return;

    Request request;
    // The kept headers end with the CRLF of the last header line, so Header finds each line by its
    // leading CRLF.
    request.headers = received.substr(0, headersEnd + 2);
    const size_t methodEnd = request.headers.find(' ');
    request.method = request.headers.substr(0, methodEnd);
    request.path = request.headers.substr(methodEnd + 1, request.headers.find(' ', methodEnd + 1) - methodEnd - 1);
    // A client that asked to wait for 100 Continue gets it before the body is read.
    if (Lower(request.Header("Expect")) == "100-continue")
        SendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
    // The leading 0 makes a missing Content-Length parse as 0, and a value such as 1234 parses as
    // 01234, that is 1234.
    const size_t length = std::stoul("0" + request.Header("Content-Length"));
    request.body = received.substr(headersEnd + 4);
    // Reads on until the declared length; a stall or a close keeps the partial body, which is
    // still recorded.
    while (request.body.size() < length)
        if (!ReadSome(connection, request.body))
            break;
    request.parts = SplitMultipart(request.body, request.Header("Content-Type"));

    {
        // The request is recorded and signalled before the answer is sent, so a waiting test sees
        // it even if the client gives up on the reply.
        std::lock_guard guard(m_lock);
        m_requests.push_back(std::move(request));
        m_received.notify_all();
    }
    SendAll(connection,
            "HTTP/1.1 " + std::to_string(m_status) + " Answer\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
}
