/*
 * Runs a plain or TLS HTTP/1.1 server for tests on a loopback port the kernel picks. Serve accepts
 * on its own thread and gives each connection a thread that does the TLS handshake, then calls
 * Answer. Answer reads one request, lets AnswerBeforeContent answer credential failures and
 * redirects, and otherwise picks a file, chunked, dripped, scripted or default answer. The
 * setters, the request log and the answer tables are shared with these threads under m_lock, and
 * every wait loop checks m_stop. The destructor raises m_stop and then joins all threads.
 */
#include "LoopbackHttpServer.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// kPollMs is how often the accept loop and a silent connection check m_stop. kReadTimeoutMs bounds
// every wait for client bytes, so a stalled client can delay the destructor's join by up to 10 s.
constexpr int kPollMs = 50;
constexpr int kReadTimeoutMs = 10000;

std::string Lower(std::string text)
{
    // Each char is widened to unsigned char before std::tolower, which is undefined for negative
    // values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Attribute(const std::string& headers, const std::string& name)
{
    // The leading space stops a search for name from matching inside filename. For `form-data;
    // name="upload"; filename="a.dmp"`, asking for name gives upload and asking for filename gives
    // a.dmp.
    const std::string key = " " + name + "=\"";
    const size_t start = headers.find(key);
    if (start == std::string::npos)
        return {};
    const size_t end = headers.find('"', start + key.size());
    return headers.substr(start + key.size(), end - start - key.size());
}

std::string PartHeader(const std::string& headers, const std::string& name)
{
    LoopbackHttpServer::Request request;
    // Request::Header only matches a name that follows a CRLF and reads its value up to the next
    // CRLF, so the part's headers are wrapped in CRLF on both sides.
    request.headers = "\r\n" + headers + "\r\n";
    return request.Header(name);
}

std::string BasicCredentials(const std::string& user, const std::string& password)
{
    // The value is compared verbatim with the request's header. For user a and password b it is
    // "Basic YTpi", the base64 of "a:b".
    return "Basic " + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString();
}

// "http://host:port/path" as "/path"; a path stays as it is.
std::string OriginForm(const std::string& target)
{
    if (target.rfind("http://", 0) != 0)
        return target;
    const size_t slash = target.find('/', 7);
    return slash == std::string::npos ? std::string("/") : target.substr(slash);
}

} // namespace

// One accepted connection, read and written in the clear or through TLS.
struct LoopbackHttpServer::Link
{
    int descriptor = -1;
    // A null ssl means the connection is read and written in the clear.
    SSL* ssl = nullptr;

    bool ReadSome(std::string& into)
    {
        // Bytes that OpenSSL has already decrypted do not show on the socket, so polling while
        // SSL_pending is nonzero could wait out the full timeout with data in hand.
        if (ssl == nullptr || SSL_pending(ssl) == 0) {
            pollfd waiting = {descriptor, POLLIN, 0};
            if (poll(&waiting, 1, kReadTimeoutMs) <= 0)
                return false;
        }
        char buffer[65536];
        const ssize_t got =
            ssl != nullptr ? SSL_read(ssl, buffer, sizeof(buffer)) : recv(descriptor, buffer, sizeof(buffer), 0);
        // Returns false on a timeout, an error or the peer closing. Only a true return appends
        // bytes to `into`.
        if (got <= 0)
            return false;
        into.append(buffer, static_cast<size_t>(got));
        return true;
    }

