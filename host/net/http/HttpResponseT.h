#pragma once

#include "HttpClientMapT.h"

#include "inet/WinInet.h"

// What the client hands back when a request is complete: it owns the request's three handles and closes them, the
// request first, when it goes. Its caller may ask the request handle about the answer; the object itself reads
// nothing of it.
namespace Plexa {

class CHttpResponseT
{
public:
    CHttpResponseT(HINTERNET hInternet, HINTERNET hConnection, HINTERNET hRequest);
    virtual ~CHttpResponseT();

    CHttpResponseT(const CHttpResponseT&) = delete;
    CHttpResponseT& operator=(const CHttpResponseT&) = delete;

    HINTERNET RequestHandle() const { return m_hRequest; }

private:
    CHttpClientMapT m_headers;
    HINTERNET m_hInternet;
    HINTERNET m_hConnection;
    HINTERNET m_hRequest;
};

} // namespace Plexa
