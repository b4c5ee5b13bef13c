#pragma once

#include "AsyncSocketExLayer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>

struct ssl_st;
struct ssl_ctx_st;
struct bio_st;
struct x509_st;
struct x509_store_ctx_st;

// What the SSL layer tells of the server's certificate when it asks about it.
struct t_SslCertData
{
    QString subjectOrganization;
    QString subjectCommonName;
    QString subjectEmail;
    QString subjectCountry;
    QString issuerCommonName;
    int validUntilYear = 0;
    int validUntilMonth = 0;
    int validUntilDay = 0;
    uint8_t sha256[32] = {}; // of the certificate's DER form
    QString host;            // the server the connection was made to, and its port
    unsigned port = 0;
    int priv_data = 0; // the id of the question, which the reply names
};

// TLS on OpenSSL. Bytes pass unchanged until InitSSLConnection; then the layer runs a client handshake with the
// connect host as server name, verified against the system's trust store (OpenSSL's default paths, which honour
// SSL_CERT_FILE) and the PEM certificates of the certificate store file when it exists: chain, dates and host name.
//
// A certificate that fails verification suspends the handshake and asks the socket's owner through a layer message
// (kLayerSpecific, code kCertificateQuestion, the OpenSSL verification result, 19 for a self-signed one in the
// chain); SetNotifyReply resumes it. Further layer messages: kInfo with 0 once established, kFailure with a code.
//
// Send may come from any thread: the layer's state is guarded by its own lock, which is never held while a
// notification goes up.
class CAsyncSslSocketLayer : public CAsyncSocketExLayer
{
public:
    CAsyncSslSocketLayer();
    ~CAsyncSslSocketLayer() override;

    static constexpr int kInfo = 0;
    static constexpr int kFailure = 1;
    static constexpr int kCertificateQuestion = 2;

    // Failure codes of kFailure.
    static constexpr int kFailureHandshake = 1;
    static constexpr int kFailureCertificateRejected = 2;
    static constexpr int kFailureSetup = 3;

    void SetCertStorage(const QString& path);
    // Starts the client handshake on the connected socket; nonzero when it could start.
    int InitSSLConnection(bool clientMode);
    bool GetPeerCertificateData(t_SslCertData& data) const;
    // Answers the certificate question `id` (code kCertificateQuestion): 1 accepts, 0 rejects. A reply naming no
    // open question is dropped.
    void SetNotifyReply(int id, int code, int accept);

protected:
    int Connect(const QString& host, unsigned port) override;
    int Send(const void* data, int length) override;
    int Receive(void* buffer, int size) override;
    void OnReceive(int errorCode) override;
    void OnSend(int errorCode) override;

private:
    enum class State
    {
        Plain,
        Handshaking,
        AwaitingReply,
        Established,
        Failed
    };
    enum class Decision
    {
        None,
        Accept,
        Reject
    };

    static int VerifyCallback(x509_store_ctx_st* store, void* layer);
    int Verify(x509_store_ctx_st* store);
    void CaptureCertificate(x509_st* certificate);

    // Drives the handshake under the lock; answers what to tell the owner afterwards.
    struct Outcome
    {
        int message = -1; // a layer message code, -1 for none
        intptr_t parameter = 0;
        bool receivable = false; // decrypted data may wait for the owner
        bool writable = false;   // the owner may send (again)
    };
    Outcome Advance();
    void Report(const Outcome& outcome);
    bool FlushToNetwork();
    void DrainNetwork();

    mutable std::recursive_mutex m_lock;
    State m_state = State::Plain;
    Decision m_decision = Decision::None;
    QString m_host;
    unsigned m_port = 0;
    QString m_certStorage;
    ssl_ctx_st* m_context = nullptr;
    ssl_st* m_ssl = nullptr;
    bio_st* m_networkIn = nullptr;  // bytes from the network, for OpenSSL
    bio_st* m_networkOut = nullptr; // bytes of OpenSSL, for the network
    QByteArray m_pendingOut;        // taken from OpenSSL, not yet by the network
    int m_verifyResult = 0;
    int m_questionId = 0;
    t_SslCertData m_certificate;
    bool m_hasCertificate = false;
};
