/*
 * A loopback HTTP server for avatar downloads and multipart uploads. Each connection's bytes
 * gather in m_received until the head and the body given by Content-Length have both arrived. Then
 * reading stops, and Answer routes by method and path to AnswerDownload or AnswerUpload. Each of
 * those first uses up a queued scripted answer if there is one. Tokens from IssueToken map to
 * users, uploads replace the user's entry in m_avatars and then report its MD5, and every Send
 * closes the connection after writing.
 */
#include "AvatarHttpServer.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Separates a request's head from its body; PictureOf also uses it to find where the part's head
// ends.
const QByteArray kHeadEnd = QByteArrayLiteral("\r\n\r\n");
const QByteArray kBoundary = QByteArrayLiteral("AaB03x");
// One byte more than 1 MiB, used for the "oversized" scripted answer.
constexpr qsizetype kOversized = 1024 * 1024 + 1;
// The only names Script accepts. "silent" has no branch in AnswerScripted, so it is taken and
// journalled but nothing is sent.
const QStringList kAnswers = {QStringLiteral("404"),       QStringLiteral("500"),    QStringLiteral("short"),
                              QStringLiteral("oversized"), QStringLiteral("refuse"), QStringLiteral("garbage"),
                              QStringLiteral("close"),     QStringLiteral("silent")};

// Matches the header name without regard to case and returns the first matching line's value.
// Lines are split on '\n', and trimmed() drops the trailing '\r'. A missing header gives an empty
// value.
QByteArray HeaderValue(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// The picture of a multipart body with the boundary "AaB03x": the bytes between the part's head and the final
// boundary; empty when the body is not of that form.
QByteArray PictureOf(const QByteArray& body)
{
    const QByteArray opening = "--" + kBoundary + "\r\n";
    const QByteArray closing = "\r\n--" + kBoundary + "--\r\n";
    if (!body.startsWith(opening) || !body.endsWith(closing))
        return {};
    // Looks for the part's blank line only after the opening boundary. Worked example: opening 10
    // bytes, part head "H: v", blank line at 14, picture "PNG" from 18, closing of 14 bytes, total
    // 35, so mid(18, 35-14-18) gives "PNG".
    const qsizetype partHead = body.indexOf(kHeadEnd, opening.size());
    // The part's head must end no later than where the closing boundary starts; otherwise the
    // picture would have a negative length.
    if (partHead < 0 || partHead + kHeadEnd.size() > body.size() - closing.size())
        return {};
    const qsizetype start = partHead + kHeadEnd.size();
    return body.mid(start, body.size() - closing.size() - start);
}

} // namespace

AvatarHttpServer::AvatarHttpServer(UploadSink uploaded, JournalSink journal)
    : m_uploaded(std::move(uploaded)), m_journal(std::move(journal))
{
    // No context object is given, so the lambda relies on this server outliving m_server's
    // signals; it does, because m_server is a member.
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] { OnNewConnection(); });
}

bool AvatarHttpServer::Listen(quint16 port, QString* error)
{
    if (m_server.listen(QHostAddress::LocalHost, port))
        return true;
    if (error != nullptr)
        *error = QStringLiteral("avatar port %1: %2").arg(port).arg(m_server.errorString());
    return false;
}

// 12 random bytes give 24 hex digits. Tokens are never removed, so every token issued for a user
// stays valid for later requests.
QString AvatarHttpServer::IssueToken(const QString& user)
{
    QByteArray bytes(12, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    const QString token = QString::fromLatin1(bytes.toHex());
    m_tokens.insert(token, user);
    return token;
}

void AvatarHttpServer::SetAvatar(const QString& user, const QByteArray& picture)
{
    m_avatars[user] = picture;
}

QString AvatarHttpServer::AvatarMd5(const QString& user) const
{
    const auto avatar = m_avatars.find(user);
    if (avatar == m_avatars.end())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(avatar->second, QCryptographicHash::Md5).toHex());
}

// An unknown name returns false and leaves the queue unchanged.
bool AvatarHttpServer::Script(const QString& answer)
{
    if (!kAnswers.contains(answer))
        return false;
    m_script << answer;
    return true;
}

void AvatarHttpServer::OnNewConnection()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // The socket is the context, so both handlers go away with it. The partial buffer is
        // dropped so that m_received holds no stale pointer.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            m_received.remove(socket);
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { OnReadyRead(socket); });
    }
}

