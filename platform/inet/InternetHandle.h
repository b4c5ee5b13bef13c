#pragma once

#include "inet/WinInet.h"

#include <atomic>
#include <memory>
#include <string>

class CCertificateContext;

// What an Internet, connection or request handle knows: the handle it was opened from, the settings it inherits
// (agent, proxy, time-outs, credentials, client certificate, status callback) and whether it has been closed. A handle
// closed, or one whose parent was closed, ends whatever call is running on it.
class CInternetHandle
{
public:
    enum class Kind
    {
        Internet,
        Connection,
        Request
    };

    struct Settings
    {
        std::string agent;
        DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
        std::string proxy;
        std::string server;
        INTERNET_PORT port = 0;
        std::string userName;
        std::string password;
        std::string proxyUserName;
        std::string proxyPassword;
        DWORD connectTimeoutMs = 30000;
        DWORD sendTimeoutMs = 30000;
        DWORD receiveTimeoutMs = 30000;
        std::shared_ptr<const CCertificateContext> clientCertificate;
        INTERNET_STATUS_CALLBACK callback = nullptr;
    };

    CInternetHandle(Kind kind, std::shared_ptr<CInternetHandle> parent, Settings settings, DWORD_PTR context);
    virtual ~CInternetHandle();

    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;

    Kind HandleKind() const { return m_kind; }
    DWORD_PTR Context() const { return m_context; }
    // Read and changed only by the thread that uses the handle, before its transfer starts.
    Settings& HandleSettings() { return m_settings; }
    const Settings& HandleSettingsConst() const { return m_settings; }

    bool IsClosed() const;
    // Marks the handle closed and wakes a call blocked on it.
    virtual void Close();

private:
    Kind m_kind;
    std::shared_ptr<CInternetHandle> m_parent;
    Settings m_settings;
    DWORD_PTR m_context;
    std::atomic<bool> m_closed{false};
};
