/*
 * Runs a loopback proxy inside the Qt event loop. Accept wraps each incoming socket in a Client
 * record, and each readyRead appends to that client's input buffer. Process then hands the buffer
 * to the parser for the configured kind, repeating while the parser keeps consuming bytes. Each
 * parser consumes one complete request and records host, port and credentials in the public
 * fields. It then ends in Refuse, which answers and hangs up, or in OpenTunnel, which connects to
 * the target port on loopback and relays bytes both ways. The Failure value fixed at construction
 * decides which step refuses, and each new client overwrites the public fields.
 */
#include "TestProxyServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// Builds the array from an explicit list and length, so zero bytes inside replies are kept; a
// string literal would end at the first one.
QByteArray Bytes(std::initializer_list<char> bytes)
{
    return QByteArray(bytes.begin(), static_cast<qsizetype>(bytes.size()));
}

// Reads a big-endian 16-bit value from `at` and `at + 1`; for example, bytes 0x1F 0x90 give 8080.
quint16 PortAt(const QByteArray& bytes, qsizetype at)
{
    return static_cast<quint16>((static_cast<unsigned char>(bytes[at]) << 8) |
                                static_cast<unsigned char>(bytes[at + 1]));
}

} // namespace

// Per-connection parser state. `input` holds bytes not yet consumed. `stage` is the SOCKS 5 step:
// 0 for the method choice, 1 for user and password, 2 for the request. `done` is set by Refuse or
// OpenTunnel, after which parsing stops.
struct TestProxyServer::Client
{
    QTcpSocket* socket = nullptr;
    QTcpSocket* target = nullptr;
    QByteArray input;
    int stage = 0;
    bool done = false;
};

TestProxyServer::TestProxyServer(Kind kind, Failure failure) : m_kind(kind), m_failure(failure)
{
    // Port 0 is implied, so the system picks a free port, which Port() reports.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, &TestProxyServer::Accept);
}

TestProxyServer::~TestProxyServer() = default;

void TestProxyServer::SetCredentials(const QByteArray& expectedUser, const QByteArray& expectedPassword)
{
    m_user = expectedUser;
    m_password = expectedPassword;
}

void TestProxyServer::Accept()
{
    // Drains every pending connection, since one newConnection signal can stand for several. The
    // socket's parent becomes the proxy, so it is destroyed with it.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        auto* client = new Client{socket, nullptr, {}, 0, false};
        connect(socket, &QTcpSocket::readyRead, this, [this, client] {
            // Once a tunnel is open, the relay connection made in OpenTunnel reads the socket
            // instead. This handler returns without calling readAll, so the relay still sees the
            // bytes.
            if (client->done)
                return;
            client->input += client->socket->readAll();
            Process(*client);
        });
        // Tied to the socket alone: the server has let go of its connections by the time its sockets are destroyed.
        connect(socket, &QObject::destroyed, [client] { delete client; });
    }
}

// Loops while the parser reports progress, so several messages arriving in one read are all
// handled in order. An example is a SOCKS 5 greeting and credentials together. It stops when the
// parser needs more bytes or the client is done.
void TestProxyServer::Process(Client& client)
{
    bool progressed = true;
    while (progressed && !client.done) {
        switch (m_kind) {
        case Kind::Socks4:
        case Kind::Socks4A:
            progressed = ProcessSocks4(client);
            break;
        case Kind::Socks5:
            progressed = ProcessSocks5(client);
            break;
        case Kind::Http:
            progressed = ProcessHttp(client);
            break;
        }
    }
}

// Expects version and command, the port at 2–3, an IPv4 address at 4–7 and a zero-terminated user
// from 8. An address of 0.0.0.x with x nonzero is followed by a zero-terminated host name. It
// returns false until everything up to the last terminator is buffered.
bool TestProxyServer::ProcessSocks4(Client& client)
{
    const QByteArray& in = client.input;
    const qsizetype userEnd = in.indexOf('\0', 8);
    if (in.size() < 9 || userEnd < 0)
        return false;
    const bool named = in[4] == 0 && in[5] == 0 && in[6] == 0 && in[7] != 0;
    qsizetype end = userEnd + 1;
    if (named) {
        const qsizetype nameEnd = in.indexOf('\0', end);
        if (nameEnd < 0)
            return false;
        targetHost = in.mid(end, nameEnd - end);
        end = nameEnd + 1;
    } else
        targetHost =
            QHostAddress(static_cast<quint32>(
                             (static_cast<unsigned char>(in[4]) << 24) | (static_cast<unsigned char>(in[5]) << 16) |
                             (static_cast<unsigned char>(in[6]) << 8) | static_cast<unsigned char>(in[7])))
                .toString()
                .toLatin1();
    targetPort = PortAt(in, 2);
    user = in.mid(8, userEnd - 8);
    // Only the request is removed, so bytes the client sent after it reach the target as pending
    // data.
    client.input.remove(0, end);
    // SOCKS 4 has no authentication stage, so any chosen failure refuses here. Socks4 also refuses
    // host names, and Socks4A refuses numeric addresses outside 127.x.
    const bool refuse = m_failure != Failure::None || (m_kind == Kind::Socks4 && named) ||
                        (m_kind == Kind::Socks4A && !named && !targetHost.startsWith("127."));
    // The second byte of the eight-byte reply is 0x5A for granted and 0x5B for rejected; the port
    // and address fields are left zero.
    const QByteArray answer = Bytes({0, static_cast<char>(refuse ? 0x5B : 0x5A), 0, 0, 0, 0, 0, 0});
    if (refuse)
        Refuse(client, answer);
    else
        OpenTunnel(client, answer);
    return true;
}

