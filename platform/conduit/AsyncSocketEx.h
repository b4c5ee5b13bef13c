#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CAsyncSocketExLayer;
class CNameLookup;
class QSocketNotifier;
class QObject;

// A non-blocking IPv4 stream socket whose system notifications arrive as virtual calls on the user-interface thread,
// through socket notifiers of that thread's event loop. Connecting by name resolves the name off that thread, so the
// loop never waits for a name server.
//
// Notifications follow the pattern of event-driven sockets: OnConnect once with the outcome; OnReceive when data
// waits, again only after Receive has been called; OnSend once a send that could not go whole may continue; OnClose
// when the peer ends the link or it breaks; OnAccept when a listening socket has a connection waiting. Error codes
// are errno values, 0 for success.
//
// A notification may delete its own socket through DeleteLater: the deletion waits until the outermost notification
// returns. Send may be called from any thread (the system call is thread-safe; the request for a later OnSend is
// carried to the user-interface thread); everything else belongs to the user-interface thread.
class CAsyncSocketEx
{
public:
    CAsyncSocketEx();
    virtual ~CAsyncSocketEx();

    CAsyncSocketEx(const CAsyncSocketEx&) = delete;
    CAsyncSocketEx& operator=(const CAsyncSocketEx&) = delete;

    // Makes the system socket, bound to `port` (0: any) on `address` (empty: any). Only IPv4 stream sockets exist.
    bool Create(unsigned port = 0, const QString& address = QString());
    // Remembers a local address for the next Create.
    bool Bind(unsigned port, const QString& address);
    // Starts connecting; the outcome comes as OnConnect, also when connecting fails at once (answer 0, errno set),
    // else the answer is 1.
    virtual int Connect(const QString& host, unsigned port);
    bool Listen(int backlog);
    // Takes the waiting connection of a listening socket into `connected`, which must not have a system socket yet.
    bool Accept(CAsyncSocketEx& connected);

    // The bytes taken (possibly fewer than asked), or -1 with errno set (EAGAIN: nothing could go now).
    virtual int Send(const void* data, int length, int flags = 0);
    // The bytes read, 0 when the peer ended the link, or -1 with errno set.
    virtual int Receive(void* buffer, int size, int flags = 0);
    // Closes the system socket and stops every notification.
    virtual void Close();
    bool ShutDown(int how);

    intptr_t GetSocketHandle() const { return m_fd; }
    // The local port of a created socket, 0 without one.
    unsigned LocalPort() const;

    // Deletes this socket now, or when its outermost notification returns.
    void DeleteLater();

    // Takes `layer` under the layers added before; the socket owns it. Add layers before connecting.
    void AddLayer(CAsyncSocketExLayer* layer);

protected:
    virtual void OnReceive(int errorCode);
    virtual void OnSend(int errorCode);
    virtual void OnConnect(int errorCode);
    virtual void OnAccept(int errorCode);
    virtual void OnClose(int errorCode);
    // A message of one of the layers; answers the layer.
    virtual int OnLayerCallback(CAsyncSocketExLayer* layer, int type, int code, intptr_t parameter);

    // Runs `notice` as a notification on the user-interface thread's next turn, unless the socket is closed or gone
    // by then. Any thread may post.
    void Post(std::function<void()> notice);

    // Runs `notice` as a notification: a DeleteLater inside it takes effect when the outermost one returns.
    void Notify(const std::function<void()>& notice);

    // True while a notification of this socket runs on the stack.
    bool InNotification() const { return m_depth > 0; }

private:
    friend class CAsyncSocketExLayer;

    // The system socket itself, under every layer.
    int RawConnect(const QString& host, unsigned port);
    int RawSend(const void* data, int length, int flags);
    int RawReceive(void* buffer, int size, int flags);
    // A system notification, to the lowest layer or, without layers, to this socket.
    void Deliver(int notice, int errorCode);
    void DeliverToSelf(int notice, int errorCode);

    enum class State
    {
        None,
        Resolving,
        Connecting,
        Connected,
        Listening
    };

    void AttachNotifiers();
    void CancelPosted();
    // 0 when connecting has started, else the errno value.
    int ConnectToAddress(quint32 ipv4, unsigned port);
    void OnReadable();
    void OnWritable();
    void RequestWriteNotice();

    int m_fd = -1;
    State m_state = State::None;
    quint32 m_bindAddress = 0;
    unsigned m_bindPort = 0;
    std::unique_ptr<CNameLookup> m_lookup; // the name being resolved for Connect
    std::unique_ptr<QObject> m_context;    // owns the notifiers
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // posted notices run only while it is the same
    std::vector<std::unique_ptr<CAsyncSocketExLayer>> m_layers;   // nearest to the owner first
    int m_depth = 0;
    bool m_deletePending = false;
};
