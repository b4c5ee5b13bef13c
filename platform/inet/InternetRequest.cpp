/*
 * Runs one HTTP exchange per request handle on a libcurl easy handle inside its own multi handle,
 * pumped only from within the caller's own calls. Send, or SendEx then Write then End, calls Start
 * to set libcurl up and then Drive, which runs libcurl until a condition holds, the idle time-out
 * passes or the handle closes. The callbacks feed the header check, the receive buffer that Read
 * drains, and the upload chunk that Write lends. m_phase orders the calls through Created, Sending
 * and Ended, and m_callLock serialises the calls that take it.
 */
#include "inet/InternetRequest.h"

#include "crypt/CertificateContext.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <strings.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// The upper bound on each wait in Drive; between waits, the closed flag and the idle time-out are
// checked.
constexpr int kPollMs = 100;
// A read lets more of the body in only when less than this is waiting. Window and buffer are sized to stay in the
// processor's cache while a fast server's bytes cross them (measured with scripts/bench).
constexpr size_t kReceiveWindow = 256 * 1024;
// A server that sends the client round in circles is given up on after this many redirects.
constexpr long kMaxRedirects = 10;
// libcurl's receive buffer.
constexpr long kCurlBufferSize = 64 * 1024;

// Where a TLS context keeps the request it belongs to.
int RequestIndex()
{
    // Allocated once per process and used as the same slot in every TLS context. OnTlsContext
    // stores the request there and OnCertificateRequest reads it back.
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

void InitialiseCurlOnce()
{
    static std::once_flag once;
    // curl_global_init must not run concurrently, so the first request of the process runs it
    // once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Strips spaces, tabs and line ends at both ends, and an all-blank string gives an empty one; for
// example " Accept: x\r" becomes "Accept: x".
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool Contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

// Splits on LF only; the CR before each LF is trimmed away and blank lines are dropped, so "A:
// 1\r\n\r\nB: 2" gives two lines.
std::vector<std::string> SplitLines(const std::string& headers)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find('\n', start);
        if (end == std::string::npos)
            end = headers.size();
        const std::string line = Trimmed(headers.substr(start, end - start));
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Follows WinINet's size rules. On a null or too-small buffer, bufferLength gets the size needed
// including the terminator and the call fails. On success it gets the length without the
// terminator, so "200" needs 8 bytes and reports 6. Each byte is widened on its own, so only ASCII
// comes out as written.
bool CopyText(const std::string& text, void* buffer, DWORD* bufferLength)
{
    const DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
    if (buffer == nullptr || *bufferLength < needed) {
        *bufferLength = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    auto* out = static_cast<char16_t*>(buffer);
    for (const char c : text)
        *out++ = static_cast<unsigned char>(c);
    *out = 0;
    *bufferLength = needed - sizeof(char16_t);
    return true;
}

// Parses decimal text with strtoul, so text that is not a number gives 0. The buffer must hold a
// DWORD.
bool CopyNumber(const std::string& text, void* buffer, DWORD* bufferLength)
{
    if (buffer == nullptr || *bufferLength < sizeof(DWORD)) {
        *bufferLength = sizeof(DWORD);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    const DWORD number = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
    std::memcpy(buffer, &number, sizeof(number));
    *bufferLength = sizeof(DWORD);
    return true;
}

// libcurl resolves before it opens a socket, so the name's steps are told together with the connection's start.
curl_socket_t OpenSocket(void* self, curlsocktype, curl_sockaddr* address)
{
    auto& request = *static_cast<CInternetRequest*>(self);
    char text[INET6_ADDRSTRLEN] = {};
    // inet_ntop needs the bare address bytes, so they are taken from sin6_addr or sin_addr
    // depending on the family.
    const void* bytes =
        address->family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr);
    inet_ntop(address->family, bytes, text, sizeof(text));
    request.TellStatus(INTERNET_STATUS_RESOLVING_NAME, request.HandleSettingsConst().server);
    request.TellStatus(INTERNET_STATUS_NAME_RESOLVED, text);
    request.TellStatus(INTERNET_STATUS_CONNECTING_TO_SERVER, text);
    // SOCK_CLOEXEC keeps the socket from being inherited by child processes that the program
    // starts.
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// libcurl calls this once the connection is made and just before the request goes out, and again
// after each redirect.
int ConnectionReady(void* self, char* primaryAddress, char*, int, int)
{
    static_cast<CInternetRequest*>(self)->TellConnected(primaryAddress);
    return CURL_PREREQFUNC_OK;
}

} // namespace

// Copies the connection's settings, so options set on the request later apply only to it. The
// header check is told whether redirects are followed. The Accept line is always first in
// m_headers, and Start relies on that.
CInternetRequest::CInternetRequest(std::shared_ptr<CInternetHandle> connection, std::string verb,
                                   std::string objectName, std::vector<std::string> acceptTypes, DWORD flags,
                                   DWORD_PTR context)
    : CInternetHandle(Kind::Request, connection, connection->HandleSettings(), context), m_verb(std::move(verb)),
      m_objectName(std::move(objectName)), m_flags(flags), m_headerCheck((flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0)
{
    InitialiseCurlOnce();
    // A failed init leaves a null handle, and Start then fails with ERROR_INTERNET_INTERNAL_ERROR.
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    std::string accept;
    for (const std::string& type : acceptTypes)
        accept += (accept.empty() ? "" : ", ") + type;
    m_headers.push_back("Accept: " + (accept.empty() ? std::string("*/*") : accept));
    // Bodies go at once, not after a wait for "100 Continue".
    m_headers.emplace_back("Expect:");
    if ((flags & INTERNET_FLAG_PRAGMA_NOCACHE) != 0)
        m_headers.emplace_back("Pragma: no-cache");
}

CInternetRequest::~CInternetRequest()
{
    // The easy handle is detached from the multi handle before either is cleaned up. The header
    // list is freed last because the easy handle points to it.
    if (m_multi != nullptr && m_easy != nullptr)
        curl_multi_remove_handle(m_multi, m_easy);
    curl_easy_cleanup(m_easy);
    curl_multi_cleanup(m_multi);
    curl_slist_free_all(m_headerList);
}

// Besides marking the handle closed, wakes a curl_multi_poll in another thread's Drive so that it
// sees the close at once instead of after kPollMs.
void CInternetRequest::Close()
{
    CInternetHandle::Close();
    if (m_multi != nullptr)
        curl_multi_wakeup(m_multi);
}

// Works only before the first send. Each non-blank line needs a colon; a bad line fails the call,
// but the lines before it stay added.
bool CInternetRequest::AddHeaders(const std::string& headers)
{
    std::lock_guard guard(m_callLock);
    if (m_phase != Phase::Created)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    for (const std::string& line : SplitLines(headers)) {
        if (line.find(':') == std::string::npos)
            return Fail(ERROR_INVALID_PARAMETER);
        m_headers.push_back(line);
    }
    return true;
}

std::string CInternetRequest::Url() const
{
    const bool secure = (m_flags & INTERNET_FLAG_SECURE) != 0;
    std::string server = HandleSettingsConst().server;
    if (server.find(':') != std::string::npos && server.front() != '[')
        server = "[" + server + "]";
    const INTERNET_PORT port = HandleSettingsConst().port != 0 ? HandleSettingsConst().port : (secure ? 443 : 80);
    std::string object = m_objectName.empty() ? std::string("/") : m_objectName;
    if (object.front() != '/')
        object.insert(object.begin(), '/');
    return std::string(secure ? "https://" : "http://") + server + ":" + std::to_string(port) + object;
}

// Sets every libcurl option from the handle's settings as they stand now and adds the easy handle
// to the multi handle; nothing is sent until Drive runs. Only a request in the Created phase may
// start.
bool CInternetRequest::Start(bool streamedBody, const void* body, uint64_t bodyLength,
                             const std::vector<std::string>& extraHeaders)
{
    if (m_phase != Phase::Created)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (m_easy == nullptr || m_multi == nullptr)
        return Fail(ERROR_INTERNET_INTERNAL_ERROR);
    const Settings& settings = HandleSettingsConst();
    // The first header is the Accept line the request was opened with; an Accept line of the caller's takes its place.
    const auto isAccept = [](const std::string& header) {
        return header.size() > 7 && strncasecmp(header.c_str(), "Accept:", 7) == 0;
    };
    // The search starts at index 1 so that the default Accept at index 0 does not count. If the
    // caller gave an Accept line, index 0 is skipped when the list is built.
    const bool ownAccept = std::any_of(m_headers.begin() + 1, m_headers.end(), isAccept) ||
                           std::any_of(extraHeaders.begin(), extraHeaders.end(), isAccept);
    for (size_t index = ownAccept ? 1 : 0; index < m_headers.size(); ++index)
        m_headerList = curl_slist_append(m_headerList, m_headers[index].c_str());
    for (const std::string& header : extraHeaders)
        m_headerList = curl_slist_append(m_headerList, header.c_str());

    // libcurl copies string options, so the local URL may go out of scope. The header list and
    // m_errorText are not copied, which is why they are members that outlive the transfer.
    const std::string url = Url();
    curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Stops libcurl from using signals for resolver time-outs; such signals would interfere when
    // several threads run transfers.
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, kCurlBufferSize);
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, settings.agent.c_str());
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headerList);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeoutMs));
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, (m_flags & INTERNET_FLAG_NO_AUTO_REDIRECT) != 0 ? 0L : 1L);
    curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // A proxy's answer to CONNECT is not the server's answer.
    curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CInternetRequest::OnHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CInternetRequest::OnBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    // Certificates are always checked; tests and deployments name their authorities with SSL_CERT_FILE.
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_FUNCTION, &CInternetRequest::OnTlsContext);
    curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
    curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_PREREQFUNCTION, &ConnectionReady);
    curl_easy_setopt(m_easy, CURLOPT_PREREQDATA, this);
    if (const char* authorities = std::getenv("SSL_CERT_FILE"); authorities != nullptr && *authorities != 0)
        curl_easy_setopt(m_easy, CURLOPT_CAINFO, authorities);
    // PRECONFIG sets no proxy option, leaving libcurl to its defaults such as the proxy
    // environment variables. DIRECT sets an empty proxy, which turns any proxy off.
    if (settings.accessType == INTERNET_OPEN_TYPE_DIRECT)
        curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
    else if (settings.accessType == INTERNET_OPEN_TYPE_PROXY)
        curl_easy_setopt(m_easy, CURLOPT_PROXY, settings.proxy.c_str());
    // Credentials are sent with Basic authentication only, and a password without a user name is
    // not sent.
    if (!settings.userName.empty()) {
        curl_easy_setopt(m_easy, CURLOPT_USERNAME, settings.userName.c_str());
        curl_easy_setopt(m_easy, CURLOPT_PASSWORD, settings.password.c_str());
        curl_easy_setopt(m_easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    }
    if (!settings.proxyUserName.empty()) {
        curl_easy_setopt(m_easy, CURLOPT_PROXYUSERNAME, settings.proxyUserName.c_str());
        curl_easy_setopt(m_easy, CURLOPT_PROXYPASSWORD, settings.proxyPassword.c_str());
        curl_easy_setopt(m_easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    }

    // There are three body modes. A streamed body of known total is pulled through OnUpload from
    // Write calls. A body given at once is copied by libcurl. With no body, the request is a GET.
    if (streamedBody) {
        m_uploadTotal = bodyLength;
        curl_easy_setopt(m_easy, CURLOPT_POST, 1L);
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyLength));
        curl_easy_setopt(m_easy, CURLOPT_READFUNCTION, &CInternetRequest::OnUpload);
        curl_easy_setopt(m_easy, CURLOPT_READDATA, this);
    } else if (body != nullptr) {
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyLength));
        curl_easy_setopt(m_easy, CURLOPT_COPYPOSTFIELDS, static_cast<const char*>(body));
    } else {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    }
    // The method chosen by the body mode is renamed when the verb differs, so PUT with a body goes
    // out as a POST-style upload under the PUT name. HEAD asks for no body.
    if (m_verb == "HEAD")
        curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
    else if (m_verb != (streamedBody || body != nullptr ? "POST" : "GET"))
        curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, m_verb.c_str());

    curl_multi_add_handle(m_multi, m_easy);
    m_phase = Phase::Sending;
    return true;
}

