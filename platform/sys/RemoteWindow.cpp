/*
 * Speaks a line protocol to a window class socket: each call writes one request line and waits for
 * one line holding a number. Ask picks the timeout, drops the socket on silence and turns the
 * answer into a number.
 */
#include "sys/RemoteWindow.h"

#include "sys/LocalSocket.h"
#include "sys/PeerCredentials.h"
#include "sys/WindowClassServer.h"

namespace {
constexpr int kConnectTimeoutMs = 2000;
}

std::unique_ptr<CRemoteWindow> CRemoteWindow::Find(const QString& className)
{
    std::unique_ptr<CLocalSocket> socket = CLocalSocket::Connect(WindowClassSocketPath(className), kConnectTimeoutMs);
    // A socket at that path that belongs to another user is refused.
    if (socket == nullptr || !IsPeerOfThisUser(socket->Descriptor()))
        return nullptr;
    return std::unique_ptr<CRemoteWindow>(new CRemoteWindow(std::move(socket)));
}

CRemoteWindow::CRemoteWindow(std::unique_ptr<CLocalSocket> socket) : m_socket(std::move(socket)) {}

CRemoteWindow::~CRemoteWindow() = default;

bool CRemoteWindow::Show()
{
    return Ask("show\n").has_value();
}

bool CRemoteWindow::Restore()
{
    return Ask("restore\n").has_value();
}

bool CRemoteWindow::SetForeground()
{
    return Ask("foreground\n").has_value();
}

qintptr CRemoteWindow::SendMessage(const QString& registeredMessage, quintptr wParam, qintptr lParam)
{
    const QByteArray request = "message " + QByteArray::number(static_cast<qulonglong>(wParam)) + ' ' +
                               QByteArray::number(static_cast<qlonglong>(lParam)) + ' ' +
                               registeredMessage.toUtf8().toPercentEncoding() + '\n';
    return Ask(request).value_or(0);
}

std::optional<qintptr> CRemoteWindow::Ask(const QByteArray& request)
{
    if (m_socket == nullptr)
        return std::nullopt;
    const int timeoutMs = m_answered ? kAnswerTimeoutMs : kFirstAnswerTimeoutMs;
    std::optional<QByteArray> line;
    if (m_socket->WriteAll(request, timeoutMs))
        line = m_socket->ReadLine(timeoutMs);
    if (!line) {
        m_socket.reset();
        return std::nullopt;
    }
    bool isNumber = false;
    const qlonglong answer = line->trimmed().toLongLong(&isNumber);
    // A non-numeric answer fails this call but keeps the link, since the whole line was read.
    if (!isNumber)
        return std::nullopt;
    m_answered = true;
    return static_cast<qintptr>(answer);
}
