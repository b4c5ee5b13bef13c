/*
 * Makes narrow-string WinINet calls. Each checks its handle and name arguments with a usage error
 * first, then calls the ANSI API. When that call fails, it throws httpclientexceptionA with a
 * fixed code and the thread's last error.
 */
#include "HttpToolA.h"

#include "HttpClientException.h"

#include <limits>
#include <string>

namespace Plexa {

namespace {

// Reads the last error before the message is built, so the error belongs to the failed WinINet
// call.
[[noreturn]] void ThrowPlatformA(int32_t code)
{
    const DWORD lastError = GetLastError();
    throw httpclientexceptionA(HttpErrorMessageA(code), code, lastError);
}

} // namespace

HINTERNET CHttpToolA::OpenRequest(HINTERNET hConnection, const char* verb, const char* szObjectName, DWORD flags,
                                  const char* referrer)
{
    if (hConnection == nullptr)
        ThrowUsageA("CHttpToolA::OpenRequest: hConnection can not be NULL.");
    if (szObjectName == nullptr)
        ThrowUsageA("CHttpToolA::OpenRequest: szObjectName can not be NULL.");
    if (*szObjectName == 0)
        ThrowUsageA("CHttpToolA::OpenRequest: szObjectName can not be an empty string.");
    // The accept-types list must end with a null entry; its only entry offers every media type.
    const char* acceptTypes[] = {"*/*", nullptr};
    HINTERNET request = HttpOpenRequestA(hConnection, verb, szObjectName, "HTTP/1.1", referrer, acceptTypes, flags, 0);
    if (request == nullptr)
        ThrowPlatformA(404);
    return request;
}

void CHttpToolA::AddHeader(HINTERNET hRequest, const char* szName, const char* value)
{
    if (hRequest == nullptr)
        ThrowUsageA("CHttpToolA::AddHeader: hRequest can not be NULL.");
    if (szName == nullptr)
        ThrowUsageA("CHttpToolA::AddHeader: szName can not be NULL.");
    const std::string line = std::string(szName) + ": " + (value != nullptr ? value : "") + "\r\n";
    // The line's length goes to the API as a DWORD, so a longer line fails with code 112 and last
    // error 0.
    if (line.size() > std::numeric_limits<DWORD>::max())
        throw httpclientexceptionA(HttpErrorMessageA(112), 112, 0);
    if (!HttpAddRequestHeadersA(hRequest, line.c_str(), static_cast<DWORD>(line.size()), HTTP_ADDREQ_FLAG_ADD))
        ThrowPlatformA(405);
}

} // namespace Plexa