bool TestProxyServer::ProcessSocks5(Client& client)
{
    QByteArray& in = client.input;
    if (client.stage == 0) {
        // The greeting is version, method count n, then n method bytes; for example, 05 02 00 02
        // offers methods 0 and 2 and is four bytes long.
        if (in.size() < 2 || in.size() < 2 + static_cast<unsigned char>(in[1]))
            return false;
        const QByteArray methods = in.mid(2, static_cast<unsigned char>(in[1]));
        in.remove(0, 2 + methods.size());
        const bool wantsAuthentication = m_failure == Failure::AuthNeeded || m_failure == Failure::RefuseCredentials;
        // Answers with method 0xFF, meaning none acceptable, when UnknownMethod is chosen or when
        // authentication is wanted but method 2 (user and password) is not offered.
        if (m_failure == Failure::UnknownMethod || (wantsAuthentication && !methods.contains('\2'))) {
            Refuse(client, Bytes({5, static_cast<char>(0xFF)}));
            return true;
        }
        client.socket->write(Bytes({5, static_cast<char>(wantsAuthentication ? 2 : 0)}));
        // With authentication the client must send credentials next; otherwise it goes straight to
        // the connect request.
        client.stage = wantsAuthentication ? 1 : 2;
        return true;
    }
    if (client.stage == 1) {
        // Expects version, user length, user, password length, password. The first check makes
        // sure the password-length byte at 2 + user length exists before it is read. For example,
        // 01 03 "bob" 02 "pw" is 3 + 3 + 2 = 8 bytes.
        if (in.size() < 2 || in.size() < 3 + static_cast<unsigned char>(in[1]))
            return false;
        const int userLength = static_cast<unsigned char>(in[1]);
        const int passwordLength = static_cast<unsigned char>(in[2 + userLength]);
        if (in.size() < 3 + userLength + passwordLength)
            return false;
        user = in.mid(2, userLength);
        password = in.mid(3 + userLength, passwordLength);
        in.remove(0, 3 + userLength + passwordLength);
        // RefuseCredentials refuses even credentials that match. The reply 01 01 reports failure,
        // and 01 00 success.
        if (m_failure == Failure::RefuseCredentials || user != m_user || password != m_password) {
            Refuse(client, Bytes({1, 1}));
            return true;
        }
        client.socket->write(Bytes({1, 0}));
        client.stage = 2;
        return true;
    }
    // The request is version, command, reserved, then the address type at 3. Type 1 is four IPv4
    // bytes ending at 8. Any other type is read as a length byte and name, so the port sits at 5 +
    // length; for example, "localhost" puts the port at 14–15, making a 16-byte request.
    if (in.size() < 5)
        return false;
    qsizetype addressEnd = 0;
    if (in[3] == 1) {
        addressEnd = 8;
        // The host is only set once all four bytes are present. The size check below returns false
        // otherwise, and the request is parsed again when more arrives.
        if (in.size() >= addressEnd)
            targetHost = QByteArray::number(static_cast<unsigned char>(in[4])) + '.' +
                         QByteArray::number(static_cast<unsigned char>(in[5])) + '.' +
                         QByteArray::number(static_cast<unsigned char>(in[6])) + '.' +
                         QByteArray::number(static_cast<unsigned char>(in[7]));
    } else {
        addressEnd = 5 + static_cast<unsigned char>(in[4]);
        targetHost = in.mid(5, static_cast<unsigned char>(in[4]));
    }
    if (in.size() < addressEnd + 2)
        return false;
    targetPort = PortAt(in, addressEnd);
    in.remove(0, addressEnd + 2);
    const QByteArray answer =
        Bytes({5, static_cast<char>(m_failure == Failure::RefuseTarget ? 5 : 0), 0, 1, 127, 0, 0, 1, 0, 0});
    if (m_failure == Failure::RefuseTarget)
        Refuse(client, answer);
    else
        OpenTunnel(client, answer);
    return true;
}

