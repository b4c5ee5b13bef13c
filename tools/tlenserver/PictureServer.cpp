/*
 * Runs the picture port on loopback and checks each picture transfer against what the client
 * announced on its stream. OnStreamMessage records each announcement in m_pictures by idt.
 * OnNewConnection gives each accepted socket a Link and the next scripted fault. OnReadyRead then
 * moves the link through stage 0 (introduction line), stage 1 (start line) and stage 2 (raw
 * bytes). The bytes are checked against the announced size and CRC-32 only when the socket
 * disconnects. An announcement must arrive before its connection, since the introduction looks its
 * idt up.
 */
#include "PictureServer.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>

#include <utility>

#include <zlib.h>

namespace {

QByteArray Quoted(const QString& value)
{
    // Escapes a value for a single-quoted attribute, the apostrophe included, as Latin-1 bytes.
    return value.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;")).toLatin1();
}

QString RandomText()
{
    // A random 32-bit number in lower-case hex without leading zeros, so its length varies.
    return QString::number(QRandomGenerator::global()->generate(), 16);
}

QString Crc(const QByteArray& bytes)
{
    // Seeds with crc32(0, Z_NULL, 0), as zlib expects, then runs over the whole buffer in one
    // call.
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size()));
    // Eight lower-case hex digits, zero-filled: a CRC of 0x1a2b gives "00001a2b". CheckBytes
    // compares the CRC as text, so an announced CRC matches only in this form.
    return QStringLiteral("%1").arg(static_cast<uint>(crc), 8, 16, QLatin1Char('0'));
}

} // namespace

PictureServer::PictureServer(QString auth, StreamSink stream, JournalSink journal)
    : m_auth(std::move(auth)), m_stream(std::move(stream)), m_journal(std::move(journal))
{
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] { OnNewConnection(); });
}

bool PictureServer::Listen(quint16 port, QString* error)
{
    if (m_server.listen(QHostAddress::LocalHost, port))
        return true;
    if (error != nullptr)
        *error = QStringLiteral("picture port %1: %2").arg(port).arg(m_server.errorString());
    return false;
}

// Faults queue in order, and each new connection takes the first one. "quiet" is a flag rather
// than a queue entry and applies to the next announcement. Unknown names return false.
bool PictureServer::Script(const QString& fault)
{
    if (fault == u"quiet") {
        m_quiet = true;
        return true;
    }
    if (fault != u"refuse" && fault != u"cut" && fault != u"hold")
        return false;
    m_script << fault;
    return true;
}

void PictureServer::OnStreamMessage(int connection, const PacketElement& message)
{
    const QString idt = message.Attribute(QStringLiteral("idt"));
    // A pid of 1001 marks the end of a transfer and is only journaled.
    if (message.Attribute(QStringLiteral("pid")) == u"1001") {
        m_journal(QStringLiteral("picture done ") + idt);
        return;
    }
    // Only announcements with a crc attribute and a non-empty idt are recorded; other messages are
    // ignored and get no reply.
    if (!message.HasAttribute(QStringLiteral("crc")) || idt.isEmpty())
        return;
    // A repeated idt replaces the connection, size and CRC of the earlier entry but keeps any st
    // already issued. A size that is not a number becomes 0.
    Picture& picture = m_pictures[idt];
    picture.connection = connection;
    picture.size = message.Attribute(QStringLiteral("size")).toLongLong();
    picture.crc = message.Attribute(QStringLiteral("crc"));
    m_journal(QStringLiteral("picture announce %1 %2").arg(idt).arg(picture.size));
    // std::exchange clears the flag, so "quiet" suppresses only one notice.
    if (std::exchange(m_quiet, false))
        return;
    m_stream(connection, "<message type='pic' crc_c='n' idt='" + Quoted(idt) + "'/>");
}

void PictureServer::OnNewConnection()
{
    // Drains every pending connection within one signal.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_journal(QStringLiteral("picture connect"));
        // Bytes still buffered are read first, so the last chunk counts. Then the link is taken
        // out of m_links. A link already removed by Fail or a fault comes back as a default Link
        // at stage 0, so only links that reached stage 2 have their bytes checked.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            OnReadyRead(socket);
            const Link link = m_links.take(socket);
            if (link.stage == 2)
                CheckBytes(link);
            socket->deleteLater();
        });
        Link& link = m_links[socket];
        // Faults go to connections in accept order; with an empty script the link has no fault.
        if (!m_script.isEmpty())
            link.fault = m_script.takeFirst();
        if (link.fault == u"refuse") {
            m_journal(QStringLiteral("picture fault refuse"));
            socket->abort();
            m_links.remove(socket);
            socket->deleteLater();
            continue;
        }
        // readyRead is connected only for links that survived the refuse check.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { OnReadyRead(socket); });
    }
}

QByteArray PictureServer::TakeLine(QByteArray& received)
{
    // A line ends at the first "/>", so both pic lines must be self-closing. Whatever follows
    // stays buffered as the next line or as picture bytes.
    const qsizetype end = received.indexOf("/>");
    if (end < 0)
        return {};
    const QByteArray line = received.left(end + 2);
    received.remove(0, end + 2);
    return line;
}

