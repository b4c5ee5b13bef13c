/*
 * Moves calls and notifications through the layer stack that CAsyncSocketEx builds in AddLayer.
 * The *Next helpers go to the layer below or, at the bottom, to the socket's Raw* system calls.
 * TriggerEvent goes to the layer above or, at the top, to the socket's own virtuals. Layer
 * messages and posted work are handed to the socket.
 */
#include "AsyncSocketExLayer.h"

#include "AsyncSocketEx.h"

int CAsyncSocketExLayer::ConnectNext(const QString& host, unsigned port)
{
    return m_below != nullptr ? m_below->Connect(host, port) : m_socket->RawConnect(host, port);
}

int CAsyncSocketExLayer::SendNext(const void* data, int length)
{
    return m_below != nullptr ? m_below->Send(data, length) : m_socket->RawSend(data, length, 0);
}

int CAsyncSocketExLayer::ReceiveNext(void* buffer, int size)
{
    return m_below != nullptr ? m_below->Receive(buffer, size) : m_socket->RawReceive(buffer, size, 0);
}

void CAsyncSocketExLayer::TriggerEvent(Notice notice, int errorCode)
{
    if (m_above == nullptr) {
        // The cast works because Notice and the socket's notice kinds share one order.
        m_socket->DeliverToSelf(static_cast<int>(notice), errorCode);
        return;
    }
    switch (notice) {
    case Notice::Connect:
        m_above->OnConnect(errorCode);
        break;
    case Notice::Receive:
        m_above->OnReceive(errorCode);
        break;
    case Notice::Send:
        m_above->OnSend(errorCode);
        break;
    case Notice::Close:
        m_above->OnClose(errorCode);
        break;
    }
}

int CAsyncSocketExLayer::DoLayerCallback(int type, int code, intptr_t parameter)
{
    return m_socket->OnLayerCallback(this, type, code, parameter);
}

void CAsyncSocketExLayer::PostToSocket(std::function<void()> work)
{
    m_socket->Post(std::move(work));
}