// A request used before is resent on a fresh transfer. m_phase moves to Ended before Drive, which
// lets OnBody accept body bytes, and Drive stops once the headers are complete. A clean end before
// the headers are complete fails with ERROR_HTTP_INVALID_SERVER_RESPONSE; any other failure keeps
// Drive's error.
bool CInternetRequest::Send(const std::string& headers, const void* body, DWORD bodyLength)
{
    std::lock_guard guard(m_callLock);
    if (m_phase == Phase::Ended)
        Restart();
    if (!Start(false, body, bodyLength, SplitLines(headers)))
        return false;
    m_phase = Phase::Ended;
    return Drive([this] { return m_headerCheck.IsComplete(); }, HandleSettingsConst().receiveTimeoutMs) ||
           (EndedCleanly() && Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE));
}

// A request sent before is sent again (after credentials were set, say) on a fresh transfer.
void CInternetRequest::Restart()
{
    // Detaches and resets the easy handle, which clears every option Start set, so Start can set
    // them again. m_headers keeps the lines added so far.
    curl_multi_remove_handle(m_multi, m_easy);
    curl_easy_reset(m_easy);
    curl_slist_free_all(m_headerList);
    m_headerList = nullptr;
    m_errorText[0] = 0;
    m_phase = Phase::Created;
    m_done = false;
    m_result = CURLE_OK;
    m_protocolError = 0;
    m_certificateRequested = false;
    m_redirectsTold = 0;
    m_uploadTotal = m_uploadSent = 0;
    m_uploadStarted = false;
    m_headerCheck = CResponseHeaderCheck((m_flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0);
    m_received.clear();
    m_receivedOffset = 0;
    m_receivePaused = false;
}

// Starts a streamed upload of bodyTotal bytes. It returns once libcurl first asks for body bytes,
// or earlier if the response headers have already arrived. m_phase stays Sending for Write and
// End.
bool CInternetRequest::SendEx(DWORD bodyTotal)
{
    std::lock_guard guard(m_callLock);
    if (!Start(true, nullptr, bodyTotal, {}))
        return false;
    return Drive([this] { return m_uploadStarted || m_headerCheck.IsComplete(); }, HandleSettingsConst().sendTimeoutMs);
}

bool CInternetRequest::Write(const void* buffer, DWORD length, DWORD* written)
{
    std::lock_guard guard(m_callLock);
    if (written != nullptr)
        *written = 0;
    if (m_phase != Phase::Sending || buffer == nullptr)
        return Fail(m_phase != Phase::Sending ? ERROR_INTERNET_INCORRECT_HANDLE_STATE : ERROR_INVALID_PARAMETER);
    // A write may not go past the total given to SendEx: with a total of 10 and 6 bytes sent, a
    // 5-byte write fails.
    if (length > m_uploadTotal - m_uploadSent)
        return Fail(ERROR_INVALID_PARAMETER);
    // The caller's buffer is lent to OnUpload only for this call and cleared afterwards; the
    // unpause lets libcurl ask for it.
    m_chunk = static_cast<const char*>(buffer);
    m_chunkLength = length;
    m_chunkTaken = 0;
    curl_easy_pause(m_easy, CURLPAUSE_CONT);
    // On a time-out or close, the bytes already taken are still reported in written.
    const bool taken = Drive([this] { return m_chunkTaken == m_chunkLength; }, HandleSettingsConst().sendTimeoutMs);
    const size_t count = m_chunkTaken;
    m_chunk = nullptr;
    m_chunkLength = m_chunkTaken = 0;
    if (written != nullptr)
        *written = static_cast<DWORD>(count);
    return taken || Fail(ERROR_INTERNET_CONNECTION_ABORTED);
}

bool CInternetRequest::End()
{
    std::lock_guard guard(m_callLock);
    if (m_phase != Phase::Sending)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (m_uploadSent != m_uploadTotal)
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // Ended lets OnBody take body bytes, and the unpause resumes a transfer that OnUpload or
    // OnBody paused.
    m_phase = Phase::Ended;
    curl_easy_pause(m_easy, CURLPAUSE_CONT);
    return Drive([this] { return m_headerCheck.IsComplete(); }, HandleSettingsConst().receiveTimeoutMs) ||
           (EndedCleanly() && Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE));
}

