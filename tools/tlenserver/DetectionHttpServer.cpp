/*
 * A loopback HTTP server that answers the detection and advert GET requests with short XML.
 * OnReadyRead keeps the head on a socket property until its blank line arrives, then stops
 * reading. RequestTarget pulls the target from the head, and Answer checks its path. Answer asks
 * m_choice for the answer's kind and journals it, then writes the reply, writes nothing, or leaves
 * the socket open.
 */
#include "DetectionHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

const QByteArray kHeadEnd = QByteArrayLiteral("\r\n\r\n");

// Builds a complete response with Content-Length set to the body's size and "Connection: close".
QByteArray Reply(int status, const QByteArray& reason, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The answer kind's name as it appears in the journal; Normal is logged as "ok".
QByteArray AnswerName(HttpAnswer answer)
{
    switch (answer) {
    case HttpAnswer::Normal:
        return "ok";
    case HttpAnswer::Garbage:
        return "garbage";
    case HttpAnswer::Cut:
        return "cut";
    case HttpAnswer::Short:
        return "short";
    case HttpAnswer::Error:
        return "error";
    case HttpAnswer::Close:
        return "close";
    case HttpAnswer::Silence:
        return "silence";
    }
    return {};
}

} // namespace

DetectionHttpServer::DetectionHttpServer(AnswerChoice choice, JournalSink journal)
    : m_choice(std::move(choice)), m_journal(std::move(journal))
{
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] { OnNewConnection(); });
}

bool DetectionHttpServer::Listen(quint16 port, QString* error)
{
    if (m_server.listen(QHostAddress::LocalHost, port))
        return true;
    if (error != nullptr)
        *error = QStringLiteral("HTTP port %1: %2").arg(port).arg(m_server.errorString());
    return false;
}

void DetectionHttpServer::OnNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { OnReadyRead(socket); });
    }
}

void DetectionHttpServer::OnReadyRead(QTcpSocket* socket)
{
    // The head so far is kept on the socket itself until it is whole.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    // A head still incomplete beyond kMaxRequestBytes is closed with no reply.
    if (!head.contains(kHeadEnd)) {
        if (head.size() > kMaxRequestBytes)
            socket->disconnectFromHost();
        else
            socket->setProperty("head", head);
        return;
    }
    socket->setProperty("head", QByteArray());
    // One request per connection: anything after the head, including any body, is never read.
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    Answer(socket, RequestTarget(head));
}

void DetectionHttpServer::Answer(QTcpSocket* socket, const QByteArray& target)
{
    // Strips the query. A non-GET head gives an empty target and so gets 404.
    const QByteArray path = target.contains('?') ? target.left(target.indexOf('?')) : target;
    const bool detection = path == "/4starters.php";
    if (!detection && path != "/init_rotate.php") {
        m_journal(QStringLiteral("http ") + QString::fromLatin1(target) + QStringLiteral(" 404"));
        socket->write(Reply(404, "Not Found", {}));
        socket->disconnectFromHost();
        return;
    }
    // m_choice is consulted only for the two known paths.
    const HttpAnswer answer = m_choice(detection);
    m_journal(QStringLiteral("http ") + QString::fromLatin1(target) + QLatin1Char(' ') +
              QString::fromLatin1(AnswerName(answer)));
    // Silence neither writes nor disconnects, so the client waits on an open connection.
    if (answer == HttpAnswer::Silence)
        return;
    if (answer == HttpAnswer::Error)
        socket->write(Reply(500, "Internal Server Error", "error"));
    else if (answer != HttpAnswer::Close)
        socket->write(Reply(200, "OK", AnswerBody(detection, answer, socket->peerAddress().toString(), Port())));
    socket->disconnectFromHost();
}

QByteArray DetectionHttpServer::AnswerBody(bool detection, HttpAnswer answer, const QString& clientAddress,
                                           quint16 port)
{
    const QByteArray address = clientAddress.toLatin1();
    switch (answer) {
    case HttpAnswer::Garbage:
        return "<<garbage>>&&</not-xml>";
    case HttpAnswer::Cut:
        return detection ? "<t s='127.0.0.1' i='" + address.left(3) : "<a u='http://127.0.0.1:";
    case HttpAnswer::Short:
        // Detection names a four-character server; the advert lacks its "u" attribute.
        return detection ? "<t s='a.pl' i='" + address + "'/>" : "<a/>";
    default:
        break;
    }
    if (detection)
        return "<t s='127.0.0.1' i='" + address + "'/>";
    return "<a u='http://127.0.0.1:" + QByteArray::number(port) + "/advert.html'/>";
}

QByteArray DetectionHttpServer::RequestTarget(const QByteArray& head)
{
    const QByteArray line = head.left(head.indexOf("\r\n"));
    const QList<QByteArray> words = line.split(' ');
    // Needs exactly three words, as in "GET /4starters.php?u=1 HTTP/1.1"; doubled spaces create
    // empty words and fail the check.
    if (words.size() != 3 || words[0] != "GET" || !words[2].startsWith("HTTP/1."))
        return {};
    return words[1];
}
