#pragma once

#include "inet/WinInet.h"

#include <QByteArray>

// What queryFileData and queryHTTPFile share of a WinINet request.

// Closes a WinINet handle when it goes.
class CInetHandle
{
public:
    explicit CInetHandle(HINTERNET handle) : m_handle(handle) {}
    ~CInetHandle()
    {
        if (m_handle != nullptr)
            InternetCloseHandle(m_handle);
    }
    CInetHandle(const CInetHandle&) = delete;
    CInetHandle& operator=(const CInetHandle&) = delete;
    HINTERNET Get() const { return m_handle; }

private:
    HINTERNET m_handle;
};

// The reply's HTTP status, 0 when there is none.
DWORD InetStatusOf(HINTERNET request);

// Appends the reply's body to `data`; false when reading fails or the body would pass `maxSize` bytes.
bool InetReadBody(HINTERNET request, QByteArray& data, qint64 maxSize);