    bool SendAll(const char* data, size_t length)
    {
        // Writes may be partial, so this loops until every byte is out or a write returns 0 or
        // less. The plain send uses MSG_NOSIGNAL so a dropped client gives an error instead of
        // SIGPIPE.
        while (length > 0) {
            const ssize_t sent = ssl != nullptr ? SSL_write(ssl, data, static_cast<int>(length))
                                                : send(descriptor, data, length, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            length -= static_cast<size_t>(sent);
        }
        return true;
    }

    bool SendAll(const std::string& text) { return SendAll(text.data(), text.size()); }
};

std::vector<LoopbackHttpServer::Part> SplitMultipart(const std::string& body, const std::string& contentType)
{
    std::vector<LoopbackHttpServer::Part> parts;
    const size_t at = contentType.find("boundary=");
    if (at == std::string::npos)
        return parts;
    // The boundary is taken to the end of the content type, so quotes or a later parameter stay
    // part of it. For boundary=B, the body "--B\r\nH: v\r\n\r\nDATA\r\n--B--" yields one part
    // whose data is DATA.
    const std::string delimiter = "--" + contentType.substr(at + 9);
    size_t start = body.find(delimiter);
    while (start != std::string::npos) {
        start += delimiter.size();
        // A delimiter followed by "--" is the closing one. Otherwise the +2 skips the CRLF that
        // begins the part's headers.
        if (body.compare(start, 2, "--") == 0)
            break;
        start += 2;
        const size_t headersEnd = body.find("\r\n\r\n", start);
        const size_t next = body.find("\r\n" + delimiter, headersEnd);
        if (headersEnd == std::string::npos || next == std::string::npos)
            break;
        const std::string headers = body.substr(start, headersEnd - start);
        parts.push_back({Attribute(headers, "name"), Attribute(headers, "filename"),
                         PartHeader(headers, "Content-Type"), body.substr(headersEnd + 4, next - headersEnd - 4)});
        // This points just past the CRLF, at the next delimiter, for the next turn of the loop.
        start = next + 2;
    }
    return parts;
}

std::string LoopbackHttpServer::Request::Header(const std::string& name) const
{
    // Lowercasing keeps the length, so offsets found in the lowercase copy index the original
    // headers. Only the first matching header counts. A missing one yields an empty string, as
    // does a missing Content-Length, which then reads as 0.
    const std::string lower = Lower(headers);
    const size_t at = lower.find("\r\n" + Lower(name) + ":");
    if (at == std::string::npos)
        return {};
    // The +3 skips the CRLF and the colon, then any spaces before the value.
    const size_t start = headers.find_first_not_of(' ', at + name.size() + 3);
    return headers.substr(start, headers.find("\r\n", start) - start);
}

LoopbackHttpServer::LoopbackHttpServer(int status) : m_status(status)
{
    Listen();
}

LoopbackHttpServer::LoopbackHttpServer(const Tls& tls) : m_status(200)
{
    // TLS writes to a socket the client has dropped cannot ask for MSG_NOSIGNAL; as in the program, SIGPIPE is
    // ignored.
    signal(SIGPIPE, SIG_IGN);
    // The context must exist before Listen starts the accept thread, since each connection reads
    // m_tls.
    m_tls = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(m_tls, tls.certificate.certificate.get());
    SSL_CTX_use_PrivateKey(m_tls, tls.certificate.key.get());
    if (tls.demandClientCertificate)
        SSL_CTX_set_verify(m_tls, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    if (!tls.clientAuthorityFile.empty())
        SSL_CTX_load_verify_locations(m_tls, tls.clientAuthorityFile.c_str(), nullptr);
    Listen();
}

void LoopbackHttpServer::Listen()
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Binding port 0 lets the kernel choose a port. If any step fails, m_port stays 0, and the
    // accept thread is started anyway.
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(m_listener, 16) == 0 &&
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The accept thread is joined first because it alone appends to m_connections, which is not
    // locked. The context is freed only after every connection has freed its SSL.
    m_stop = true;
    m_thread.join();
    for (std::thread& connection : m_connections)
        connection.join();
    close(m_listener);
    SSL_CTX_free(m_tls);
}

std::string LoopbackHttpServer::Address(const std::string& path) const
{
    return (m_tls != nullptr ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port) + path;
}

void LoopbackHttpServer::ServeFile(const std::string& path, std::string content)
{
    std::lock_guard guard(m_lock);
    // Answer copies only the shared pointer under the lock and sends outside it, so a later
    // ServeFile for the same path leaves a send in progress untouched.
    m_files[path] = std::make_shared<const std::string>(std::move(content));
}

void LoopbackHttpServer::ServeChunked(const std::string& path, std::string content)
{
    std::lock_guard guard(m_lock);
    m_chunkedFiles[path] = std::move(content);
}

void LoopbackHttpServer::DripFile(const std::string& path, std::string content, std::chrono::milliseconds interval)
{
    std::lock_guard guard(m_lock);
    m_drippedFiles[path] = {std::move(content), interval};
}

void LoopbackHttpServer::Redirect(const std::string& path, const std::string& location, int status)
{
    std::lock_guard guard(m_lock);
    m_redirects[path] = {status, location};
}

void LoopbackHttpServer::RequireBasic(const std::string& user, const std::string& password)
{
    std::lock_guard guard(m_lock);
    m_basic = BasicCredentials(user, password);
}

void LoopbackHttpServer::RequireProxyBasic(const std::string& user, const std::string& password)
{
    std::lock_guard guard(m_lock);
    m_proxyBasic = BasicCredentials(user, password);
}

void LoopbackHttpServer::SendEndlessChallengeBodies()
{
    std::lock_guard guard(m_lock);
    m_endlessChallenge = true;
}

void LoopbackHttpServer::SetScriptedAnswer(std::string raw)
{
    std::lock_guard guard(m_lock);
    m_script = std::move(raw);
}

void LoopbackHttpServer::StaySilent()
{
    std::lock_guard guard(m_lock);
    m_silent = true;
}

std::optional<LoopbackHttpServer::Request> LoopbackHttpServer::WaitForRequest(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m_lock);
    if (!m_received.wait_for(guard, timeout, [this] { return !m_requests.empty(); }))
        return std::nullopt;
    // Always the earliest request received, not the next unseen one, returned as a copy.
    return m_requests.front();
}