bool CInternetRequest::QueryInfo(DWORD infoLevel, void* buffer, DWORD* bufferLength)
{
    std::lock_guard guard(m_callLock);
    if (bufferLength == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // Headers can be queried only once the final response headers are complete, which Send and End
    // wait for.
    if (!m_headerCheck.IsComplete())
        return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    const bool asNumber = (infoLevel & HTTP_QUERY_FLAG_NUMBER) != 0;
    std::string text;
    // The low 16 bits select the header; the high bits carry modifiers such as
    // HTTP_QUERY_FLAG_NUMBER.
    switch (infoLevel & 0xFFFF) {
    case HTTP_QUERY_STATUS_CODE:
        text = std::to_string(m_headerCheck.Status());
        break;
    case HTTP_QUERY_CONTENT_LENGTH:
        if (m_headerCheck.ContentLength().empty())
            return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
        text = m_headerCheck.ContentLength();
        break;
    case HTTP_QUERY_RAW_HEADERS_CRLF:
        text = m_headerCheck.Headers();
        break;
    default:
        return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
    }
    // With the number flag, a status of 404 is written as the DWORD 404 rather than as the text
    // "404".
    return asNumber ? CopyNumber(text, buffer, bufferLength) : CopyText(text, buffer, bufferLength);
}

bool CInternetRequest::Read(void* buffer, DWORD length, DWORD* read)
{
    std::lock_guard guard(m_callLock);
    if (read != nullptr)
        *read = 0;
    if (m_phase != Phase::Ended || !m_headerCheck.IsComplete() || buffer == nullptr || read == nullptr)
        return Fail(m_phase != Phase::Ended || !m_headerCheck.IsComplete() ? ERROR_INTERNET_INCORRECT_HANDLE_STATE
                                                                           : ERROR_INVALID_PARAMETER);
    // The buffer is emptied and refilled only once it is fully drained, so it is reused from its
    // start. A paused receive is resumed first so that Drive can fill the buffer again.
    if (m_receivedOffset == m_received.size()) {
        m_received.clear();
        m_receivedOffset = 0;
        if (m_receivePaused) {
            m_receivePaused = false;
            curl_easy_pause(m_easy, CURLPAUSE_CONT);
        }
        // When no more bytes come, the call returns TRUE with 0 read if the transfer ended
        // cleanly, and otherwise FALSE with Drive's error.
        if (!Drive([this] { return m_receivedOffset < m_received.size(); }, HandleSettingsConst().receiveTimeoutMs))
            return EndedCleanly();
    }
    // A short read is normal: with 100 bytes waiting and a 64-byte buffer, 64 are copied and 36
    // remain for the next call.
    const size_t count = std::min<size_t>(length, m_received.size() - m_receivedOffset);
    std::memcpy(buffer, m_received.data() + m_receivedOffset, count);
    m_receivedOffset += count;
    *read = static_cast<DWORD>(count);
    return true;
}

// Runs the transfer until `reached` holds. False when it cannot: the transfer ended (the last error then says why,
// unless it ended cleanly), the handle was closed, or no byte moved for `idleTimeoutMs`.
bool CInternetRequest::Drive(const std::function<bool()>& reached, DWORD idleTimeoutMs)
{
    // The idle clock restarts at each call and again whenever a callback moves bytes, so the
    // time-out measures silence, not the length of the whole transfer.
    Touch();
    while (!reached()) {
        if (IsClosed())
            return Fail(ERROR_INTERNET_OPERATION_CANCELLED);
        // A finished transfer reports the header check's rejection first, then libcurl's result
        // mapped to a WinINet error. A clean end returns false with no error set, so callers can
        // tell it apart as the end of data.
        if (m_done) {
            if (m_protocolError != 0)
                return Fail(m_protocolError);
            if (m_result != CURLE_OK)
                return Fail(ErrorOfTransfer(m_result));
            return false;
        }
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int queued = 0;
        // Drains libcurl's message queue; only CURLMSG_DONE matters, since the multi handle holds
        // this one easy handle.
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued))
            if (message->msg == CURLMSG_DONE) {
                m_done = true;
                m_result = message->data.result;
            }
        // Rechecks at once instead of waiting when the perform step moved the transfer far enough.
        if (reached() || m_done)
            continue;
        const auto idle = std::chrono::steady_clock::now() - m_lastActivity;
        if (idle > std::chrono::milliseconds(idleTimeoutMs))
            return Fail(ERROR_INTERNET_TIMEOUT);
        curl_multi_poll(m_multi, nullptr, 0, kPollMs, nullptr);
    }
    return true;
}

