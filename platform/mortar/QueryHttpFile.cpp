/*
 * Sends a request on an open WinINet connection and reads back the status, the raw header lines
 * and the body, without judging the status.
 */
#include "QueryHttpFile.h"

#include "InetRequest.h"

#include <utility>
#include <vector>

namespace {

const char16_t* Wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString HeadersOf(HINTERNET request)
{
    DWORD length = 0;
    // This first call, with no buffer, only reports the size needed in bytes. The buffer gets one
    // extra unit so the text is NUL-terminated.
    HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &length, nullptr);
    if (length == 0)
        return {};
    std::vector<char16_t> buffer(length / sizeof(char16_t) + 1, u'\0');
    if (!HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr))
        return {};
    return QString::fromUtf16(buffer.data());
}

} // namespace

bool queryHTTPFile(HINTERNET connection, const QString& object, const QString& verb, const QString& headers,
                   const QString& referrer, const void* body, DWORD bodyLength, QString* responseHeaders,
                   QByteArray* reply, DWORD flags, DWORD* status)
{
    if (reply != nullptr)
        reply->clear();
    // Reset first, so a failure before the request goes out leaves status 0 and an empty reply.
    if (status != nullptr)
        *status = 0;
    if (connection == nullptr)
        return false;
    CInetHandle request(HttpOpenRequestW(connection, Wide(verb), Wide(object), nullptr,
                                         referrer.isEmpty() ? nullptr : Wide(referrer), nullptr, flags, 0));
    if (request.Get() == nullptr)
        return false;
    if (!HttpSendRequestW(request.Get(), Wide(headers), DWORD(headers.size()), const_cast<void*>(body), bodyLength))
        return false;
    if (status != nullptr)
        *status = InetStatusOf(request.Get());
    if (responseHeaders != nullptr)
        *responseHeaders = HeadersOf(request.Get());
    // The body is read into a local buffer, so `reply` changes only after the whole body has
    // arrived.
    QByteArray data;
    if (!InetReadBody(request.Get(), data, kMaxQueryHttpReplySize))
        return false;
    if (reply != nullptr)
        *reply = std::move(data);
    return true;
}
