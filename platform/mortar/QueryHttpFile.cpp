#include "QueryHttpFile.h"

#include <utility>
#include <vector>

namespace {

constexpr DWORD kReadPiece = 16384;

// Closes a WinINet handle when it goes.
class CRequestHandle
{
public:
    explicit CRequestHandle(HINTERNET handle) : m_handle(handle) {}
    ~CRequestHandle()
    {
        if (m_handle != nullptr)
            InternetCloseHandle(m_handle);
    }
    CRequestHandle(const CRequestHandle&) = delete;
    CRequestHandle& operator=(const CRequestHandle&) = delete;
    HINTERNET Get() const { return m_handle; }

private:
    HINTERNET m_handle;
};

const char16_t* Wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

DWORD StatusOf(HINTERNET request)
{
    DWORD status = 0;
    DWORD length = sizeof(status);
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr))
        return 0;
    return status;
}

QString HeadersOf(HINTERNET request)
{
    DWORD length = 0;
    HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &length, nullptr);
    if (length == 0)
        return {};
    std::vector<char16_t> buffer(length / sizeof(char16_t) + 1, u'\0');
    if (!HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr))
        return {};
    return QString::fromUtf16(buffer.data());
}

bool ReadReply(HINTERNET request, QByteArray& data)
{
    char piece[kReadPiece];
    DWORD got = 0;
    while (InternetReadFile(request, piece, sizeof(piece), &got)) {
        if (got == 0)
            return true;
        if (data.size() + qint64(got) > kMaxQueryHttpReplySize)
            return false;
        data.append(piece, got);
    }
    return false;
}

} // namespace

bool queryHTTPFile(HINTERNET connection, const QString& object, const QString& verb, const QString& headers,
                   const QString& referrer, const void* body, DWORD bodyLength, QString* responseHeaders,
                   QByteArray* reply, DWORD flags, DWORD* status)
{
    if (reply != nullptr)
        reply->clear();
    if (status != nullptr)
        *status = 0;
    if (connection == nullptr)
        return false;
    CRequestHandle request(HttpOpenRequestW(connection, Wide(verb), Wide(object), nullptr,
                                            referrer.isEmpty() ? nullptr : Wide(referrer), nullptr, flags, 0));
    if (request.Get() == nullptr)
        return false;
    if (!HttpSendRequestW(request.Get(), Wide(headers), DWORD(headers.size()), const_cast<void*>(body), bodyLength))
        return false;
    if (status != nullptr)
        *status = StatusOf(request.Get());
    if (responseHeaders != nullptr)
        *responseHeaders = HeadersOf(request.Get());
    QByteArray data;
    if (!ReadReply(request.Get(), data))
        return false;
    if (reply != nullptr)
        *reply = std::move(data);
    return true;
}
