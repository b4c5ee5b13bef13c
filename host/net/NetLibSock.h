#pragma once

#include "AsyncSocketEx.h"

#include "zaq/zaqNet.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <string>

class CAsyncSslSocketLayer;
class CNetLib;

// The socket of one connection of the connection service: turns the socket's notifications into zaqNetEvents for
// the connection's owner and keeps a send queue for what the system does not take at once, so bytes leave in the
// order they were given.
//
// Threads: Send may be called from any thread; the send path (queue and system send) holds the socket's own lock.
// Everything else, and every event, runs on the user-interface thread: a worker's send failure is carried there
// before the owner hears of it. No event is raised while the lock is held, so an event function may send.
class CNetLibSock : public CAsyncSocketEx
{
public:
    CNetLibSock(const std::u16string& id, CNetLib* netLib, uintptr_t userData, zaqNetEventProc eventProc);
    ~CNetLibSock() override;

    // Takes all `length` bytes, queueing what the system does not take now; -1 (errno set) only for a real error,
    // which leaves the socket for the caller to close. A queue that fails later, while flushing on a send notice,
    // closes the socket and raises "closed" with the error.
    int Send(const void* data, int length, int flags = 0) override;
    void Close() override;

    // Closes the socket and raises "closed" with `error` once, on the user-interface thread (carried there from a
    // worker).
    void ReportClosed(int error);
    // Closes the socket, stops every event of it for good and deletes it once no notification of it runs.
    void Retire();

    // Raises one event (nothing without an event function).
    void RaiseEvent(int code, intptr_t argument);

    // Adds the SSL layer, which reads extra trusted certificates from `certStorage`; before any other layer.
    void AddSslLayer(const QString& certStorage);
    CAsyncSslSocketLayer* SslLayer() const { return m_sslLayer; }

    const std::u16string& Id() const { return m_id; }
    bool OnUserInterfaceThread() const;

    static constexpr int kReadBufferSize = 131072;
    static constexpr int kFlushPiece = 4096;

protected:
    void OnAccept(int errorCode) override;
    void OnClose(int errorCode) override;
    void OnConnect(int errorCode) override;
    void OnReceive(int errorCode) override;
    void OnSend(int errorCode) override;
    // SSL notices become event 8; a certificate question is answered through the connection service (answers 1);
    // the proxy's authentication problems are logged and shown to the user.
    int OnLayerCallback(CAsyncSocketExLayer* layer, int type, int code, intptr_t parameter) override;

private:
    // Sends what the queue holds; answers 0, or the errno value of a real error. The lock must be held.
    int FlushLocked();
    void LogCompleted();
    void RaiseLayerNotice(uint32_t success, int32_t code);
    static void ReportProxyProblem(const QString& developerLine, const QString& userText);

    zaqNetEventProc m_eventProc;
    CNetLib* m_netLib;
    CAsyncSslSocketLayer* m_sslLayer = nullptr; // owned by the socket's layer stack
    uintptr_t m_userData;
    QByteArray m_queue;
    int m_queueSent = 0;
    qint64 m_queueStarted = 0;
    std::u16string m_id;

    std::recursive_mutex m_sendLock;
    bool m_closeReported = false;
};
