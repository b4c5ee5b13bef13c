#include "QueryFileData.h"

#include <QUrl>

namespace {

constexpr DWORD kStatusOk = 200;
constexpr DWORD kReadPiece = 16384;

// Closes a WinINet handle when it goes.
class CHandle
{
public:
    explicit CHandle(HINTERNET handle) : m_handle(handle) {}
    ~CHandle()
    {
        if (m_handle != nullptr)
            InternetCloseHandle(m_handle);
    }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    HINTERNET Get() const { return m_handle; }

private:
    HINTERNET m_handle;
};

DWORD StatusOf(HINTERNET request)
{
    DWORD status = 0;
    DWORD length = sizeof(status);
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr))
        return 0;
    return status;
}

bool ReadBody(HINTERNET request, QByteArray& data)
{
    char piece[kReadPiece];
    DWORD got = 0;
    while (InternetReadFile(request, piece, sizeof(piece), &got)) {
        if (got == 0)
            return true;
        if (data.size() + qint64(got) > kMaxQueryFileDataSize)
            return false;
        data.append(piece, got);
    }
    return false;
}

} // namespace

bool queryFileData(HINTERNET internet, const QString& url, QByteArray& data, const QString& verb,
                   const QString& headers)
{
    data.clear();
    const QUrl address(url, QUrl::StrictMode);
    const bool secure = address.scheme() == u"https";
    if (internet == nullptr || !address.isValid() || (!secure && address.scheme() != u"http") ||
        address.host().isEmpty())
        return false;
    const INTERNET_PORT port = INTERNET_PORT(address.port(secure ? 443 : 80));
    const QString host = address.host();
    CHandle connection(InternetConnectW(internet, reinterpret_cast<const char16_t*>(host.utf16()), port, nullptr,
                                        nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (connection.Get() == nullptr)
        return false;
    QString object =
        QString::fromLatin1(address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment));
    if (!object.startsWith(u'/'))
        object.prepend(u'/');
    CHandle request(HttpOpenRequestW(connection.Get(), reinterpret_cast<const char16_t*>(verb.utf16()),
                                     reinterpret_cast<const char16_t*>(object.utf16()), nullptr, nullptr, nullptr,
                                     secure ? INTERNET_FLAG_SECURE : 0, 0));
    if (request.Get() == nullptr)
        return false;
    if (!HttpSendRequestW(request.Get(), reinterpret_cast<const char16_t*>(headers.utf16()), DWORD(headers.size()),
                          nullptr, 0))
        return false;
    if (StatusOf(request.Get()) != kStatusOk || !ReadBody(request.Get(), data)) {
        data.clear();
        return false;
    }
    return true;
}