bool CInternetRequest::Fail(DWORD error)
{
    SetLastError(error);
    return false;
}

// Maps libcurl's result to the nearest WinINet error, also using the text in m_errorText for
// certificate and connection failures. Results not listed read as an invalid server response.
DWORD CInternetRequest::ErrorOfTransfer(int result) const
{
    switch (result) {
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_PEER_FAILED_VERIFICATION:
        // The verification message is searched for words that tell an expired certificate apart
        // from a wrong name.
        if (Contains(m_errorText, "expired") || Contains(m_errorText, "not yet valid"))
            return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
        if (Contains(m_errorText, "subject name") || Contains(m_errorText, "does not match"))
            return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        return ERROR_INTERNET_SEC_INVALID_CERT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        // A server that asked for a client certificate and then dropped the connection is taken as
        // having refused to go on without one.
        if (m_certificateRequested)
            return ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED;
        if (result == CURLE_GOT_NOTHING)
            return ERROR_INTERNET_CONNECTION_ABORTED;
        if (result == CURLE_SSL_CONNECT_ERROR)
            return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
        // Broken chunked encoding surfaces as a receive error whose text mentions chunks.
        if (Contains(m_errorText, "chunk"))
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_PARTIAL_FILE:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_TOO_MANY_REDIRECTS:
        return ERROR_HTTP_REDIRECT_FAILED;
    default:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    }
}