size_t LoopbackHttpServer::RequestCount()
{
    std::lock_guard guard(m_lock);
    return m_requests.size();
}

void LoopbackHttpServer::Serve()
{
    while (!m_stop) {
        pollfd descriptor = {m_listener, POLLIN, 0};
        if (poll(&descriptor, 1, kPollMs) <= 0)
            continue;
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        m_connections.emplace_back([this, connection] {
            Link link{connection, m_tls != nullptr ? SSL_new(m_tls) : nullptr};
            if (link.ssl != nullptr) {
                // SSL_accept and SSL_read read the socket directly, bypassing ReadSome's poll
                // during the handshake. SO_RCVTIMEO gives those reads the same bound.
                const timeval timeout{kReadTimeoutMs / 1000, 0};
                setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
                SSL_set_fd(link.ssl, connection);
            }
            // A failed handshake, such as a missing or unsigned client certificate under
            // Tls::demandClientCertificate, skips Answer and closes the connection.
            if (link.ssl == nullptr || SSL_accept(link.ssl) == 1)
                Answer(link);
            if (link.ssl != nullptr) {
                SSL_shutdown(link.ssl);
                SSL_free(link.ssl);
                // This clears the OpenSSL error queue of this connection thread.
                ERR_clear_error();
            }
            close(connection);
        });
    }
}

