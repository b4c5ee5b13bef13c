#pragma once

#include "FaultPlan.h"

#include <QByteArray>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// The HTTP side of the Tlen server: GET "/4starters.php" answers with the server to use (127.0.0.1, where the
// stream listens) and the address the client is seen from, GET "/init_rotate.php" with an advert address; any other
// request gets 404. One request per connection, answered and closed, unless a fault says otherwise.
class DetectionHttpServer
{
public:
    // The answer's kind for a request (detection or advert), and where journal lines go.
    using AnswerChoice = std::function<HttpAnswer(bool detection)>;
    using JournalSink = std::function<void(const QString&)>;

    static constexpr qsizetype kMaxRequestBytes = 16 * 1024;

    DetectionHttpServer(AnswerChoice choice, JournalSink journal);

    bool Listen(quint16 port, QString* error);
    quint16 Port() const { return m_server.serverPort(); }

    // The body of the answer of that kind; the request line is what the client asked for.
    static QByteArray AnswerBody(bool detection, HttpAnswer answer, const QString& clientAddress, quint16 port);
    // The request target ("/4starters.php?u=...") of a request head, or empty when the head is not a GET request.
    static QByteArray RequestTarget(const QByteArray& head);

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QByteArray& target);

    QTcpServer m_server;
    AnswerChoice m_choice;
    JournalSink m_journal;
};