bool CInternetRequest::EndedCleanly() const
{
    return m_done && m_result == CURLE_OK && m_protocolError == 0;
}

void CInternetRequest::Touch()
{
    m_lastActivity = std::chrono::steady_clock::now();
}

// The server asked for a client certificate and none was set; and a refusal that follows is reported as that demand.
int CInternetRequest::OnCertificateRequest(ssl_st* tls, x509_st**, evp_pkey_st**)
{
    // Finds the request through the slot that OnTlsContext filled. Returning 0 tells OpenSSL that
    // no certificate is sent.
    auto* request = static_cast<CInternetRequest*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(tls), RequestIndex()));
    if (request != nullptr)
        request->m_certificateRequested = true;
    return 0;
}

// The information points into the string's buffer and is valid only during the callback; its
// length includes the terminator.
void CInternetRequest::TellStatus(DWORD status, const std::string& information)
{
    if (const INTERNET_STATUS_CALLBACK callback = HandleSettingsConst().callback)
        callback(this, Context(), status, const_cast<char*>(information.c_str()),
                 static_cast<DWORD>(information.size() + 1));
}

void CInternetRequest::TellConnected(const char* address)
{
    // libcurl counts the redirects followed so far. When the count has risen since the last
    // connection, the new URL is reported as a redirect before the connection is.
    long redirects = 0;
    curl_easy_getinfo(m_easy, CURLINFO_REDIRECT_COUNT, &redirects);
    if (redirects > m_redirectsTold) {
        m_redirectsTold = redirects;
        const char* url = nullptr;
        curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &url);
        TellStatus(INTERNET_STATUS_REDIRECT, url != nullptr ? url : "");
    }
    TellStatus(INTERNET_STATUS_CONNECTED_TO_SERVER, address != nullptr ? address : "");
}

