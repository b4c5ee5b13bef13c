/*
 * Downloads a list of URLs, each into the local file at the same index, through WinINet on the
 * calling thread. DownloadAll walks the items. For each one, DownloadItem parses the address,
 * opens the file, the session, the connection and the request, then sends and answers the status,
 * retrying for credentials or a client certificate, until ReadBody copies the body through OnData.
 * Abort may come from another thread: it sets m_bAbort, wakes the rate-limit sleep and closes the
 * handles under m_csHandles, and every open checks the flag under that same lock. The On… and
 * Report… hooks do nothing here.
 */
#include "HttpDownloader.h"

#include "DownloadMessages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// MFC's service numbers of the URL parser.
constexpr DWORD AFX_INET_SERVICE_HTTP = INTERNET_SERVICE_HTTP;
constexpr DWORD AFX_INET_SERVICE_HTTPS = 0x100B;

constexpr size_t kContentLengthBytes = 64;

// Steady-clock microseconds; only differences between two calls are used.
uint64_t NowUs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Null for an empty text, as the request's optional parts are passed.
const char16_t* OptionalText(const std::u16string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// Errors of the network calls are WinINet's numbers, which platform/inet explains; a file error is an errno value.
QString SystemErrorText(DWORD error)
{
    // The WinINet text is used when it differs from the text given for 0xFFFFFFFF; otherwise the
    // number is read as an errno value.
    const char* text = InternetErrorText(error);
    if (std::strcmp(text, InternetErrorText(0xFFFFFFFFu)) != 0)
        return QString::fromUtf8(text);
    return QString::fromLocal8Bit(std::strerror(static_cast<int>(error)));
}

} // namespace

CHttpDownloader::CHttpDownloader()
{
    RegisterDownloadMessages();
}

CHttpDownloader::~CHttpDownloader()
{
    CloseHandles();
    CertFreeCertificateContext(m_pClientCert);
}

bool CHttpDownloader::ParseUrl(const QString& url, ParsedUrl& parsed)
{
    if (!url.contains(QStringLiteral("://")))
        return false;
    // "http://" put before an address of another scheme leaves that scheme as a server with an empty port.
    const qsizetype authorityStart = url.indexOf(QStringLiteral("://")) + 3;
    const qsizetype authorityEnd = url.indexOf(QRegularExpression(QStringLiteral("[/?#]")), authorityStart);
    if (url.mid(authorityStart, authorityEnd < 0 ? -1 : authorityEnd - authorityStart).endsWith(u':'))
        return false;
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return false;
    const bool secure = scheme == u"https";
    parsed.serviceType = secure ? AFX_INET_SERVICE_HTTPS : AFX_INET_SERVICE_HTTP;
    parsed.server = address.host();
    parsed.port =
        static_cast<INTERNET_PORT>(address.port(secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT));
    // Port 0 reaches no server; the connection would take it for the default port.
    if (parsed.port == 0)
        return false;
    parsed.object = address.path(QUrl::FullyEncoded);
    if (parsed.object.isEmpty())
        parsed.object = QStringLiteral("/");
    if (address.hasQuery())
        parsed.object += u'?' + address.query(QUrl::FullyEncoded);
    return true;
}

QString CHttpDownloader::FileNameOf(const QString& text)
{
    qsizetype separator = text.lastIndexOf(u'/');
    if (separator < 0)
        separator = text.lastIndexOf(u'\\');
    if (separator < 0 || text.size() < 2)
        return text;
    return text.mid(separator + 1);
}

QStringList CHttpDownloader::SplitAcceptTypes(const QString& acceptTypes)
{
    // Both ',' and ';' separate types, and empty pieces are dropped, so "a/b;;c/d" gives two
    // types.
    return acceptTypes.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
}

