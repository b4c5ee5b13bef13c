/*
 * Fetches one URL with WinINet. It parses and checks the URL, connects to its host and port, and
 * opens and sends the request, then accepts only status 200 with a body within the size limit.
 */
#include "QueryFileData.h"

#include "InetRequest.h"

#include <QUrl>

namespace {

constexpr DWORD kStatusOk = 200;

} // namespace

bool queryFileData(HINTERNET internet, const QString& url, QByteArray& data, const QString& verb,
                   const QString& headers)
{
    // Cleared here, and again after a bad status or read, so `data` is empty on every false
    // answer.
    data.clear();
    const QUrl address(url, QUrl::StrictMode);
    const bool secure = address.scheme() == u"https";
    if (internet == nullptr || !address.isValid() || (!secure && address.scheme() != u"http") ||
        address.host().isEmpty())
        return false;
    // A port written in the URL wins; otherwise 443 is used for https and 80 for http.
    const INTERNET_PORT port = INTERNET_PORT(address.port(secure ? 443 : 80));
    const QString host = address.host();
    CInetHandle connection(InternetConnectW(internet, reinterpret_cast<const char16_t*>(host.utf16()), port, nullptr,
                                            nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (connection.Get() == nullptr)
        return false;
    QString object =
        QString::fromLatin1(address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment));
    // Removing scheme, authority and fragment leaves the path and query. A URL with no path gives
    // an empty string, which is sent as "/".
    if (!object.startsWith(u'/'))
        object.prepend(u'/');
    // Declared after the connection, the request handle is closed before the connection handle.
    CInetHandle request(HttpOpenRequestW(connection.Get(), reinterpret_cast<const char16_t*>(verb.utf16()),
                                         reinterpret_cast<const char16_t*>(object.utf16()), nullptr, nullptr, nullptr,
                                         secure ? INTERNET_FLAG_SECURE : 0, 0));
    if (request.Get() == nullptr)
        return false;
    if (!HttpSendRequestW(request.Get(), reinterpret_cast<const char16_t*>(headers.utf16()), DWORD(headers.size()),
                          nullptr, 0))
        return false;
    if (InetStatusOf(request.Get()) != kStatusOk || !InetReadBody(request.Get(), data, kMaxQueryFileDataSize)) {
        data.clear();
        return false;
    }
    return true;
}
