// A request as a peer may send it to the embedded server: any bytes parse without harm, what parses has a request
// line that the bytes held, and the parts it yields come from the bytes.
#include "FuzzFail.h"
#include "HttpRequest.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray received(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CHttpRequest request;
    if (!CHttpRequest::Parse(received, request))
        return 0;
    if (!received.startsWith(request.method + ' ' + request.path))
        Fail(QStringLiteral("the request line is not the bytes' first line"));
    for (const auto& [name, value] : request.headers)
        if (name.contains("\r\n") || value.contains("\r\n"))
            Fail(QStringLiteral("a header spans two lines"));
    for (const auto& [name, value] : request.params)
        if (name.contains('&') || value.contains('&') || name.contains('='))
            Fail(QStringLiteral("a parameter holds its separator"));
    return 0;
}