QString PictureServer::LineAttribute(const QByteArray& line, const char* name)
{
    // Matches name='value' preceded by whitespace, so a name does not match inside a longer
    // attribute name. The value is taken as written, with no entity decoding. A missing attribute
    // gives an empty string.
    const QRegularExpression pattern(QStringLiteral("\\s%1='([^']*)'").arg(QLatin1String(name)));
    return pattern.match(QString::fromLatin1(line)).captured(1);
}

void PictureServer::OnReadyRead(QTcpSocket* socket)
{
    const auto found = m_links.find(socket);
    if (found == m_links.end())
        return;
    Link& link = *found;
    link.received += socket->readAll();
    // One read can hold several lines plus the start of the picture bytes. Lines are therefore
    // taken in a loop until stage 2, or until no whole line is buffered.
    while (link.stage < 2) {
        const QByteArray line = TakeLine(link.received);
        if (line.isEmpty()) {
            // Without a "/>" within kMaxLineBytes, the link fails, which bounds the buffer before
            // stage 2.
            if (link.received.size() > kMaxLineBytes)
                Fail(socket, link.idt, QStringLiteral("no pic line"));
            return;
        }
        const bool taken = link.stage == 0 ? OnIntroduction(socket, link, line) : OnStart(link, line);
        if (!taken)
            return Fail(socket, link.idt,
                        link.stage == 0 ? QStringLiteral("bad introduction") : QStringLiteral("bad start"));
        // The stage advances only after a line is accepted. At stage 2, everything left in
        // received is picture bytes.
        ++link.stage;
        // cut acts after an accepted introduction, so the second notice has already gone out on
        // the stream. The client then sees a reset before sending its start line.
        if (link.stage == 1 && link.fault == u"cut") {
            m_journal(QStringLiteral("picture fault cut"));
            m_links.remove(socket);
            socket->abort();
            return;
        }
    }
    // Checks the size as bytes arrive, so an overlong transfer fails early; the CRC waits for the
    // disconnect.
    if (link.received.size() > m_pictures[link.idt].size)
        Fail(socket, link.idt, QStringLiteral("more bytes than announced"));
}

bool PictureServer::OnIntroduction(QTcpSocket*, Link& link, const QByteArray& line)
{
    // The idt is stored on the link before validation, so the journal lines written on failure can
    // name it.
    link.idt = LineAttribute(line, "idt");
    const auto picture = m_pictures.find(link.idt);
    // Every condition must hold: the line is a pic element, auth equals the server's credential, t
    // is "p", the idt was announced, and size equals the announced size as a number.
    if (!line.startsWith("<pic ") || LineAttribute(line, "auth") != m_auth || LineAttribute(line, "t") != u"p" ||
        picture == m_pictures.end() || LineAttribute(line, "size").toLongLong() != picture->second.size)
        return false;
    // Issues a fresh st for each accepted introduction. OnStart requires this value, so a later
    // introduction for the same idt makes an earlier st stale.
    picture->second.st = RandomText();
    // hold still returns true, so the link moves to stage 1 and waits for a start line without any
    // second notice being sent.
    if (link.fault == u"hold") {
        m_journal(QStringLiteral("picture fault hold"));
        return true;
    }
    // The notice goes on the stream of the connection that announced the picture, not on this
    // socket.
    m_stream(picture->second.connection, "<message type='pic' from='ps' st='" + Quoted(picture->second.st) + "' rt='" +
                                             Quoted(RandomText()) + "' idt='" + Quoted(link.idt) + "'/>");
    return true;
}

bool PictureServer::OnStart(Link& link, const QByteArray& line)
{
    const auto picture = m_pictures.find(link.idt);
    // The idt must match the introduction's, and st must be the one issued for that idt.
    return line.startsWith("<pic ") && picture != m_pictures.end() && LineAttribute(line, "idt") == link.idt &&
           LineAttribute(line, "st") == picture->second.st;
}

void PictureServer::CheckBytes(const Link& link)
{
    const Picture& picture = m_pictures[link.idt];
    const QString crc = Crc(link.received);
    // Both size and CRC must match; a wrong size is journaled as bad even when the CRC happens to
    // match.
    if (link.received.size() != picture.size || crc != picture.crc) {
        m_journal(
            QStringLiteral("picture bad %1 got %2 bytes, CRC %3").arg(link.idt).arg(link.received.size()).arg(crc));
        return;
    }
    m_journal(QStringLiteral("picture ok %1 %2 %3").arg(link.idt).arg(picture.size).arg(crc));
}

void PictureServer::Fail(QTcpSocket* socket, const QString& idt, const QString& why)
{
    m_journal(QStringLiteral("picture bad %1 %2").arg(idt, why));
    // Removing the link before abort means the disconnected handler finds no link and skips
    // CheckBytes.
    m_links.remove(socket);
    socket->abort();
}
