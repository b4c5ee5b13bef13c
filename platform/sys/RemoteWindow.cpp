#include "sys/RemoteWindow.h"

#include "sys/PeerCredentials.h"
#include "sys/WindowClassServer.h"

#include <QLocalSocket>

namespace {
constexpr int kConnectTimeoutMs = 2000;
}

std::unique_ptr<CRemoteWindow> CRemoteWindow::Find(const QString& className)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(WindowClassSocketPath(className));
    if (!socket->waitForConnected(kConnectTimeoutMs) || !IsPeerOfThisUser(socket->socketDescriptor()))
        return nullptr;
    return std::unique_ptr<CRemoteWindow>(new CRemoteWindow(std::move(socket)));
}

CRemoteWindow::CRemoteWindow(std::unique_ptr<QLocalSocket> socket) : m_socket(std::move(socket)) {}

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
    if (m_socket->state() != QLocalSocket::ConnectedState)
        return std::nullopt;
    m_socket->write(request);
    while (m_socket->bytesToWrite() > 0)
        if (!m_socket->waitForBytesWritten(kAnswerTimeoutMs))
            return std::nullopt;
    while (!m_socket->canReadLine())
        if (!m_socket->waitForReadyRead(kAnswerTimeoutMs))
            return std::nullopt;
    bool isNumber = false;
    const qlonglong answer = m_socket->readLine().trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return static_cast<qintptr>(answer);
}
