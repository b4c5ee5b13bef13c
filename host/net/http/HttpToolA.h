#pragma once

#include "inet/WinInet.h"

// The narrow WinINet calls of the HTTP client family. Failures are thrown as httpclientexceptionA, which the wide
// tools turn into httpclientexceptionW before they reach a caller.
namespace Plexa {

class CHttpToolA
{
public:
    static HINTERNET OpenRequest(HINTERNET hConnection, const char* verb, const char* szObjectName, DWORD flags,
                                 const char* referrer);
    // Adds the line name, ": ", value (empty when null), CR LF.
    static void AddHeader(HINTERNET hRequest, const char* szName, const char* value);
};

} // namespace Plexa