// Runs as libcurl sets up a TLS context. It stores the request for OnCertificateRequest, installs
// that callback, and loads the client certificate and key if one is set. A load failure stops the
// transfer with CURLE_SSL_CERTPROBLEM, which ErrorOfTransfer reports as a security channel error.
int CInternetRequest::OnTlsContext(void*, void* context, void* self)
{
    auto* tlsContext = static_cast<SSL_CTX*>(context);
    SSL_CTX_set_ex_data(tlsContext, RequestIndex(), self);
    SSL_CTX_set_client_cert_cb(tlsContext, &CInternetRequest::OnCertificateRequest);
    const auto& certificate = static_cast<CInternetRequest*>(self)->HandleSettingsConst().clientCertificate;
    if (certificate != nullptr && (SSL_CTX_use_certificate(tlsContext, certificate->Certificate()) != 1 ||
                                   SSL_CTX_use_PrivateKey(tlsContext, certificate->PrivateKey()) != 1))
        return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
}

// Each header line, including the status line and the blank line ending each block, goes to the
// header check. A line the check refuses makes libcurl abort with a write error, and
// m_protocolError then takes precedence in Drive.
size_t CInternetRequest::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto& request = *static_cast<CInternetRequest*>(self);
    request.Touch();
    if (!request.m_headerCheck.TakeLine(std::string(data, size * count))) {
        request.m_protocolError = ERROR_HTTP_INVALID_SERVER_RESPONSE;
        return 0;
    }
    return size * count;
}

