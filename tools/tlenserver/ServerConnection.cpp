/*
 * Drives one client connection through its stages: accept, plain stream opening, key exchange,
 * then the encrypted login, roster and routed packets. Socket bytes are decrypted in whole blocks
 * once a cipher exists, fed to m_reader, and each resulting item goes through Take and TakePacket.
 * Replies leave through SendPacket, which pads and encrypts, and SendBytes, which can split them
 * into timed pieces. Reach applies the stage's ConnectionFaults before the normal work and may
 * close or reset instead. m_closing and m_closed stop later sends, and every event is journaled
 * with the connection id.
 */
#include "ServerConnection.h"

#include "AvatarHttpServer.h"
#include "PictureServer.h"
#include "ServerRouter.h"
#include "StreamCipher.h"
#include "TlenServer.h"
#include "TlenWire.h"

#include <QTcpSocket>

#include <sys/socket.h>

namespace {

// Cipher block size in bytes. Encrypted input and output are handled only in whole blocks, and IVs
// have this length.
constexpr int kBlock = 16;
// Session id length in hex digits when no fault sets one.
constexpr int kSessionIdLength = 8;
// Sent by the garbage fault in place of a valid packet.
const QByteArray kGarbage = QByteArrayLiteral("\x01<<garbage>>&&</not-xml>\x02");

QByteArray Quoted(const QString& value)
{
    return value.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;")).toLatin1();
}

QByteArray RosterItemText(const TlenAccounts::RosterItem& item)
{
    // Name and group pass through EncodeWireText before escaping, while jid, subscription and ask
    // are written as stored. Name and ask are left out when empty.
    QByteArray text = "<item jid='" + Quoted(item.jid) + "'";
    if (!item.name.isEmpty())
        text += " name='" + Quoted(EncodeWireText(item.name)) + "'";
    text += " subscription='" + Quoted(item.subscription) + "'";
    if (!item.ask.isEmpty())
        text += " ask='" + Quoted(item.ask) + "'";
    // Without a group the item is self-closed; with one, the group becomes a child element.
    if (item.group.isEmpty())
        return text + "/>";
    return text + "><group>" + Quoted(EncodeWireText(item.group)) + "</group></item>";
}

// A journal line stays one line: line breaks, other control bytes and backslashes are written as escapes.
QByteArray JournalText(const QByteArray& text)
{
    // E.g. the bytes 'a', LF, 0x01 become a\n\x01. Bytes of 0x80 and above are kept as they are.
    QByteArray escaped;
    for (char byte : text) {
        if (byte == '\\')
            escaped += "\\\\";
        else if (byte == '\n')
            escaped += "\\n";
        else if (byte == '\r')
            escaped += "\\r";
        else if (static_cast<unsigned char>(byte) < 0x20)
            escaped += "\\x" + QByteArray(1, byte).toHex();
        else
            escaped += byte;
    }
    return escaped;
}

} // namespace

