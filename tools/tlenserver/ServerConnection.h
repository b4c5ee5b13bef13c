#pragma once

#include "FaultPlan.h"
#include "StreamReader.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QTcpSocket;
class StreamCipher;
class TlenServer;

// One client's connection to the server, on the thread of the server's event loop: the plain stream opening and key
// exchange, then the encrypted stream with the login, the roster and whatever the tests send, under the faults
// the connection was given when it was accepted. Everything it reads and sends goes to the server's journal.
class ServerConnection : public QObject
{
public:
    ServerConnection(TlenServer& server, int id, QTcpSocket* socket, const ConnectionFaults& faults);
    ~ServerConnection() override;

    int Id() const { return m_id; }
    // The account logged in on this connection; empty before the login.
    const QString& User() const { return m_user; }
    // user@domain/resource, the resource as the login named it.
    QString Jid() const;
    bool Open() const { return !m_closing && !m_closed; }
    // Whether the client has sent its own presence.
    bool PresenceSent() const { return m_presenceSent; }
    void SetPresenceSent() { m_presenceSent = true; }

    void Start();
    // Sends a packet (encrypted once the key is agreed, padded with blanks, or with NULs under nul-padding).
    void SendPacket(const QByteArray& text);
    // Ends the stream from the server's side: "</s>", padded with NULs unless blank-end.
    void SendEnd();
    void Close();
    // Ends the connection with a reset (RST) at once, dropping what is still to be sent.
    void Reset();

private:
    void OnReadyRead();
    void OnDisconnected();
    void Take(const StreamReader::Item& item);
    void TakePacket(const PacketElement& packet);
    void OnOpening();
    void OnKeyExchange(const PacketElement& cipher);
    void OnLogin(const PacketElement& iq);
    void OnRosterRequest(const PacketElement& iq);
    void OnConfigRequest(const PacketElement& iq);
    void OnStreamEnd();
    // Meets the faults set for this stage; false when the connection was closed.
    bool Reach(Stage stage);
    QString LoginFault(const PacketElement& iq, const QString& user) const;
    void SendPadded(const QByteArray& text, char padding);
    void SendBytes(const QByteArray& bytes);
    void SendNextPiece();
    void Journal(const QString& event, const QByteArray& text = {});

    TlenServer& m_server;
    const int m_id;
    QTcpSocket* m_socket;
    const ConnectionFaults m_faults;
    StreamReader m_reader;
    std::unique_ptr<StreamCipher> m_cipher;
    QByteArray m_encrypted;
    QByteArray m_sessionId;
    QByteArray m_sendIv;
    QString m_user;
    QString m_resource;
    bool m_presenceSent = false;
    bool m_silent = false;
    bool m_closing = false;
    bool m_closed = false;
    QByteArray m_outgoing;
    QTimer m_pieceTimer;
};