// Pauses libcurl rather than buffering without limit: while kReceiveWindow or more bytes wait
// unread, or before Send or End has moved to Ended. A paused write is delivered again after the
// unpause, which Read or End gives.
size_t CInternetRequest::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto& request = *static_cast<CInternetRequest*>(self);
    if (request.m_received.size() - request.m_receivedOffset >= kReceiveWindow || request.m_phase != Phase::Ended) {
        request.m_receivePaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    request.Touch();
    request.m_received.append(data, size * count);
    return size * count;
}

// Copies from the chunk Write lent, at most as much as libcurl's buffer holds. It returns 0 to end
// the body once the SendEx total is reached, and pauses when the chunk is used up until the next
// Write or End.
size_t CInternetRequest::OnUpload(char* data, size_t size, size_t count, void* self)
{
    auto& request = *static_cast<CInternetRequest*>(self);
    // SendEx's Drive takes this as the sign that libcurl now wants body bytes.
    request.m_uploadStarted = true;
    if (request.m_uploadSent == request.m_uploadTotal)
        return 0;
    if (request.m_chunkTaken == request.m_chunkLength)
        return CURL_READFUNC_PAUSE;
    request.Touch();
    const size_t taken = std::min(size * count, request.m_chunkLength - request.m_chunkTaken);
    std::memcpy(data, request.m_chunk + request.m_chunkTaken, taken);
    request.m_chunkTaken += taken;
    request.m_uploadSent += taken;
    return taken;
}