bool TestProxyServer::ProcessHttp(Client& client)
{
    // Nothing is parsed until the blank line ending the header block has arrived.
    const qsizetype end = client.input.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QByteArray head = client.input.left(end);
    const QList<QByteArray> lines = head.split('\n');
    // The request line is split into method, target and version; fewer than three parts get a 400.
    const QList<QByteArray> request = lines.front().trimmed().split(' ');
    if (request.size() < 3) {
        Refuse(client, "HTTP/1.1 400 Bad Request\r\n\r\n");
        return true;
    }
    QByteArray credentials;
    // The last Proxy-Authorization Basic header wins. The 27 skipped characters are the
    // lower-cased prefix "proxy-authorization: basic ".
    for (const QByteArray& line : lines)
        if (line.toLower().startsWith("proxy-authorization: basic "))
            credentials = QByteArray::fromBase64(line.mid(27).trimmed());
    // The decoded text is split at the first colon; for example, "bob:pw" gives user "bob" and
    // password "pw".
    user = credentials.left(credentials.indexOf(':'));
    password = credentials.mid(credentials.indexOf(':') + 1);
    const bool wantsAuthentication = m_failure == Failure::AuthNeeded || m_failure == Failure::RefuseCredentials;
    if (m_failure == Failure::UnknownMethod) {
        Refuse(client, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Negotiate\r\n\r\n");
        return true;
    }
    // Credentials are only checked in the authentication failure modes. Otherwise they are
    // recorded but anything passes.
    if (wantsAuthentication && (credentials.isEmpty() || m_failure == Failure::RefuseCredentials || user != m_user ||
                                password != m_password)) {
        Refuse(client,
               "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n\r\n");
        return true;
    }
    // The host and port are split at the last colon; for example, "localhost:8443" gives host
    // "localhost" and port 8443. The header block is consumed, so any later bytes go through the
    // tunnel.
    if (request[0] == "CONNECT") {
        client.input.remove(0, end + 4);
        const qsizetype colon = request[1].lastIndexOf(':');
        targetHost = request[1].left(colon);
        targetPort = static_cast<quint16>(request[1].mid(colon + 1).toUInt());
        if (m_failure == Failure::RefuseTarget)
            Refuse(client, "HTTP/1.1 502 Bad Gateway\r\n\r\n");
        else
            OpenTunnel(client, "HTTP/1.1 200 Connection established\r\n\r\n");
        return true;
    }
    // A plain request for an absolute address: forwarded with the path alone, the rest unchanged.
    const QByteArray address = request[1];
    const qsizetype hostStart = address.indexOf("://") + 3;
    const qsizetype pathStart = address.indexOf('/', hostStart);
    const QByteArray authority = address.mid(hostStart, pathStart < 0 ? -1 : pathStart - hostStart);
    const qsizetype colon = authority.lastIndexOf(':');
    targetHost = colon < 0 ? authority : authority.left(colon);
    targetPort = colon < 0 ? 80 : static_cast<quint16>(authority.mid(colon + 1).toUInt());
    QByteArray forwarded =
        request[0] + ' ' + (pathStart < 0 ? QByteArray("/") : address.mid(pathStart)) + ' ' + request[2] + "\r\n";
    // Header lines go on unchanged except those starting with Proxy-. The trim drops the '\r' that
    // splitting on '\n' leaves behind.
    for (qsizetype index = 1; index < lines.size(); ++index)
        if (!lines[index].toLower().startsWith("proxy-"))
            forwarded += lines[index].trimmed() + "\r\n";
    // The rebuilt request, followed by any body bytes after the header block, becomes the pending
    // data written to the target once it connects.
    client.input = forwarded + "\r\n" + client.input.mid(end + 4);
    ++requestsForwarded;
    // The empty answer means the proxy adds nothing of its own, and the client sees only what the
    // target replies.
    OpenTunnel(client, QByteArray());
    return true;
}

void TestProxyServer::OpenTunnel(Client& client, const QByteArray& answer)
{
    // Marking the client done first stops the parser in Accept's handler. The target socket is a
    // child of the client socket, so it is destroyed with it.
    client.done = true;
    client.target = new QTcpSocket(client.socket);
    QTcpSocket* target = client.target;
    QTcpSocket* socket = client.socket;
    const QByteArray pending = client.input;
    client.input.clear();
    // `pending` is captured by value because the client's buffer is cleared above. The answer is
    // written only after the target connects, so a failed connect reaches the client as a
    // disconnect with no answer.
    connect(target, &QTcpSocket::connected, this, [this, target, socket, answer, pending] {
        ++tunnelsOpened;
        socket->write(answer);
        target->write(pending);
    });
    // Each relay uses a socket as its context object, so it is dropped automatically when either
    // socket is destroyed.
    connect(target, &QTcpSocket::errorOccurred, socket, [socket] { socket->disconnectFromHost(); });
    connect(target, &QTcpSocket::readyRead, socket, [target, socket] { socket->write(target->readAll()); });
    connect(socket, &QTcpSocket::readyRead, target, [target, socket] { target->write(socket->readAll()); });
    connect(target, &QTcpSocket::disconnected, socket, [socket] { socket->disconnectFromHost(); });
    connect(socket, &QTcpSocket::disconnected, target, [target] { target->disconnectFromHost(); });
    // Only loopback targets are ever reached.
    target->connectToHost(QHostAddress::LocalHost, targetPort);
}

// `done` is set first so any later input is ignored. disconnectFromHost lets the queued answer be
// written before the connection closes.
void TestProxyServer::Refuse(Client& client, const QByteArray& answer)
{
    client.done = true;
    client.socket->write(answer);
    client.socket->disconnectFromHost();
}