void LoopbackHttpServer::Answer(Link& link)
{
    std::string received;
    size_t headersEnd = std::string::npos;
    while ((headersEnd = received.find("\r\n\r\n")) == std::string::npos)
        if (!link.ReadSome(received))
            return;

    Request request;
    // The kept headers end with the CRLF of their last line, which Header needs to find the end of
    // that line's value.
    request.headers = received.substr(0, headersEnd + 2);
    const size_t methodEnd = request.headers.find(' ');
    request.method = request.headers.substr(0, methodEnd);
    request.path =
        OriginForm(request.headers.substr(methodEnd + 1, request.headers.find(' ', methodEnd + 1) - methodEnd - 1));
    const size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    request.body = received.substr(headersEnd + 4);
    // Reading stops once Content-Length bytes have arrived or a read fails. The body may be short,
    // and bytes sent beyond the length are kept in it.
    while (request.body.size() < length)
        if (!link.ReadSome(request.body))
            break;
    request.parts = SplitMultipart(request.body, request.Header("Content-Type"));

    if (AnswerBeforeContent(link, request))
        return;
    std::shared_ptr<const std::string> file;
    std::optional<std::string> chunked;
    std::optional<std::pair<std::string, std::chrono::milliseconds>> dripped;
    std::optional<std::string> script;
    bool silent = false;
    {
        std::lock_guard guard(m_lock);
        // The request is recorded and waiters are woken before any answer bytes go out.
        m_requests.push_back(request);
        m_received.notify_all();
        if (const auto found = m_files.find(request.path); found != m_files.end())
            file = found->second;
        if (const auto found = m_chunkedFiles.find(request.path); found != m_chunkedFiles.end())
            chunked = found->second;
        if (const auto found = m_drippedFiles.find(request.path); found != m_drippedFiles.end())
            dripped = found->second;
        script = m_script;
        silent = m_silent;
    }
    // A path served in several ways takes the first kind found, in this order: file, chunked,
    // dripped. After those comes the scripted answer, then the default one.
    if (file) {
        AnswerFile(link, request, *file);
        return;
    }
    if (chunked) {
        AnswerChunked(link, *chunked);
        return;
    }
    if (dripped) {
        AnswerDripping(link, dripped->first, dripped->second);
        return;
    }
    if (script)
        link.SendAll(*script);
    else if (!silent)
        link.SendAll("HTTP/1.1 " + std::to_string(m_status) +
                     " Answer\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
    // A silent server keeps the connection open until destruction, checking m_stop every kPollMs.
    while (silent && !m_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
}

// Records the request and answers it when credentials are missing or the path is redirected.
bool LoopbackHttpServer::AnswerBeforeContent(Link& link, const Request& request)
{
    std::string answer;
    bool challenge = false;
    bool endless = false;
    {
        std::lock_guard guard(m_lock);
        endless = m_endlessChallenge;
        // Proxy credentials are checked before server credentials, and both before redirects.
        if (!m_proxyBasic.empty() && request.Header("Proxy-Authorization") != m_proxyBasic)
            answer = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"zaq\"\r\n";
        else if (!m_basic.empty() && request.Header("Authorization") != m_basic)
            answer = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"zaq\"\r\n";
        else if (const auto found = m_redirects.find(request.path); found != m_redirects.end())
            answer = "HTTP/1.1 " + std::to_string(found->second.first) + " Moved\r\nLocation: " + found->second.second +
                     "\r\n";
        if (answer.empty())
            return false;
        // Both the 401 and 407 status lines contain " 40".
        challenge = answer.find(" 40") != std::string::npos;
        m_requests.push_back(request);
        m_received.notify_all();
    }
    if (challenge && endless) {
        if (link.SendAll(answer + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"))
            SendEndlessBody(link);
        return true;
    }
    link.SendAll(answer + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    return true;
}

void LoopbackHttpServer::SendEndlessBody(Link& link)
{
    // A client that neither reads nor goes must not hold the server's end.
    const timeval timeout{kReadTimeoutMs / 1000, 0};
    setsockopt(link.descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    // Each chunk announces 0x1000, which is 4096 bytes, and carries exactly that. Sending ends at
    // m_stop or when a send fails, including when it times out under SO_SNDTIMEO.
    const std::string chunk = "1000\r\n" + std::string(0x1000, 'x') + "\r\n";
    while (!m_stop && link.SendAll(chunk)) {
    }
}

void LoopbackHttpServer::AnswerChunked(Link& link, const std::string& content)
{
    constexpr size_t kChunk = 1000;
    std::string answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (size_t at = 0; at < content.size(); at += kChunk) {
        const size_t count = std::min(kChunk, content.size() - at);
        char size[16];
        // Chunk sizes are written in hex. For 2500 bytes the chunks are 3e8, 3e8 and 1f4, that is
        // 1000, 1000 and 500. Empty content sends only the terminating zero chunk.
        std::snprintf(size, sizeof(size), "%zx\r\n", count);
        answer += size + content.substr(at, count) + "\r\n";
    }
    link.SendAll(answer + "0\r\n\r\n");
}

void LoopbackHttpServer::AnswerDripping(Link& link, const std::string& content, std::chrono::milliseconds interval)
{
    if (!link.SendAll("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(content.size()) +
                      "\r\nConnection: close\r\n\r\n"))
        return;
    for (const char byte : content) {
        // m_stop is checked before each byte, so shutdown waits at most about one interval on a
        // dripping connection.
        if (m_stop || !link.SendAll(&byte, 1))
            return;
        std::this_thread::sleep_for(interval);
    }
}

void LoopbackHttpServer::AnswerFile(Link& link, const Request& request, const std::string& content)
{
    size_t first = 0;
    // last is the index of the final byte. With a size of 10: "bytes=3-" gives bytes 3 to 9 (7
    // bytes, Content-Range bytes 3-9/10). "bytes=3-100" is clamped to the same range, and
    // "bytes=12-" is answered 416.
    size_t last = content.empty() ? 0 : content.size() - 1;
    const std::string range = request.Header("Range");
    const bool partial = range.rfind("bytes=", 0) == 0;
    if (partial) {
        char* end = nullptr;
        first = std::strtoul(range.c_str() + 6, &end, 10);
        // The end is read only when a digit follows the dash, so "a-" keeps last at the final
        // byte.
        if (end != nullptr && *end == '-' && std::isdigit(static_cast<unsigned char>(end[1])))
            last = std::min(last, static_cast<size_t>(std::strtoul(end + 1, nullptr, 10)));
        if (first > last || first >= content.size()) {
            link.SendAll("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n");
            return;
        }
    }
    // Empty content with no Range header gets a 200 with a length of 0.
    const size_t count = content.empty() ? 0 : last - first + 1;
    std::string head = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    head += "Content-Length: " + std::to_string(count) + "\r\nConnection: close\r\n";
    if (partial)
        head += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                std::to_string(content.size()) + "\r\n";
    head += "\r\n";
    if (link.SendAll(head))
        link.SendAll(content.data() + first, count);
}