ServerConnection::ServerConnection(TlenServer& server, int id, QTcpSocket* socket, const ConnectionFaults& faults)
    : m_server(server), m_id(id), m_socket(socket), m_faults(faults)
{
    // Reparenting makes this object own the socket, so the socket is deleted together with the
    // connection.
    m_socket->setParent(this);
    // LowDelayOption turns on TCP_NODELAY, so small packets and split pieces are not held back.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The gap between pieces when splitBytes splits the output.
    m_pieceTimer.setInterval(m_faults.splitGapMs);
    QObject::connect(&m_pieceTimer, &QTimer::timeout, this, [this] { SendNextPiece(); });
    QObject::connect(m_socket, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
    QObject::connect(m_socket, &QTcpSocket::disconnected, this, [this] { OnDisconnected(); });
}

ServerConnection::~ServerConnection()
{
    // Cuts the socket's signals to this object before the members and the child socket are
    // destroyed, so none of its handlers run during destruction.
    QObject::disconnect(m_socket, nullptr, this, nullptr);
}

QString ServerConnection::Jid() const
{
    const QString bare = m_user + QLatin1Char('@') + ServerRouter::Domain();
    return m_resource.isEmpty() ? bare : bare + QLatin1Char('/') + m_resource;
}

void ServerConnection::Start()
{
    Journal(QStringLiteral("accept"));
    // If the accept-stage faults leave the connection open, bytes that arrived before Start are
    // handled at once.
    if (Reach(Stage::Accept))
        OnReadyRead();
}

void ServerConnection::OnReadyRead()
{
    if (m_closed)
        return;
    QByteArray bytes = m_socket->readAll();
    if (m_cipher) {
        m_encrypted += bytes;
        // Only whole 16-byte blocks are decrypted; the rest waits for the next read. E.g. 40
        // buffered bytes decrypt 32 and keep 8.
        const qsizetype whole = m_encrypted.size() - m_encrypted.size() % kBlock;
        bytes = m_cipher->Decrypt(m_encrypted.left(whole));
        m_encrypted.remove(0, whole);
    }
    // Before the key exchange, bytes reach the reader as they came. Feed can yield several items,
    // and handling stops as soon as one of them closes the connection.
    for (const StreamReader::Item& item : m_reader.Feed(bytes)) {
        if (m_closed || m_closing)
            return;
        Take(item);
    }
}

void ServerConnection::Take(const StreamReader::Item& item)
{
    switch (item.kind) {
    case StreamReader::Item::Opening:
        Journal(QStringLiteral("open"), item.text);
        OnOpening();
        break;
    case StreamReader::Item::Packet:
        Journal(QStringLiteral("recv"), item.text);
        TakePacket(item.element);
        break;
    case StreamReader::Item::KeepAlive:
        Journal(QStringLiteral("keepalive"));
        break;
    case StreamReader::Item::End:
        Journal(QStringLiteral("end"));
        OnStreamEnd();
        break;
    case StreamReader::Item::Error:
        Journal(QStringLiteral("error"), item.text);
        Close();
        break;
    }
}

void ServerConnection::TakePacket(const PacketElement& packet)
{
    // Only the first cipher packet is a key exchange. Once a cipher exists, cipher packets fall
    // through to the cases below.
    if (packet.name == QLatin1String("cipher") && !m_cipher) {
        OnKeyExchange(packet);
        return;
    }
    // Picture messages go to the picture server even before login.
    if (packet.name == QLatin1String("message") && packet.Attribute(QStringLiteral("type")) == QLatin1String("pic")) {
        m_server.Pictures().OnStreamMessage(m_id, packet);
        return;
    }
    // File packets are handled only after login; a packet the server cannot route is journaled
    // with its t attribute.
    if (packet.name == QLatin1String("f") && !m_user.isEmpty()) {
        if (!m_server.RouteFilePacket(packet, m_user))
            Journal(QStringLiteral("unrouted f"), packet.Attribute(QStringLiteral("t")).toLatin1());
        return;
    }
    // After login the router sees each packet first; only packets it does not take reach the iq
    // handling below.
    if (!m_user.isEmpty() && m_server.Router().Route(*this, packet))
        return;
    // Any other packet that is not an iq is dropped without a reply.
    if (packet.name != QLatin1String("iq"))
        return;
    const PacketElement* query = packet.Child(QStringLiteral("query"));
    const QString space = query != nullptr ? query->Attribute(QStringLiteral("xmlns")) : QString();
    // Auth queries count only before login and roster gets only after it, while tcfg requests are
    // answered in either state.
    if (m_user.isEmpty() && space == QLatin1String("jabber:iq:auth"))
        OnLogin(packet);
    else if (!m_user.isEmpty() && space == QLatin1String("jabber:iq:roster") &&
             packet.Attribute(QStringLiteral("type")) == QLatin1String("get"))
        OnRosterRequest(packet);
    else if (packet.Attribute(QStringLiteral("to")) == QLatin1String("tcfg"))
        OnConfigRequest(packet);
}

void ServerConnection::OnOpening()
{
    if (!Reach(Stage::Opening))
        return;
    // E.g. a length of 5 draws 3 random bytes, which give 6 hex digits, and keeps 5 of them.
    const int idLength = m_faults.sessionIdLength > 0 ? m_faults.sessionIdLength : kSessionIdLength;
    m_sessionId = RandomBytes((idLength + 1) / 2).toHex().left(idLength);
    m_sendIv = RandomBytes(kBlock);
    // A bad IV is one longer than a block, which no client can take.
    const QByteArray ivText = (m_faults.badIv ? QByteArray("01") : QByteArray()) + m_sendIv.toHex();
    // The opening is sent in the clear, since no cipher exists yet. It carries the session id, the
    // server's RSA exponent and modulus in hex, and the IV for data sent by the server.
    SendPacket("<s i='" + m_sessionId + "' c='0' s='0' t='06060606' k1='" + m_server.Key().ExponentHex() + "' k2='" +
               m_server.Key().ModulusHex() + "' k3='" + ivText + "'>");
}

void ServerConnection::OnKeyExchange(const PacketElement& cipher)
{
    if (!Reach(Stage::Key))
        return;
    if (m_faults.refuseKey) {
        Journal(QStringLiteral("key refused"));
        SendPacket("<cipher type='error'/>");
        return;
    }
    // k1 is the client's key, wrapped with the server's RSA key; k2 is the client's IV in hex.
    // Each must come to 16 bytes.
    const std::optional<QByteArray> key = m_server.Key().Unwrap(cipher.Attribute(QStringLiteral("k1")).toLatin1());
    const std::optional<QByteArray> receiveIv = HexToBytes(cipher.Attribute(QStringLiteral("k2")).toLatin1(), kBlock);
    if (!key || !receiveIv) {
        Journal(QStringLiteral("key bad"), key ? "k2 is no IV of 16 bytes" : "k1 does not unwrap to a key of 16 bytes");
        SendPacket("<cipher type='error'/>");
        return;
    }
    // The ok reply is sent before m_cipher is set, so it goes out in the clear and everything
    // after it is encrypted.
    SendPacket("<cipher type='ok'/>");
    m_cipher = std::make_unique<StreamCipher>(*key, m_sendIv, *receiveIv);
    Journal(QStringLiteral("key ok"));
}

void ServerConnection::OnLogin(const PacketElement& iq)
{
    if (!Reach(Stage::Login))
        return;
    // TakePacket calls this only after finding a query child with the auth namespace, so the child
    // exists.
    const PacketElement& query = *iq.Child(QStringLiteral("query"));
    const PacketElement* username = query.Child(QStringLiteral("username"));
    const QString user = username != nullptr ? username->text : QString();
    const QString fault = LoginFault(iq, user);
    if (!fault.isEmpty()) {
        Journal(QStringLiteral("login refused"), (user + QLatin1Char(' ') + fault).toLatin1());
        // The error reply echoes the request's id, escaped.
        SendPacket("<iq type='error' id='" + Quoted(iq.Attribute(QStringLiteral("id"))) + "' code='401'/>");
        return;
    }
    m_user = user;
    const PacketElement* resource = query.Child(QStringLiteral("resource"));
    m_resource = resource != nullptr ? resource->text : QString();
    Journal(QStringLiteral("login"), user.toLatin1());
    // The result carries the session id, which LoginFault already required the request id to
    // equal.
    SendPacket("<iq type='result' id='" + m_sessionId + "'/>");
    SendPacket("<avatar><token>" + m_server.Avatars().IssueToken(user).toLatin1() + "</token></avatar>");
}

QString ServerConnection::LoginFault(const PacketElement& iq, const QString& user) const
{
    // Checks run in order and the first failing one is the reason journaled.
    if (!m_cipher)
        return QStringLiteral("login before the key exchange");
    if (iq.Attribute(QStringLiteral("type")) != QLatin1String("set"))
        return QStringLiteral("type is not \"set\"");
    if (iq.Attribute(QStringLiteral("id")).toLatin1() != m_sessionId)
        return QStringLiteral("id is not the session id");
    const TlenAccounts::Account* account = m_server.Accounts().Find(user);
    if (account == nullptr)
        return QStringLiteral("no such account");
    const PacketElement* digest = iq.Child(QStringLiteral("query"))->Child(QStringLiteral("digest"));
    // The expected digest is derived from the session id and the account's password in ISO-8859-2.
    // A missing digest child fails the same way as a wrong one.
    if (digest == nullptr || digest->text.toLatin1() != TlenLoginDigest(m_sessionId, ToIso88592(account->password)))
        return QStringLiteral("wrong digest");
    // Checked last, so the fault refuses a login that would otherwise pass.
    if (m_faults.refuseLogin)
        return QStringLiteral("refused by fault");
    return {};
}

void ServerConnection::OnRosterRequest(const PacketElement& iq)
{
    const TlenAccounts::Account* account = m_server.Accounts().Find(m_user);
    QByteArray items;
    // An unknown account gets an empty roster.
    const size_t count = account != nullptr ? account->roster.size() : 0;
    for (size_t index = 0; index < count; ++index)
        items += RosterItemText(account->roster[index]);
    Journal(QStringLiteral("roster"), (m_user + QLatin1Char(' ') + QString::number(count)).toLatin1());
    SendPacket("<iq type='result' id='" + Quoted(iq.Attribute(QStringLiteral("id"))) +
               "'><query xmlns='jabber:iq:roster'>" + items + "</query></iq>");
    // The roster reply goes out before the Roster stage's faults apply. The router is told only if
    // that stage leaves the connection open.
    if (Reach(Stage::Roster))
        m_server.Router().OnRosterSent(*this);
}

void ServerConnection::OnConfigRequest(const PacketElement& iq)
{
    Journal(QStringLiteral("tcfg"));
    SendPacket("<iq from='tcfg' type='result' id='" + Quoted(iq.Attribute(QStringLiteral("id"))) + "'/>");
}

void ServerConnection::OnStreamEnd()
{
    // Answers the client's end of stream with the server's own end before closing.
    SendEnd();
    Close();
}

bool ServerConnection::Reach(Stage stage)
{
    // Several faults can share a stage. Garbage and flood go through SendPadded directly, so
    // silence does not stop them and they are not journaled as sends. Close is checked before
    // reset.
    if (m_faults.garbageAt == stage) {
        Journal(QStringLiteral("fault garbage"));
        SendPadded(kGarbage, ' ');
    }
    if (m_faults.floodAt == stage) {
        Journal(QStringLiteral("fault flood"));
        SendPadded("<flood>" + QByteArray(m_faults.floodBytes, 'x'), ' ');
    }
    if (m_faults.silenceAt == stage) {
        Journal(QStringLiteral("fault silence"));
        m_silent = true;
    }
    if (m_faults.closeAt == stage) {
        Journal(QStringLiteral("fault close"));
        Close();
        return false;
    }
    if (m_faults.resetAt == stage) {
        Journal(QStringLiteral("fault reset"));
        Reset();
        return false;
    }
    return true;
}

void ServerConnection::SendPacket(const QByteArray& text)
{
    // Once silent, the connection drops packets without a trace, and the end of stream is not sent
    // either.
    if (m_silent || m_closing || m_closed)
        return;
    Journal(QStringLiteral("send"), text);
    // Padding matters only once encrypted: packets pad with blanks unless nul-padding is set,
    // whereas the end pads with NULs unless blank-end is set.
    SendPadded(text, m_faults.nulPadding ? '\0' : ' ');
}

void ServerConnection::SendEnd()
{
    if (m_silent || m_closing || m_closed)
        return;
    Journal(QStringLiteral("send"), "</s>");
    SendPadded("</s>", m_faults.blankEnd ? ' ' : '\0');
}

void ServerConnection::SendPadded(const QByteArray& text, char padding)
{
    if (!m_cipher) {
        SendBytes(text);
        return;
    }
    QByteArray blocks = text;
    // E.g. 20 bytes get 12 padding bytes to make 32; exactly 16 bytes get none.
    if (blocks.size() % kBlock != 0)
        blocks.append(kBlock - blocks.size() % kBlock, padding);
    SendBytes(m_cipher->Encrypt(blocks));
}

void ServerConnection::SendBytes(const QByteArray& bytes)
{
    if (m_faults.splitBytes == 0) {
        m_socket->write(bytes);
        return;
    }
    m_outgoing += bytes;
    // The first piece goes out at once, then the timer sends one piece per interval. Bytes queued
    // while it runs join the same queue.
    if (!m_pieceTimer.isActive()) {
        SendNextPiece();
        m_pieceTimer.start();
    }
}

void ServerConnection::SendNextPiece()
{
    if (!m_outgoing.isEmpty()) {
        m_socket->write(m_outgoing.left(m_faults.splitBytes));
        m_outgoing.remove(0, m_faults.splitBytes);
        return;
    }
    m_pieceTimer.stop();
    // A Close that came while pieces were pending disconnects only here, once the queue is empty.
    if (m_closing)
        m_socket->disconnectFromHost();
}

void ServerConnection::Close()
{
    if (m_closing || m_closed)
        return;
    m_closing = true;
    // While pieces are pending, SendNextPiece disconnects after the last one.
    if (!m_pieceTimer.isActive())
        m_socket->disconnectFromHost();
}

void ServerConnection::Reset()
{
    if (m_closed)
        return;
    // Closing a socket that lingers for no time sends a reset instead of the orderly end.
    const linger immediately{1, 0};
    setsockopt(static_cast<int>(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately,
               sizeof(immediately));
    m_socket->abort();
    // Called directly so the close is journaled and the router and server are told at once; its
    // m_closed check keeps a later disconnected signal from repeating the work.
    OnDisconnected();
}

void ServerConnection::OnDisconnected()
{
    if (m_closed)
        return;
    m_closed = true;
    m_pieceTimer.stop();
    Journal(QStringLiteral("close"));
    // The router is told before the server forgets the connection.
    m_server.Router().OnClosed(*this);
    m_server.Forget(this);
}

void ServerConnection::Journal(const QString& event, const QByteArray& text)
{
    // A journal line is the id, the event and the escaped text, e.g. "3 send <cipher type='ok'/>".
    QString line = QString::number(m_id) + QLatin1Char(' ') + event;
    if (!text.isEmpty())
        line += QLatin1Char(' ') + QString::fromLatin1(JournalText(text));
    m_server.Journal(line);
}
