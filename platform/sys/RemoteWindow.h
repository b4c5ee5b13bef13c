#pragma once

#include <QString>

#include <memory>
#include <optional>

class CLocalSocket;

// The window that another process of this user registered under a class name (`CWindowClassServer`), found by that
// name. Each call waits until that process has answered. A window that takes the connection but does not answer the
// first request within kFirstAnswerTimeoutMs hangs (its process stopped, its thread stuck); once it has answered, it
// gets kAnswerTimeoutMs for each request. A request not answered in time ends the link, as a late answer would be
// taken for the next request's: every later call fails at once.
class CRemoteWindow
{
public:
    // Null when no process of this user answers under `className`.
    static std::unique_ptr<CRemoteWindow> Find(const QString& className);
    ~CRemoteWindow();

    CRemoteWindow(const CRemoteWindow&) = delete;
    CRemoteWindow& operator=(const CRemoteWindow&) = delete;

    bool Show();
    bool Restore();
    bool SetForeground();
    // The answer of the window's handler, or 0 when it did not answer.
    qintptr SendMessage(const QString& registeredMessage, quintptr wParam, qintptr lParam);

    static constexpr int kFirstAnswerTimeoutMs = 2000;
    static constexpr int kAnswerTimeoutMs = 10000;

private:
    explicit CRemoteWindow(std::unique_ptr<CLocalSocket> socket);
    std::optional<qintptr> Ask(const QByteArray& request);

    std::unique_ptr<CLocalSocket> m_socket; // null once a request went unanswered
    bool m_answered = false;
};
