#pragma once

#include "PacketElement.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <map>

class QTcpSocket;

// The picture side of the Tlen server. A client announces a picture on the stream (`message` type "pic" with "crc",
// "idt", "size"); the server answers with the first notice ("crc_c" "n"). The client then opens a connection to the
// picture port and sends "<pic auth t='p' to size idt/>"; the server checks the credential and answers on the stream
// with the second notice (from "ps", with "st", "rt" and "idt"). The client sends "<pic st idt/>" and the picture's
// bytes, which the server checks against the announced size and CRC-32; the final `message` (pid "1001") ends it.
//
// Journal lines: "picture announce IDT SIZE", "picture connect", "picture ok IDT SIZE CRC", "picture bad IDT WHY",
// "picture done IDT", "picture fault NAME".
class PictureServer
{
public:
    // Sends a packet on the stream of connection N.
    using StreamSink = std::function<void(int connection, const QByteArray& packet)>;
    using JournalSink = std::function<void(const QString&)>;

    PictureServer(QString auth, StreamSink stream, JournalSink journal);

    bool Listen(quint16 port, QString* error);
    quint16 Port() const { return m_server.serverPort(); }

    // A `message` of type "pic" that connection N sent.
    void OnStreamMessage(int connection, const PacketElement& message);
    // The next picture connection: "refuse" closes it at once, "cut" resets it after its first line, "hold" keeps it
    // open without the second notice; "quiet" leaves the next announcement without its first notice.
    bool Script(const QString& fault);

    static constexpr qsizetype kMaxLineBytes = 4096;

private:
    struct Picture
    {
        int connection = 0;
        qint64 size = 0;
        QString crc;
        QString st;
    };
    struct Link
    {
        QByteArray received;
        QString idt;
        int stage = 0; // 0 first line, 1 second line, 2 bytes
        QString fault;
    };

    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    // Takes one `pic` line off the front; empty until a whole one came.
    static QByteArray TakeLine(QByteArray& received);
    static QString LineAttribute(const QByteArray& line, const char* name);
    bool OnIntroduction(QTcpSocket* socket, Link& link, const QByteArray& line);
    bool OnStart(Link& link, const QByteArray& line);
    void CheckBytes(const Link& link);
    void Fail(QTcpSocket* socket, const QString& idt, const QString& why);

    QString m_auth;
    StreamSink m_stream;
    JournalSink m_journal;
    QTcpServer m_server;
    std::map<QString, Picture> m_pictures; // by idt
    QHash<QTcpSocket*, Link> m_links;
    QStringList m_script;
    bool m_quiet = false;
};
