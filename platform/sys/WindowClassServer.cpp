#include "sys/WindowClassServer.h"

#include "sys/PeerCredentials.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <optional>

#include <unistd.h>

namespace {

QString RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

bool SomeoneAnswers(const QString& path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    return probe.waitForConnected(1000);
}

std::optional<WindowRequest> ParseRequest(const QByteArray& line)
{
    const QList<QByteArray> words = line.trimmed().split(' ');
    WindowRequest request;
    if (words[0] == "show")
        request.kind = WindowRequest::EKind::Show;
    else if (words[0] == "restore")
        request.kind = WindowRequest::EKind::Restore;
    else if (words[0] == "foreground")
        request.kind = WindowRequest::EKind::SetForeground;
    else if (words[0] == "message" && words.size() == 4) {
        request.kind = WindowRequest::EKind::Message;
        request.wParam = static_cast<quintptr>(words[1].toULongLong());
        request.lParam = static_cast<qintptr>(words[2].toLongLong());
        request.message = QString::fromUtf8(QByteArray::fromPercentEncoding(words[3]));
    } else
        return std::nullopt;
    return request;
}

} // namespace

QString WindowClassSocketPath(const QString& className)
{
    return RuntimeFolder() + QLatin1Char('/') + className + QLatin1Char('.') + QString::number(geteuid());
}

CWindowClassServer::CWindowClassServer(Handler handler) : m_handler(std::move(handler)) {}

CWindowClassServer::~CWindowClassServer() = default;

bool CWindowClassServer::Register(const QString& className)
{
    const QString path = WindowClassSocketPath(className);
    if (SomeoneAnswers(path))
        return false;
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path))
        return false;
    m_server = std::move(server);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] { Accept(); });
    return true;
}

void CWindowClassServer::Accept()
{
    while (QLocalSocket* connection = m_server->nextPendingConnection()) {
        if (!IsPeerOfThisUser(connection->socketDescriptor())) {
            connection->deleteLater();
            continue;
        }
        QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        QObject::connect(connection, &QLocalSocket::readyRead, connection, [this, connection] { Serve(connection); });
        Serve(connection);
    }
}

void CWindowClassServer::Serve(QLocalSocket* connection)
{
    while (connection->canReadLine()) {
        const std::optional<WindowRequest> request = ParseRequest(connection->readLine());
        if (!request) {
            connection->abort();
            return;
        }
        const qintptr answer = m_handler(*request);
        connection->write(QByteArray::number(static_cast<qlonglong>(answer)) + '\n');
        connection->flush();
    }
}
