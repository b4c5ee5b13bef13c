#pragma once

#include "AsyncSocketExLayer.h"
#include "ProxyAnswer.h"

#include <QByteArray>

#include <memory>

class CNameLookup;

// Opens a tunnel to the connect target through a proxy: SOCKS 4 (the target's name resolved here, off the
// user-interface thread), SOCKS 4A, SOCKS 5 (no authentication, or user name and password) and HTTP 1.1 CONNECT
// (Basic authentication). The connect notification going up means the tunnel is open; any failure fails the connect
// with an errno value (EACCES for the authentication failures, ECONNREFUSED when the proxy refuses the target,
// EPROTO for an answer it does not understand). Authentication failures are first told as layer messages
// (kLayerSpecific with kAuthRequired, kAuthTypeUnknown or kAuthFailed). The user name and password never leave the
// layer except towards the proxy.
class CAsyncProxySocketLayer : public CAsyncSocketExLayer
{
public:
    enum ProxyType
    {
        PROXYTYPE_SOCKS4 = 1,
        PROXYTYPE_SOCKS4A = 2,
        PROXYTYPE_SOCKS5 = 3,
        PROXYTYPE_HTTP11 = 4
    };

    static constexpr int kAuthRequired = 304;    // the proxy wants authentication and none was given
    static constexpr int kAuthTypeUnknown = 320; // the proxy offers no authentication method of ours
    static constexpr int kAuthFailed = 336;      // the proxy refused the user name and password

    CAsyncProxySocketLayer();
    ~CAsyncProxySocketLayer() override;

    void SetProxy(int type, const QByteArray& host, unsigned port);
    void SetProxy(int type, const QByteArray& host, unsigned port, const QByteArray& user, const QByteArray& password);

protected:
    int Connect(const QString& host, unsigned port) override;
    int Send(const void* data, int length) override;
    int Receive(void* buffer, int size) override;
    void OnConnect(int errorCode) override;
    void OnReceive(int errorCode) override;
    void OnSend(int errorCode) override;
    void OnClose(int errorCode) override;

private:
    enum class State
    {
        Idle,
        Connecting,
        Resolving,
        Greeting,       // SOCKS 5: waiting for the chosen method
        Authenticating, // SOCKS 5: waiting for the answer on the user name and password
        Requesting,     // waiting for the answer on the target
        Open,
        Failed
    };

    void StartNegotiation();
    void SendSocks4Request(quint32 targetAddress);
    void SendSocks5Request();
    void SendToProxy(const QByteArray& bytes);
    void ProcessAnswer();
    void Act(ProxyStage stage, const ProxyAnswer& answer);
    void ChooseSocks5Method(int method);
    void ActOnHttpStatus(const ProxyAnswer& answer);
    void Open();
    void Fail(int layerCode, int error);

    int m_type = 0;
    QByteArray m_proxyHost;
    unsigned m_proxyPort = 0;
    QByteArray m_user;
    QByteArray m_password;
    bool m_authenticate = false;
    QByteArray m_targetHost;
    unsigned m_targetPort = 0;
    State m_state = State::Idle;
    QByteArray m_answer;   // read from the proxy, not yet understood
    QByteArray m_toProxy;  // the negotiation's bytes the network did not take yet
    QByteArray m_leftover; // bytes of the target that came with the proxy's last answer
    std::unique_ptr<CNameLookup> m_lookup;
};
