#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTcpSocket>

#include <openssl/evp.h>

#include <functional>

// A Tlen client of the tests' own, on OpenSSL alone: it speaks the stream to the server as the plug-in should, so
// that the server is checked against something other than itself.
class TestClient
{
public:
    explicit TestClient(quint16 port);
    ~TestClient();

    bool WaitConnected();
    // How long each step waits for the server (5 s unless set).
    void SetTimeout(int timeoutMs) { m_timeoutMs = timeoutMs; }
    // Waits until the bytes received so far (plain, then decrypted) hold the text; false when they do not, or when
    // the connection closed first.
    bool WaitFor(const QByteArray& text);
    bool WaitClosed();
    bool Closed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }

    void SendPlain(const QByteArray& text);
    // Pads with blanks to whole blocks and encrypts.
    void SendEncrypted(const QByteArray& text);

    // Opening, the server's stream element, the key exchange; true once the server said "ok".
    bool Open();
    QMap<QString, QString> OpeningAttributes() const;
    bool AgreeKey();
    // Opening, key and login; true when the server answered the login with "result".
    bool LogIn(const QByteArray& user, const QByteArray& password);
    // Asks for the roster; true once the whole answer is here.
    bool GetRoster();
    // The login with the digest of the session id and the password, or with the digest given.
    void SendLogin(const QByteArray& user, const QByteArray& password, const QByteArray& id,
                   const QByteArray& digest = {});

    static QByteArray Digest(const QByteArray& sessionId, const QByteArray& password);
    QByteArray SessionId() const { return OpeningAttributes().value(QStringLiteral("i")).toLatin1(); }
    const QByteArray& Plain() const { return m_plain; }
    const QByteArray& Decrypted() const { return m_decrypted; }
    int Reads() const { return m_reads; }

private:
    void OnReadyRead();
    bool Until(const std::function<bool()>& condition);

    QTcpSocket m_socket;
    EVP_CIPHER_CTX* m_encrypt = nullptr;
    EVP_CIPHER_CTX* m_decrypt = nullptr;
    QByteArray m_plain;
    QByteArray m_encrypted;
    QByteArray m_decrypted;
    int m_reads = 0;
    int m_timeoutMs = 5000;
};
