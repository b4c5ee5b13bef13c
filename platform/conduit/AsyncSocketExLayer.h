#pragma once

#include <QString>

#include <functional>

class CAsyncSocketEx;

// One layer between a CAsyncSocketEx and the network. Layers stack in the order they are added: the first one added
// is nearest to the socket's owner, the last one nearest to the network, so an SSL layer added before a proxy layer
// runs its exchange through the proxy's tunnel.
//
// Calls from above (Connect, Send, Receive) come from the socket or the layer over this one; notifications from
// below (OnConnect, OnReceive, OnSend, OnClose) come from the layer under this one or the socket's system
// notifications. A layer passes both on, changed or unchanged, with the *Next and TriggerEvent helpers.
class CAsyncSocketExLayer
{
public:
    CAsyncSocketExLayer() = default;
    virtual ~CAsyncSocketExLayer() = default;

    CAsyncSocketExLayer(const CAsyncSocketExLayer&) = delete;
    CAsyncSocketExLayer& operator=(const CAsyncSocketExLayer&) = delete;

    // Layer messages to the socket's owner (CAsyncSocketEx::OnLayerCallback).
    static constexpr int kLayerSpecific = 1;

protected:
    friend class CAsyncSocketEx;

    virtual int Connect(const QString& host, unsigned port) { return ConnectNext(host, port); }
    virtual int Send(const void* data, int length) { return SendNext(data, length); }
    virtual int Receive(void* buffer, int size) { return ReceiveNext(buffer, size); }

    virtual void OnConnect(int errorCode) { TriggerEvent(Notice::Connect, errorCode); }
    virtual void OnReceive(int errorCode) { TriggerEvent(Notice::Receive, errorCode); }
    virtual void OnSend(int errorCode) { TriggerEvent(Notice::Send, errorCode); }
    virtual void OnClose(int errorCode) { TriggerEvent(Notice::Close, errorCode); }

    enum class Notice // the order of the socket's own notice kinds
    {
        Connect,
        Receive,
        Send,
        Close
    };

    int ConnectNext(const QString& host, unsigned port);
    int SendNext(const void* data, int length);
    int ReceiveNext(void* buffer, int size);
    // Hands a notification to the layer above, or to the socket itself.
    void TriggerEvent(Notice notice, int errorCode);
    int DoLayerCallback(int type, int code, intptr_t parameter);
    // Runs `work` as a notification of the socket on the user-interface thread's next turn, unless the socket is
    // closed or gone by then.
    void PostToSocket(std::function<void()> work);

    CAsyncSocketEx* Socket() const { return m_socket; }

private:
    CAsyncSocketEx* m_socket = nullptr;
    CAsyncSocketExLayer* m_above = nullptr;
    CAsyncSocketExLayer* m_below = nullptr;
};
