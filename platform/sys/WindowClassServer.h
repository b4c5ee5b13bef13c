#pragma once

#include <QString>

#include <functional>
#include <list>
#include <memory>

class CLocalSocket;
class QSocketNotifier;

// What another process of this user asks of the window registered under a class name.
struct WindowRequest
{
    enum class EKind
    {
        Show,          // show the window
        Restore,       // restore it from minimised or maximised
        SetForeground, // bring it to the foreground
        Message,       // deliver a registered message
    };

    EKind kind = EKind::Show;
    QString message; // Message: the registered message's name
    quintptr wParam = 0;
    qintptr lParam = 0;
};

// The local socket through which the window of `className` is reached, named after the class and the user id, in a
// folder private to the user that depends on the user alone (the system's runtime folder for the user, else one in
// /tmp), so every process of the user finds it whatever its environment. Empty when there is no such folder.
QString WindowClassSocketPath(const QString& className);

// Makes a window findable by its class name from other processes of the same user, the stand-in for a top-level
// window of a registered class that another process finds and sends messages to. Requests arrive on the event loop
// of the thread that registered the class; each is answered when the handler returns, so the sender waits for it.
// Connections from processes of other users are refused.
class CWindowClassServer
{
public:
    using Handler = std::function<qintptr(const WindowRequest&)>;

    explicit CWindowClassServer(Handler handler);
    ~CWindowClassServer();

    CWindowClassServer(const CWindowClassServer&) = delete;
    CWindowClassServer& operator=(const CWindowClassServer&) = delete;

    // Starts answering under `className`. A socket left behind by an ended process is replaced; false when a live
    // process answers under that name already or the socket cannot be made.
    bool Register(const QString& className);

private:
    struct Connection;

    void Accept();
    void Serve(Connection& connection);
    void AnswerWholeRequests(Connection& connection);
    void SendPending(Connection& connection);
    void Drop(Connection& connection);

    Handler m_handler;
    std::unique_ptr<CLocalSocket> m_listener;
    std::unique_ptr<QSocketNotifier> m_acceptNotifier;
    std::list<std::unique_ptr<Connection>> m_connections;
};
