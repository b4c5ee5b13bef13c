/*
 * Ties the stream port, the three HTTP-side servers, the fault plan and the live connections into
 * one server. The constructor wires the side servers back through callbacks, and Start must then
 * be called to open the ports. Each accepted socket becomes a ServerConnection with a fresh
 * number, kept in m_connections until Forget. The lookups, file routing, the picture callback and
 * RunCommand all go through that map, so a connection can be reached by user or number only
 * between its accept and its Forget.
 */
#include "TlenServer.h"

#include "AvatarHttpServer.h"
#include "DetectionHttpServer.h"
#include "PictureServer.h"
#include "ServerConnection.h"
#include "ServerRouter.h"
#include "TlenWire.h"

#include <QTcpSocket>

// The RSA key is made here at options.rsaBits, but whether that worked is checked only in Start,
// so a size with no usable key shows up as a Start failure.
TlenServer::TlenServer(const TlenAccounts& accounts, const Options& options)
    : m_accounts(accounts), m_options(options), m_key(options.rsaBits), m_router(std::make_unique<ServerRouter>(*this))
{
    // Each detection request takes its fault from the same plan the stream connections use, so one
    // plan scripts both.
    m_http =
        std::make_unique<DetectionHttpServer>([this](bool detection) { return m_faults.TakeForRequest(detection); },
                                              [this](const QString& line) { Journal(line); });
    m_avatars = std::make_unique<AvatarHttpServer>(
        [this](const QString& user, const QString&) { m_router->OnAvatarChanged(user); },
        [this](const QString& line) { Journal(line); });
    // The picture server addresses connections by number; a packet for a number that Forget has
    // already erased, or that was never issued, is dropped.
    m_pictures = std::make_unique<PictureServer>(
        options.pictureAuth,
        [this](int connection, const QByteArray& packet) {
            const auto found = m_connections.find(connection);
            if (found != m_connections.end())
                found->second->SendPacket(packet);
        },
        [this](const QString& line) { Journal(line); });
    QObject::connect(&m_stream, &QTcpServer::newConnection, [this] { OnNewConnection(); });
}

TlenServer::~TlenServer() = default;

bool TlenServer::Start(QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (!m_key.IsValid())
        return fail(QStringLiteral("no RSA key of %1 bits could be made").arg(m_options.rsaBits));
    if (!m_stream.listen(QHostAddress::LocalHost, m_options.streamPort))
        return fail(QStringLiteral("stream port %1: %2").arg(m_options.streamPort).arg(m_stream.errorString()));
    return m_http->Listen(m_options.httpPort, error) && m_avatars->Listen(m_options.avatarPort, error) &&
           m_pictures->Listen(m_options.picturePort, error);
}

quint16 TlenServer::AvatarPort() const
{
    return m_avatars->Port();
}

quint16 TlenServer::PicturePort() const
{
    return m_pictures->Port();
}

quint16 TlenServer::HttpPort() const
{
    return m_http->Port();
}

QString TlenServer::ConfigText() const
{
    const QString http = QStringLiteral("http://127.0.0.1:") + QString::number(HttpPort()) + QLatin1Char('/');
    return QStringLiteral("[Tlen]\nServer=127.0.0.1\nPort=") + QString::number(StreamPort()) +
           QStringLiteral("\nDetectUrl=") + http + QStringLiteral("4starters.php\nAdvertUrl=") + http +
           QStringLiteral("init_rotate.php\nAvatarUrl=http://127.0.0.1:") + QString::number(AvatarPort()) +
           QStringLiteral("\nPictureServer=127.0.0.1\nPicturePort=") + QString::number(PicturePort()) +
           QStringLiteral("\nPictureAuth=") + m_options.pictureAuth + QLatin1Char('\n');
}

void TlenServer::Journal(const QString& line)
{
    if (m_journal)
        m_journal(line);
}

// Erasing first makes the connection unreachable by number or user at once. deleteLater keeps the
// object alive until control gets back to the event loop, so a caller still inside the
// connection's own code can return through it.
void TlenServer::Forget(ServerConnection* connection)
{
    m_connections.erase(connection->Id());
    connection->deleteLater();
}

void TlenServer::OnNewConnection()
{
    // One newConnection signal can stand for several sockets, so the loop drains them all. Numbers
    // start at 1 and only grow, so a closed connection's number is never reused. Each connection
    // takes its fault from the plan when it is accepted.
    while (QTcpSocket* socket = m_stream.nextPendingConnection()) {
        const int id = m_nextId++;
        auto* connection = new ServerConnection(*this, id, socket, m_faults.TakeForConnection());
        // The parent deletes every connection when the server goes, including those that Forget
        // handed to deleteLater and that are still waiting.
        connection->setParent(&m_connectionOwner);
        // The connection is registered before Start, so anything Start sets off already finds it
        // by its number.
        m_connections[id] = connection;
        connection->Start();
    }
}

std::vector<ServerConnection*> TlenServer::ConnectionsOf(const QString& user) const
{
    std::vector<ServerConnection*> found;
    // Unlike Targets, only connections that report Open count, and an empty user matches nothing
    // rather than every connection whose User() is empty.
    if (user.isEmpty())
        return found;
    for (const auto& [id, connection] : m_connections)
        if (connection->User() == user && connection->Open())
            found.push_back(connection);
    return found;
}