int64_t CHttpDownloader::ContentRangeStart(const QString& headers)
{
    // The header must start a line and is matched in any case; at most 18 digits keep the value
    // inside int64_t. Example: "Content-Range: bytes 100-199/200" gives 100; no such header gives
    // -1.
    static const QRegularExpression range(QStringLiteral("(?:^|\\n)content-range:[ \\t]*bytes[ \\t]+(\\d{1,18})-"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = range.match(headers);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

int CHttpDownloader::DownloadAll()
{
    // m_nCurrent is the first item fetched, so a caller can start partway through the list.
    const auto count = static_cast<uint32_t>(m_arrURLs.size());
    // Unequal lists would leave an item without its file, or a file without its item: nothing is fetched.
    if (m_arrFiles.size() != m_arrURLs.size() || m_nCurrent >= count) {
        ReportSystemError(110, ERROR_INVALID_PARAMETER);
        m_nCurrent = 0;
        return 0;
    }
    for (;;) {
        OnItemStart();
        const QString file = m_arrFiles[m_nCurrent];
        // Whether the file existed is taken before the download, so a failed or aborted item
        // removes only a file it created and keeps one that was there before.
        const bool existed = !file.isEmpty() && QFileInfo::exists(file);
        // An item that was aborted counts as failed even when DownloadItem returned 1.
        const bool ok = DownloadItem() != 0 && IsAborted() == 0;
        CloseHandles();
        if (!file.isEmpty()) {
            m_file.Close();
            if (!ok && !existed)
                QFile::remove(file);
        }
        if (!ok)
            break;
        // Returns 1 only when the last item ended well; any failure resets m_nCurrent to 0 and
        // returns 0.
        if (++m_nCurrent == count)
            return 1;
        PrepareDisplayOfCurrent();
    }
    m_nCurrent = 0;
    return 0;
}

// Refreshes the name and server the display shows for the item about to start; on a parse failure
// the server fields keep the previous item's values.
void CHttpDownloader::PrepareDisplayOfCurrent()
{
    m_strFileName = FileNameOf(m_arrURLs[m_nCurrent]);
    ParsedUrl parsed;
    if (!ParseStoredUrl(m_nCurrent, parsed))
        return;
    m_nServiceType = static_cast<int32_t>(parsed.serviceType);
    m_strServerName = parsed.server;
}

bool CHttpDownloader::ParseStoredUrl(uint32_t index, ParsedUrl& parsed)
{
    if (index >= static_cast<uint32_t>(m_arrURLs.size()))
        return false;
    if (ParseUrl(m_arrURLs[index], parsed))
        return true;
    m_arrURLs[index].prepend(QStringLiteral("http://"));
    return ParseUrl(m_arrURLs[index], parsed);
}

bool CHttpDownloader::ParseCurrentUrl()
{
    ParsedUrl parsed;
    if (!ParseStoredUrl(m_nCurrent, parsed))
        return false;
    m_nServiceType = static_cast<int32_t>(parsed.serviceType);
    m_strServer = parsed.server;
    m_strObject = parsed.object;
    m_nPort = parsed.port;
    return true;
}

int CHttpDownloader::DownloadItem()
{
    // Handles left over from an earlier item or attempt are closed before the new ones are opened.
    CloseHandles();
    if (!ParseCurrentUrl())
        return 0;
    if (!m_arrFiles.value(m_nCurrent).isEmpty() && !OpenLocalFile(QFileInfo::exists(m_arrFiles[m_nCurrent])))
        return 0;
    if (!OpenSession() || !Connect() || !OpenRequest())
        return 0;
    // These flags record credentials sent up front, so that a 401 or 407 that follows does not
    // resend the same ones but prompts or fails.
    bool proxyCredentialsApplied = false;
    bool serverCredentialsApplied = false;
    if (m_bSendProxyCredentials) {
        if (!SetProxyCredentials())
            return 0;
        proxyCredentialsApplied = true;
    }
    if (m_bSendServerCredentials) {
        if (!SetServerCredentials())
            return 0;
        serverCredentialsApplied = true;
    }
    // Shared by every send of this item, so a certificate is offered at most once per item.
    bool certificateOffered = false;
    for (;;) {
        if (!SendWithCertificateStep(certificateOffered))
            return 0;
        DWORD status = 0;
        DWORD size = sizeof(status);
        if (!HttpQueryInfoW(RequestHandle(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                            nullptr)) {
            ReportSystemError(2012, GetLastError());
            return 0;
        }
        // The challenge body is drained before the credentials are changed and the request is sent
        // again on the same request handle.
        if (status == 401 || status == 407)
            DrainChallengeBody();
        switch (AnswerStatus(status, serverCredentialsApplied, proxyCredentialsApplied)) {
        case Answer::Read:
            return ReadBody();
        case Answer::SendAgain:
            continue;
        case Answer::Failed:
            return 0;
        }
    }
}

bool CHttpDownloader::OpenLocalFile(bool exists)
{
    // Resuming needs both an existing file and a nonzero offset; m_nResumeOffset is passed on
    // either way, so a new file is still set to that length.
    const bool resume = exists && m_nResumeOffset != 0;
    if (!m_file.Open(m_arrFiles[m_nCurrent], resume)) {
        ReportSystemError(2031, static_cast<DWORD>(m_file.LastError()));
        return false;
    }
    if (!m_file.SetLengthAndSeek(m_nResumeOffset)) {
        ReportSystemError(2033, static_cast<DWORD>(m_file.LastError()));
        return false;
    }
    return true;
}

bool CHttpDownloader::SendWithCertificateStep(bool& certificateOffered)
{
    // No resume offset gives empty headers, passed as a null pointer with length 0.
    const std::u16string headers = GetExtraHeaders().toStdU16String();
    for (;;) {
        if (HttpSendRequestW(RequestHandle(), OptionalText(headers), static_cast<DWORD>(headers.size()), nullptr, 0))
            return true;
        const DWORD error = GetLastError();
        // A second certificate request, or a selection that returns 0, falls through and reports
        // the send error.
        if (error == ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED && !certificateOffered) {
            certificateOffered = true;
            if ((m_bPromptClientCert ? SelectClientCertificate() : PresentStoredCertificate()) != 0)
                continue;
        }
        ReportSystemError(2011, error);
        return false;
    }
}

// Example: a 401 whose user name was known but not sent up front sets the server credentials and
// sends again; a second 401 then finds them applied and either prompts, when m_bPromptServerAuth
// is set, or fails with message 2013.
CHttpDownloader::Answer CHttpDownloader::AnswerStatus(DWORD status, bool& serverCredentialsApplied,
                                                      bool& proxyCredentialsApplied)
{
    if (status == 200 || status == 206)
        return CheckPartialAnswer(status) ? Answer::Read : Answer::Failed;
    // Any code other than 200, 206, 401 and 407, redirects included, ends the item with message
    // 2013 and the code.
    if (status != 401 && status != 407) {
        ReportError(2013, status);
        return Answer::Failed;
    }
    const bool server = status == 401;
    const QString& user = server ? m_strUserName : m_strProxyUserName;
    bool& applied = server ? serverCredentialsApplied : proxyCredentialsApplied;
    if (user.isEmpty() || applied) {
        if (server ? m_bPromptServerAuth : m_bPromptProxyAuth)
            return Authenticate(status);
        ReportError(2013, status);
        return Answer::Failed;
    }
    if (!(server ? SetServerCredentials() : SetProxyCredentials()))
        return Answer::Failed;
    applied = true;
    return Answer::SendAgain;
}

CHttpDownloader::Answer CHttpDownloader::Authenticate(DWORD status)
{
    DWORD error = 0;
    // A nonzero answer from the hook sends the request again; on zero, an error the hook left is
    // reported and a zero error ends the item without a message.
    if (OnAuthenticationFailed(error, status) != 0)
        return Answer::SendAgain;
    if (error != 0)
        ReportSystemError(2032, error);
    return Answer::Failed;
}

// A server that ignores the Range header sends the whole file, which then replaces the part kept; a partial answer
// must continue exactly where the file ends.
bool CHttpDownloader::CheckPartialAnswer(DWORD status)
{
    // After a 200 while resuming, the offset is zeroed and the file is cut back to empty, so the
    // whole body is written from the start and GetExtraHeaders sends no Range on any later send.
    if (status == 200 && m_nResumeOffset != 0) {
        m_nResumeOffset = 0;
        if (m_file.IsOpen() && !m_file.SetLengthAndSeek(0)) {
            ReportSystemError(2033, static_cast<DWORD>(m_file.LastError()));
            return false;
        }
        return true;
    }
    if (status != 206)
        return true;
    DWORD size = 0;
    // The first query only learns the size; one extra zeroed char16_t keeps the copied headers
    // null-terminated for fromUtf16.
    HttpQueryInfoW(RequestHandle(), HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr);
    std::vector<char16_t> headers(size / sizeof(char16_t) + 1);
    size = static_cast<DWORD>(headers.size() * sizeof(char16_t));
    const bool read = HttpQueryInfoW(RequestHandle(), HTTP_QUERY_RAW_HEADERS_CRLF, headers.data(), &size, nullptr);
    const int64_t start = read ? ContentRangeStart(QString::fromUtf16(headers.data())) : -1;
    // Example: resuming at 1000 accepts "bytes 1000-" and refuses "bytes 0-"; a 206 without a
    // resume offset must start at 0.
    if (start < 0 || static_cast<uint64_t>(start) != m_nResumeOffset) {
        ReportError(2013, status);
        return false;
    }
    return true;
}

// A challenge's body is read only so far; the rest goes with its connection, and the next send opens a new one.
void CHttpDownloader::DrainChallengeBody()
{
    // At least one byte, so a zero buffer size still drains; the loop stops at kMaxChallengeBody,
    // which one last read may exceed by up to a buffer, or at a failed or empty read.
    std::vector<char> buffer(std::max<uint32_t>(m_nBufferSize, 1));
    uint32_t drained = 0;
    DWORD read = 0;
    while (drained < kMaxChallengeBody &&
           InternetReadFile(RequestHandle(), buffer.data(), static_cast<DWORD>(buffer.size()), &read) && read > 0)
        drained += read;
}

int CHttpDownloader::ReadBody()
{
    SetStatusTextId(2008);
    // 64 bytes hold 32 UTF-16 units of the length text, null-terminated by the zero fill.
    char16_t lengthText[kContentLengthBytes / sizeof(char16_t)] = {};
    DWORD lengthSize = sizeof(lengthText);
    bool lengthKnown = HttpQueryInfoW(RequestHandle(), HTTP_QUERY_CONTENT_LENGTH, lengthText, &lengthSize, nullptr);
    uint64_t length = 0;
    // A length that does not read as a number turns lengthKnown back to false, and the body is
    // then read to the end with no length check.
    if (lengthKnown)
        length = QString::fromUtf16(lengthText).toULongLong(&lengthKnown);
    if (lengthKnown)
        OnContentLength(length);
    SetStatusTextId(2016);
    const uint64_t startUs = NowUs();
    std::vector<char> buffer;
    try {
        buffer.resize(std::max<uint32_t>(m_nBufferSize, 1));
    } catch (const std::bad_alloc&) {
        ReportSystemError(110, ENOMEM);
        return 0;
    }
    uint64_t bytes = 0;
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(RequestHandle(), buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
            ReportSystemError(2014, GetLastError());
            return 0;
        }
        if (read > 0) {
            if (!OnData(buffer.data(), read))
                return 0;
            bytes += read;
            LimitRate(bytes, startUs);
        }
        // The total passed on adds the resume offset to this response's length, while `bytes`
        // counts only what this response delivered.
        OnProgress(bytes, lengthKnown ? 1 : 0, length + m_nResumeOffset);
        // An abort returns 1 here; DownloadAll still counts the item as failed through IsAborted.
        if (IsAborted())
            return 1;
        if (read != 0)
            continue;
        // A read of zero bytes ends the body; if a length was known, stopping short counts as a
        // dropped connection. Example: length 5000 and only 4096 bytes read gives message 2014.
        if (lengthKnown && bytes < length) {
            ReportSystemError(2014, ERROR_INTERNET_CONNECTION_ABORTED);
            return 0;
        }
        return 1;
    }
}

// Sleeps until the average since the start is down to the limit; an abort ends the sleep. The clock counts
// microseconds, so that a fast link's reads within the same millisecond are limited too.
void CHttpDownloader::LimitRate(uint64_t bytes, uint64_t startUs)
{
    if (m_dMaxRate <= 0)
        return;
    const double elapsedMs = static_cast<double>(NowUs() - startUs) / 1000.0;
    if (elapsedMs <= 0)
        return;
    if (static_cast<double>(bytes) / elapsedMs <= m_dMaxRate)
        return;
    // Example: a limit of 100 bytes/ms with 50,000 bytes after 200 ms averages 250, so the sleep
    // lasts 50,000 / 100 - 200 = 300 ms.
    const auto sleepMs = static_cast<int64_t>(static_cast<double>(bytes) / m_dMaxRate - elapsedMs);
    // Waiting under m_abortLock, which Abort also takes to set the flag, means the flag is either
    // seen before the wait or its notification wakes the wait.
    std::unique_lock lock(m_abortLock);
    m_abortWake.wait_for(lock, std::chrono::milliseconds(sleepMs), [this] { return m_bAbort.load() != 0; });
}

// The request handle as it stands now: an abort on another thread may have closed it.
HINTERNET CHttpDownloader::RequestHandle()
{
    std::lock_guard lock(m_csHandles);
    return m_hHttpRequest;
}

void CHttpDownloader::CloseHandles()
{
    std::lock_guard lock(m_csHandles);
    // The request is closed before its connection and the connection before the session; each
    // pointer is nulled, so a second call closes nothing.
    for (HINTERNET* handle : {&m_hHttpRequest, &m_hHttpConnect, &m_hSession}) {
        if (*handle != nullptr)
            InternetCloseHandle(*handle);
        *handle = nullptr;
    }
}

void CHttpDownloader::Abort()
{
    {
        std::lock_guard lock(m_abortLock);
        // The flag is set under the wait's lock before the wake-up, and the handles are closed
        // afterwards, so a blocked WinINet call on the worker fails.
        m_bAbort.exchange(1);
    }
    m_abortWake.notify_all();
    CloseHandles();
}

// Opens a handle under the lock, unless an abort came first: a handle opened after the abort's close would leave the
// worker waiting on a server nobody cancels.
HINTERNET CHttpDownloader::OpenUnlessAborted(const std::function<HINTERNET()>& open)
{
    // Callers hold m_csHandles, the lock CloseHandles takes, so either the flag is seen here or
    // the abort's close comes after and closes the new handle. The cancelled error becomes what
    // the caller reports.
    if (m_bAbort.load() != 0) {
        SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
        return nullptr;
    }
    return open();
}

int CHttpDownloader::OpenSession()
{
    {
        std::lock_guard lock(m_csHandles);
        // A session already open is kept for the next item and its callback stays registered.
        if (m_hSession != nullptr)
            return 1;
        const std::u16string agent =
            (m_strUserAgent.isEmpty() ? QCoreApplication::applicationName() : m_strUserAgent).toStdU16String();
        const std::u16string proxy = m_strProxyServer.toStdU16String();
        // m_nAccessType 1 opens direct, 2 through m_strProxyServer, and any other value uses the
        // system's setting; the proxy name is passed only for 2.
        const DWORD access = m_nAccessType == 1   ? INTERNET_OPEN_TYPE_DIRECT
                             : m_nAccessType == 2 ? INTERNET_OPEN_TYPE_PROXY
                                                  : INTERNET_OPEN_TYPE_PRECONFIG;
        m_hSession = OpenUnlessAborted([&] {
            return InternetOpenW(agent.c_str(), access, access == INTERNET_OPEN_TYPE_PROXY ? proxy.c_str() : nullptr,
                                 nullptr, 0);
        });
        if (m_hSession != nullptr) {
            // The session itself is opened with no context, so StatusCallback ignores its events;
            // only handles opened with `this` as context reach OnStatusCallback.
            InternetSetStatusCallbackW(m_hSession, &CHttpDownloader::StatusCallback);
            return 1;
        }
    }
    ReportSystemError(110, GetLastError());
    return 0;
}

int CHttpDownloader::Connect()
{
    {
        std::lock_guard lock(m_csHandles);
        const std::u16string server = m_strServer.toStdU16String();
        const std::u16string user = m_strUserName.toStdU16String();
        const std::u16string password = m_strPassword.toStdU16String();
        const bool withUser = !user.empty();
        m_hHttpConnect = OpenUnlessAborted([&] {
            // The service is always HTTP; HTTPS comes only from INTERNET_FLAG_SECURE in
            // GetRequestFlags. A password is passed only together with a user name.
            return InternetConnectW(m_hSession, server.c_str(), m_nPort, withUser ? user.c_str() : nullptr,
                                    withUser ? password.c_str() : nullptr, INTERNET_SERVICE_HTTP, 0,
                                    reinterpret_cast<DWORD_PTR>(this));
        });
        if (m_hHttpConnect != nullptr)
            return 1;
    }
    ReportSystemError(2011, GetLastError());
    return 0;
}

int CHttpDownloader::OpenRequest()
{
    // The UTF-16 copies in `types` must outlive the call, since `list` only points into them; the
    // list ends with the null entry the API needs.
    std::vector<std::u16string> types;
    for (const QString& type : SplitAcceptTypes(m_strAcceptTypes))
        types.push_back(type.toStdU16String());
    std::vector<const char16_t*> list;
    for (const std::u16string& type : types)
        list.push_back(type.c_str());
    list.push_back(nullptr);
    const std::u16string verb = m_strVerb.toStdU16String();
    const std::u16string object = m_strObject.toStdU16String();
    const std::u16string version = m_strHttpVersion.toStdU16String();
    const std::u16string referrer = m_strReferrer.toStdU16String();
    const DWORD flags = GetRequestFlags();
    {
        std::lock_guard lock(m_csHandles);
        m_hHttpRequest = OpenUnlessAborted([&] {
            // Empty verb, version and referrer texts are passed as null pointers.
            return HttpOpenRequestW(m_hHttpConnect, OptionalText(verb), object.c_str(), OptionalText(version),
                                    OptionalText(referrer), list.data(), flags, reinterpret_cast<DWORD_PTR>(this));
        });
        if (m_hHttpRequest != nullptr)
            return 1;
    }
    ReportSystemError(2011, GetLastError());
    return 0;
}

bool CHttpDownloader::SetCredentials(DWORD userOption, DWORD passwordOption, const QString& user,
                                     const QString& password)
{
    // No user name means nothing to set, and it counts as success.
    if (user.isEmpty())
        return true;
    std::u16string userText = user.toStdU16String();
    std::u16string passwordText = password.toStdU16String();
    // Sizes include the terminator: "bob" is passed as 8 bytes.
    if (InternetSetOptionW(RequestHandle(), userOption, userText.data(),
                           static_cast<DWORD>((userText.size() + 1) * sizeof(char16_t))) &&
        InternetSetOptionW(RequestHandle(), passwordOption, passwordText.data(),
                           static_cast<DWORD>((passwordText.size() + 1) * sizeof(char16_t))))
        return true;
    ReportSystemError(110, GetLastError());
    return false;
}

int CHttpDownloader::SetServerCredentials()
{
    return SetCredentials(INTERNET_OPTION_USERNAME, INTERNET_OPTION_PASSWORD, m_strUserName, m_strPassword) ? 1 : 0;
}

int CHttpDownloader::SetProxyCredentials()
{
    return SetCredentials(INTERNET_OPTION_PROXY_USERNAME, INTERNET_OPTION_PROXY_PASSWORD, m_strProxyUserName,
                          m_strProxyPassword)
               ? 1
               : 0;
}

int CHttpDownloader::SelectClientCertificate()
{
    return PresentStoredCertificate();
}

int CHttpDownloader::PresentStoredCertificate()
{
    // Returns 0 when no certificate is stored, which makes SendWithCertificateStep report the send
    // error.
    if (m_pClientCert == nullptr)
        return 0;
    return InternetSetOptionW(RequestHandle(), INTERNET_OPTION_CLIENT_CERT_CONTEXT,
                              const_cast<CCertificateContext*>(m_pClientCert), sizeof(m_pClientCert));
}

void CHttpDownloader::StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, void* information,
                                     DWORD informationLength)
{
    // A zero context is skipped, which keeps events without an owning object from being
    // dispatched.
    if (context != 0)
        reinterpret_cast<CHttpDownloader*>(context)->OnStatusCallback(handle, context, status, information,
                                                                      informationLength);
}

void CHttpDownloader::OnItemStart() {}

void CHttpDownloader::OnStatusCallback(HINTERNET, DWORD_PTR, DWORD, void*, DWORD) {}

QString CHttpDownloader::SystemErrorMessage(UINT messageId, DWORD error)
{
    // An error of 0 takes the thread's last error instead.
    return FormatDownloadMessage(messageId, SystemErrorText(error == 0 ? GetLastError() : error));
}

QString CHttpDownloader::NumberMessage(UINT messageId, DWORD number)
{
    return FormatDownloadMessage(messageId, QString::number(number));
}

void CHttpDownloader::ReportSystemError(UINT messageId, DWORD error)
{
    SystemErrorMessage(messageId, error);
}

void CHttpDownloader::ReportError(UINT messageId, DWORD number)
{
    NumberMessage(messageId, number);
}

DWORD CHttpDownloader::GetRequestFlags()
{
    DWORD flags = kRequestFlags;
    // The secure flag follows the scheme that ParseUrl recorded for the current item.
    if (static_cast<DWORD>(m_nServiceType) == AFX_INET_SERVICE_HTTPS)
        flags |= INTERNET_FLAG_SECURE;
    if (m_bNoAutoRedirect)
        flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    return flags;
}

QString CHttpDownloader::GetExtraHeaders()
{
    if (m_nResumeOffset == 0)
        return {};
    // Example: an offset of 1000 gives "Range: bytes=1000-\r\n".
    return QStringLiteral("Range: bytes=%1-\r\n").arg(m_nResumeOffset);
}

int CHttpDownloader::OnAuthenticationFailed(DWORD&, DWORD)
{
    return 0;
}

void CHttpDownloader::SetStatusText(const QString&) {}

void CHttpDownloader::SetStatusTextFormat(UINT messageId, const QString& text)
{
    SetStatusText(FormatDownloadMessage(messageId, text));
}

void CHttpDownloader::SetStatusTextId(UINT messageId)
{
    const QString text = FormatDownloadMessage(messageId);
    // A message id with an empty text leaves the status as it was.
    if (!text.isEmpty())
        SetStatusText(text);
}

int CHttpDownloader::IsAborted()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return m_bAbort.load();
}

void CHttpDownloader::OnContentLength(uint64_t) {}

void CHttpDownloader::OnProgress(uint64_t, int, uint64_t) {}

int CHttpDownloader::OnData(const void* buffer, DWORD count)
{
    // Data is written only when the item has a local file; without one the bytes are dropped. An
    // abort then returns 0, which makes ReadBody stop.
    if (!m_arrFiles.value(m_nCurrent).isEmpty() && !m_file.Write(buffer, count)) {
        ReportSystemError(2014, static_cast<DWORD>(m_file.LastError()));
        return 0;
    }
    return IsAborted() ? 0 : 1;
}