// Appends whatever arrived and waits until the head is whole. A head still unfinished beyond
// kMaxHeadBytes is aborted with no answer.
void AvatarHttpServer::OnReadyRead(QTcpSocket* socket)
{
    QByteArray& received = m_received[socket];
    received += socket->readAll();
    const qsizetype headEnd = received.indexOf(kHeadEnd);
    if (headEnd < 0) {
        if (received.size() > kMaxHeadBytes)
            socket->abort();
        return;
    }
    const QByteArray head = received.left(headEnd);
    // A missing or non-numeric Content-Length reads as 0, so the body is taken as empty. A
    // negative length, or one over kMaxBodyBytes, gets 413.
    const qsizetype length = HeaderValue(head, "Content-Length").toLongLong();
    if (length < 0 || length > kMaxBodyBytes) {
        Send(socket, 413, "<error/>");
        return;
    }
    // Waits for the whole body; bytes past Content-Length are ignored.
    if (received.size() - headEnd - kHeadEnd.size() < length)
        return;
    const QByteArray body = received.mid(headEnd + kHeadEnd.size(), length);
    // Dropping the buffer and the readyRead handler makes each connection carry one request; later
    // bytes are never parsed.
    m_received.remove(socket);
    socket->disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    Answer(socket, head, body);
}

void AvatarHttpServer::Answer(QTcpSocket* socket, const QByteArray& head, const QByteArray& body)
{
    // value() gives an empty word when the request line is short, so a malformed line falls
    // through to 404.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray method = requestLine.value(0);
    const QUrl target(QString::fromLatin1(requestLine.value(1)));
    const QString token = QUrlQuery(target).queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded);
    m_journal(QStringLiteral("avatar ") + QString::fromLatin1(method) + u' ' +
              QString::fromLatin1(requestLine.value(1)) + u' ' + QString::number(body.size()));
    // The raw path is checked for the prefix, but the decoded path is handed on. The upload path
    // must be exactly "/taved/", and its query only supplies the token.
    if (method == "GET" && target.path().startsWith(u"/avatar/"))
        return AnswerDownload(socket, target.path(QUrl::FullyDecoded), token);
    if (method == "POST" && target.path() == u"/taved/")
        return AnswerUpload(socket, head, body, token);
    // Scripted answers never apply to unrouted requests.
    Send(socket, 404, {});
}

// Returns true whenever an answer was queued, even for "silent", which writes nothing and leaves
// the connection open.
bool AvatarHttpServer::AnswerScripted(QTcpSocket* socket)
{
    if (m_script.isEmpty())
        return false;
    const QString answer = m_script.takeFirst();
    m_journal(QStringLiteral("avatar answer ") + answer);
    if (answer == u"404" || answer == u"500") {
        Send(socket, answer.toInt(), {});
    } else if (answer == u"short") {
        // Declares 1000 bytes but sends 10 and then closes.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n"
                      "0123456789");
        socket->disconnectFromHost();
    } else if (answer == u"oversized") {
        Send(socket, 200, QByteArray(kOversized, 'x'), "image/png");
    } else if (answer == u"refuse") {
        Send(socket, 200, "<error code='1'/>");
    } else if (answer == u"garbage") {
        Send(socket, 200, "no xml here");
    } else if (answer == u"close") {
        // abort() drops the connection without sending an answer.
        socket->abort();
    }
    return true;
}

void AvatarHttpServer::AnswerDownload(QTcpSocket* socket, const QString& path, const QString& token)
{
    // Scripted answers take precedence over the token check.
    if (AnswerScripted(socket))
        return;
    if (!m_tokens.contains(token))
        return Send(socket, 403, {});
    // Section 2 of "/avatar/ala/0" is "ala"; the part after the user is ignored.
    const QString user = path.section(u'/', 2, 2);
    const auto avatar = m_avatars.find(user);
    if (avatar == m_avatars.end())
        return Send(socket, 404, {});
    Send(socket, 200, avatar->second, "image/png");
}

void AvatarHttpServer::AnswerUpload(QTcpSocket* socket, const QByteArray& head, const QByteArray& body,
                                    const QString& token)
{
    if (AnswerScripted(socket))
        return;
    const auto user = m_tokens.constFind(token);
    // Upload failures are HTTP 200 with an XML error code, unlike downloads, which use HTTP status
    // codes.
    if (user == m_tokens.constEnd())
        return Send(socket, 200, "<error code='403'/>");
    if (!HeaderValue(head, "Content-Type").contains("boundary=" + kBoundary))
        return Send(socket, 200, "<error code='400'/>");
    const QByteArray picture = PictureOf(body);
    if (picture.isEmpty())
        return Send(socket, 200, "<error code='400'/>");
    // The picture is stored, the reply is written, and only then does the sink hear the new MD5.
    m_avatars[*user] = picture;
    Send(socket, 200, "<ok/>");
    m_uploaded(*user, AvatarMd5(*user));
}

// The reason phrase is always "Answer". The socket is closed after the write, so each connection
// gets one answer.
void AvatarHttpServer::Send(QTcpSocket* socket, int status, const QByteArray& body, const QByteArray& type)
{
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " Answer\r\nContent-Type: " + type +
                  "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}
