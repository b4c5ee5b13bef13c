#include "sys/WindowClassServer.h"

#include "sys/LocalSocket.h"
#include "sys/PeerCredentials.h"

#include <QFile>
#include <QSocketNotifier>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

// One process's link to the window: its requests not yet whole and the answers the socket did not take yet.
struct CWindowClassServer::Connection
{
    std::unique_ptr<CLocalSocket> socket;
    std::unique_ptr<QObject> context; // owns the notifiers
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
    QByteArray requests;
    QByteArray answers;
    bool serving = false; // its requests are being answered
    bool closing = false; // dropped: nothing more is read or sent
};

namespace {

// A request is a short line; a process that sends more without ending it is not speaking to a window.
constexpr qsizetype kMaxRequestBytes = 64 * 1024;

bool IsPrivateFolderOfThisUser(const QByteArray& path)
{
    struct stat status
    {
    };
    return lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & 077) == 0;
}

// The folder is found from the user id alone, never from the environment: copies of one user started with different
// runtime folders (or on different displays) must find each other's windows, as they share one section of running
// copies. The session's runtime folder where the system keeps one for the user, else a folder of the user's own in
// /tmp; empty when neither is usable.
QString UserSocketFolder()
{
    const QByteArray user = QByteArray::number(geteuid());
    const QByteArray runtime = QByteArrayLiteral("/run/user/") + user;
    if (IsPrivateFolderOfThisUser(runtime))
        return QFile::decodeName(runtime);
    const QByteArray own = QByteArrayLiteral("/tmp/zaq-") + user;
    mkdir(own.constData(), 0700);
    if (IsPrivateFolderOfThisUser(own))
        return QFile::decodeName(own);
    return {};
}

bool SomeoneAnswers(const QString& path)
{
    return CLocalSocket::Connect(path, 1000) != nullptr;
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
    const QString folder = UserSocketFolder();
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + className + QLatin1Char('.') + QString::number(geteuid());
}

CWindowClassServer::CWindowClassServer(Handler handler) : m_handler(std::move(handler)) {}

CWindowClassServer::~CWindowClassServer() = default;

bool CWindowClassServer::Register(const QString& className)
{
    const QString path = WindowClassSocketPath(className);
    if (SomeoneAnswers(path))
        return false;
    QFile::remove(path);
    std::unique_ptr<CLocalSocket> listener = CLocalSocket::Listen(path);
    if (listener == nullptr)
        return false;
    m_listener = std::move(listener);
    m_acceptNotifier = std::make_unique<QSocketNotifier>(m_listener->Descriptor(), QSocketNotifier::Read);
    QObject::connect(m_acceptNotifier.get(), &QSocketNotifier::activated, m_acceptNotifier.get(), [this] { Accept(); });
    return true;
}

void CWindowClassServer::Accept()
{
    m_connections.remove_if([](const std::unique_ptr<Connection>& held) { return held->closing && !held->serving; });
    while (std::unique_ptr<CLocalSocket> socket = m_listener->Accept()) {
        if (!IsPeerOfThisUser(socket->Descriptor()))
            continue;
        auto connection = std::make_unique<Connection>();
        Connection& link = *connection;
        link.socket = std::move(socket);
        link.context = std::make_unique<QObject>();
        link.readable = new QSocketNotifier(link.socket->Descriptor(), QSocketNotifier::Read, link.context.get());
        link.writable = new QSocketNotifier(link.socket->Descriptor(), QSocketNotifier::Write, link.context.get());
        link.writable->setEnabled(false);
        QObject::connect(link.readable, &QSocketNotifier::activated, link.context.get(),
                         [this, &link] { Serve(link); });
        QObject::connect(link.writable, &QSocketNotifier::activated, link.context.get(),
                         [this, &link] { SendPending(link); });
        m_connections.push_back(std::move(connection));
        Serve(link);
    }
}

void CWindowClassServer::Serve(Connection& connection)
{
    // The handler may turn the event loop; the connection waits meanwhile rather than being served twice at once.
    connection.serving = true;
    connection.readable->setEnabled(false);
    const bool open = connection.socket->ReadAvailable(connection.requests);
    AnswerWholeRequests(connection);
    connection.serving = false;
    if (connection.closing)
        return;
    if (!open || connection.requests.size() > kMaxRequestBytes) {
        Drop(connection);
        return;
    }
    connection.readable->setEnabled(true);
}

void CWindowClassServer::AnswerWholeRequests(Connection& connection)
{
    qsizetype end = 0;
    while (!connection.closing && (end = connection.requests.indexOf('\n')) >= 0) {
        const std::optional<WindowRequest> request = ParseRequest(connection.requests.left(end));
        connection.requests.remove(0, end + 1);
        if (!request) {
            Drop(connection);
            return;
        }
        const qintptr answer = m_handler(*request);
        if (connection.closing)
            return;
        connection.answers += QByteArray::number(static_cast<qlonglong>(answer)) + '\n';
        SendPending(connection);
    }
}

void CWindowClassServer::SendPending(Connection& connection)
{
    const qint64 sent = connection.socket->WriteSome(connection.answers);
    if (sent < 0) {
        Drop(connection);
        return;
    }
    connection.answers.remove(0, sent);
    connection.writable->setEnabled(!connection.answers.isEmpty());
}

void CWindowClassServer::Drop(Connection& connection)
{
    // Often called from the connection's own notifier, so the record with its notifiers goes at the next accept.
    connection.closing = true;
    connection.readable->setEnabled(false);
    connection.writable->setEnabled(false);
    connection.socket.reset();
}
