/*
 * Builds a response from the three handles; on destruction it closes the request, then the
 * connection, then the internet handle.
 */
#include "HttpResponseT.h"

#include "HttpToolW.h"

namespace Plexa {

CHttpResponseT::CHttpResponseT(HINTERNET hInternet, HINTERNET hConnection, HINTERNET hRequest)
    : m_hInternet(hInternet), m_hConnection(hConnection), m_hRequest(hRequest)
{
}

CHttpResponseT::~CHttpResponseT()
{
    CHttpToolW::CloseHandle(m_hRequest);
    CHttpToolW::CloseHandle(m_hConnection);
    CHttpToolW::CloseHandle(m_hInternet);
}

} // namespace Plexa