std::vector<ServerConnection*> TlenServer::Targets(const QString& target) const
{
    std::vector<ServerConnection*> found;
    // "#3" selects connection 3 whether or not it is logged in or open. Any other text is compared
    // with User() exactly and without an Open check.
    if (target.startsWith(QLatin1Char('#'))) {
        const auto connection = m_connections.find(target.mid(1).toInt());
        if (connection != m_connections.end())
            found.push_back(connection->second);
        return found;
    }
    for (const auto& [id, connection] : m_connections) {
        if (connection->User() == target)
            found.push_back(connection);
    }
    return found;
}

bool TlenServer::RouteFilePacket(const PacketElement& packet, const QString& from)
{
    const QString to = packet.Attribute(QStringLiteral("t"));
    const qsizetype at = to.indexOf(QLatin1Char('@'));
    const QString user = to.left(at).toLower();
    const QString sender = at >= 0 ? from + to.mid(at).section(QLatin1Char('/'), 0, 0) : from;
    QString text = QStringLiteral("<f");
    // Values are HTML-escaped because they go back between single quotes. The old t and f are left
    // out, so f appears only once.
    for (const auto& [name, value] : packet.attributes)
        if (name != QLatin1String("t") && name != QLatin1String("f"))
            text += QStringLiteral(" %1='%2'").arg(name, value.toHtmlEscaped());
    text += QStringLiteral(" f='%1'/>").arg(sender.toHtmlEscaped());
    const std::vector<ServerConnection*> connections = Targets(user);
    for (ServerConnection* connection : connections)
        connection->SendPacket(ToIso88592(text));
    return !connections.empty();
}

QString TlenServer::RunCommand(const QString& line)
{
    // The first word is the command. Target commands are checked by name before any lookup, so an
    // unknown command is reported even when nothing is connected.
    const QString command = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const QString rest = line.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);
    if (command == QLatin1String("clear")) {
        m_faults.Clear();
        return QStringLiteral("ok");
    }
    if (command == QLatin1String("fault")) {
        QString error;
        return m_faults.Add(rest, &error) ? QStringLiteral("ok") : QStringLiteral("error: ") + error;
    }
    if (command == QLatin1String("avatar-answer"))
        return m_avatars->Script(rest) ? QStringLiteral("ok")
                                       : QStringLiteral("error: unknown answer \"%1\"").arg(rest);
    if (command == QLatin1String("picture-fault"))
        return m_pictures->Script(rest) ? QStringLiteral("ok")
                                        : QStringLiteral("error: unknown fault \"%1\"").arg(rest);
    if (command != QLatin1String("send") && command != QLatin1String("end") && command != QLatin1String("close") &&
        command != QLatin1String("reset"))
        return QStringLiteral("error: unknown command \"%1\"").arg(command);
    // For "send alice <m tp='t'/>" the target is "alice" and the text is "<m tp='t'/>". The text
    // is converted once, and only send uses it.
    const QString target = rest.section(QLatin1Char(' '), 0, 0);
    const std::vector<ServerConnection*> connections = Targets(target);
    if (connections.empty())
        return QStringLiteral("error: no connection of \"%1\"").arg(target);
    const QByteArray text = ToIso88592(rest.section(QLatin1Char(' '), 1));
    for (ServerConnection* connection : connections) {
        if (command == QLatin1String("send"))
            connection->SendPacket(text);
        else if (command == QLatin1String("end"))
            connection->SendEnd();
        else if (command == QLatin1String("close"))
            connection->Close();
        else
            connection->Reset();
    }
    return QStringLiteral("ok");
}

const char* TlenServer::CommandHelp()
{
    return "Commands (one a line on standard input; each is answered \"ok\" or \"error: ...\" on standard output;\n"
           "TARGET is an account's user name, for every connection logged in as it, or #N for connection N):\n"
           "  send TARGET TEXT     send TEXT, the rest of the line in ISO-8859-2, as one packet (encrypted once the "
           "key\n"
           "                       is agreed)\n"
           "  end TARGET           end the stream from the server's side: \"</s>\"\n"
           "  close TARGET         close the connection\n"
           "  reset TARGET         reset the connection (RST), so that the client reads an error\n"
           "  fault DESCRIPTION    add a fault, as --fault does\n"
           "  clear                drop every fault\n"
           "  avatar-answer KIND   the avatar server's answer to its next request: 404, 500, short (a body cut\n"
           "                       before its length), oversized (1 MiB and one byte), refuse (an upload answered\n"
           "                       \"<error/>\"), garbage (an upload answered with no XML), close (no answer),\n"
           "                       silent (the connection held open without an answer)\n"
           "  picture-fault KIND   the next picture connection: refuse (closed at once), cut (reset after its\n"
           "                       first line, once the second notice went out), hold (kept open without the\n"
           "                       second notice), quiet (the next announcement gets no first notice)\n"
           "  quit                 end the server\n"
           "Packets of commands that arrive together (one write to the input, or RunCommand calls without a turn of\n"
           "the event loop between them) leave in one write, so that the client reads them in one piece.\n";
}
