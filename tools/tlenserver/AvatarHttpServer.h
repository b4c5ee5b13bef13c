#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <functional>
#include <map>

class QTcpSocket;

// The avatar side of the Tlen server, plain HTTP on a port of its own: every login gets a token ("<avatar><token>"
// on the stream); GET "/avatar/USER/TYPE?t=TOKEN" answers the user's avatar (404 when there is none, 403 for an
// unknown token); POST "/taved/?cmd=save&t=TOKEN&access=1&type=TYPE" with a multipart body (boundary "AaB03x", one
// part holding the picture) stores the token's user's avatar and answers "<ok/>". Answers scripted with Script go
// first, one per request, in order.
class AvatarHttpServer
{
public:
    // After an upload: (user, MD5 of the new avatar).
    using UploadSink = std::function<void(const QString& user, const QString& md5)>;
    using JournalSink = std::function<void(const QString&)>;

    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 4 * 1024 * 1024;

    AvatarHttpServer(UploadSink uploaded, JournalSink journal);

    bool Listen(quint16 port, QString* error);
    quint16 Port() const { return m_server.serverPort(); }

    // A new token for a login of `user`.
    QString IssueToken(const QString& user);
    void SetAvatar(const QString& user, const QByteArray& picture);
    // The MD5 of the user's avatar as lower-case hexadecimal digits; empty without one.
    QString AvatarMd5(const QString& user) const;
    // The answer to the next request: "404", "500", "short" (a 200 whose body ends before its length),
    // "oversized" (a 200 with 1 MiB and one byte), "refuse" (an upload answered "<error/>"), "garbage" (an upload
    // answered with no XML), "close" (the connection closed without an answer), "silent" (the connection held open
    // without an answer).
    bool Script(const QString& answer);

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QByteArray& head, const QByteArray& body);
    void AnswerDownload(QTcpSocket* socket, const QString& path, const QString& token);
    void AnswerUpload(QTcpSocket* socket, const QByteArray& head, const QByteArray& body, const QString& token);
    bool AnswerScripted(QTcpSocket* socket);
    void Send(QTcpSocket* socket, int status, const QByteArray& body, const QByteArray& type = "text/xml");

    QTcpServer m_server;
    UploadSink m_uploaded;
    JournalSink m_journal;
    QHash<QString, QString> m_tokens;        // token -> user
    std::map<QString, QByteArray> m_avatars; // user -> picture
    QStringList m_script;
    QHash<QTcpSocket*, QByteArray> m_received;
};
