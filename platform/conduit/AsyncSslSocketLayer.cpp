/*
 * Runs a TLS client over the layer below with OpenSSL and two memory BIOs. Network bytes are
 * drained into m_networkIn through ReceiveNext, and whatever OpenSSL writes to m_networkOut is
 * pushed down with SendNext; m_pendingOut keeps the part the network refuses. Until
 * InitSSLConnection the layer passes everything through unchanged. Handshake steps run in Advance
 * under m_lock and return an Outcome, which Report turns into layer messages and notifications
 * once the lock is released. A certificate that fails verification pauses the handshake until
 * SetNotifyReply answers the numbered question.
 */
#include "AsyncSslSocketLayer.h"

#include "AsyncSocketEx.h"

#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <ctime>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// Takes the first entry of `nid`, converted to UTF-8; it answers an empty string when the entry is
// absent or cannot be converted, and frees the buffer OpenSSL allocated.
QString NameEntry(X509_NAME* name, int nid)
{
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return QString();
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    if (length < 0)
        return QString();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    OPENSSL_free(utf8);
    return text;
}

// True for IPv4 or IPv6 literal text; the buffer is sized for IPv6, so it fits both.
bool IsAddress(const QString& host)
{
    const QByteArray text = host.toLatin1();
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.constData(), address) == 1 || inet_pton(AF_INET6, text.constData(), address) == 1;
}

} // namespace

CAsyncSslSocketLayer::CAsyncSslSocketLayer() = default;

CAsyncSslSocketLayer::~CAsyncSslSocketLayer()
{
    // Both free functions accept null, which covers a layer that never started TLS.
    SSL_free(m_ssl); // frees both memory BIOs with it
    SSL_CTX_free(m_context);
}

void CAsyncSslSocketLayer::SetCertStorage(const QString& path)
{
    std::lock_guard lock(m_lock);
    m_certStorage = path;
}

int CAsyncSslSocketLayer::Connect(const QString& host, unsigned port)
{
    {
        std::lock_guard lock(m_lock);
        // The host is kept for SNI, for the name check and for the captured certificate data.
        m_host = host;
        m_port = port;
    }
    return ConnectNext(host, port);
}

int CAsyncSslSocketLayer::InitSSLConnection(bool clientMode)
{
    Outcome outcome;
    {
        std::lock_guard lock(m_lock);
        // TLS starts only in client mode and only once, from Plain; otherwise the answer is 0 and
        // nothing changes.
        if (!clientMode || m_state != State::Plain)
            return 0;
        m_context = SSL_CTX_new(TLS_client_method());
        if (m_context == nullptr)
            return 0;
        SSL_CTX_set_default_verify_paths(m_context);
        // The extra store is added on top of the system defaults, and only when the path names an
        // existing file.
        if (!m_certStorage.isEmpty() && QFileInfo(m_certStorage).isFile())
            SSL_CTX_load_verify_locations(
                m_context, QFileInfo(m_certStorage).absoluteFilePath().toLocal8Bit().constData(), nullptr);
        SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
        // Verification runs through VerifyCallback, so the owner can decide about a failing
        // certificate instead of the handshake failing at once.
        SSL_CTX_set_cert_verify_callback(m_context, VerifyCallback, this);

        m_ssl = SSL_new(m_context);
        m_networkIn = BIO_new(BIO_s_mem());
        m_networkOut = BIO_new(BIO_s_mem());
        // Any allocation failure answers 0 with the state still Plain.
        if (m_ssl == nullptr || m_networkIn == nullptr || m_networkOut == nullptr)
            return 0;
        SSL_set_bio(m_ssl, m_networkIn, m_networkOut);
        const QByteArray host = m_host.toUtf8();
        // An IP literal is checked against the certificate's IP entries; a name is sent as SNI and
        // checked against the certificate's names.
        if (IsAddress(m_host))
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), host.constData());
        else {
            SSL_set_tlsext_host_name(m_ssl, host.constData());
            SSL_set1_host(m_ssl, host.constData());
        }
        SSL_set_connect_state(m_ssl);
        m_state = State::Handshaking;
        // This first step writes the opening handshake record, which Advance flushes. Report runs
        // after the block so callbacks run without m_lock held.
        outcome = Advance();
    }
    Report(outcome);
    return 1;
}

int CAsyncSslSocketLayer::VerifyCallback(x509_store_ctx_st* store, void* layer)
{
    return static_cast<CAsyncSslSocketLayer*>(layer)->Verify(store);
}

int CAsyncSslSocketLayer::Verify(x509_store_ctx_st* store)
{
    // After the owner's answer, Accept passes the certificate unchecked, while Reject fails it,
    // which Advance reports as kFailureCertificateRejected.
    if (m_decision == Decision::Accept)
        return 1;
    if (m_decision == Decision::Reject) {
        X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }
    // The normal chain check runs first. On failure the error and the certificate are kept, and
    // SSL_set_retry_verify with answer 1 pauses the handshake (SSL_ERROR_WANT_RETRY_VERIFY)
    // instead of failing it.
    if (X509_verify_cert(store) == 1)
        return 1;
    m_verifyResult = X509_STORE_CTX_get_error(store);
    CaptureCertificate(X509_STORE_CTX_get0_cert(store));
    SSL_set_retry_verify(m_ssl);
    return 1;
}

void CAsyncSslSocketLayer::CaptureCertificate(x509_st* certificate)
{
    // Clearing first leaves no field of an earlier certificate behind; m_hasCertificate is false
    // when the store held none.
    m_certificate = t_SslCertData();
    m_hasCertificate = certificate != nullptr;
    if (certificate == nullptr)
        return;
    X509_NAME* subject = X509_get_subject_name(certificate);
    m_certificate.subjectOrganization = NameEntry(subject, NID_organizationName);
    m_certificate.subjectCommonName = NameEntry(subject, NID_commonName);
    m_certificate.subjectEmail = NameEntry(subject, NID_pkcs9_emailAddress);
    m_certificate.subjectCountry = NameEntry(subject, NID_countryName);
    m_certificate.issuerCommonName = NameEntry(X509_get_issuer_name(certificate), NID_commonName);
    tm until{};
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1.
    if (ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &until) == 1) {
        m_certificate.validUntilYear = until.tm_year + 1900;
        m_certificate.validUntilMonth = until.tm_mon + 1;
        m_certificate.validUntilDay = until.tm_mday;
    }
    unsigned int length = 0;
    X509_digest(certificate, EVP_sha256(), m_certificate.sha256, &length);
    m_certificate.host = m_host;
    m_certificate.port = m_port;
}

bool CAsyncSslSocketLayer::GetPeerCertificateData(t_SslCertData& data) const
{
    std::lock_guard lock(m_lock);
    if (!m_hasCertificate)
        return false;
    data = m_certificate;
    // priv_data carries the current question number so that the owner can hand it back to
    // SetNotifyReply.
    data.priv_data = m_questionId;
    return true;
}

void CAsyncSslSocketLayer::SetNotifyReply(int id, int code, int accept)
{
    Outcome outcome;
    {
        std::lock_guard lock(m_lock);
        // A reply is ignored when it has another code, when no question is pending, when it
        // answers an earlier question, or when the socket has been closed.
        if (code != kCertificateQuestion || m_state != State::AwaitingReply || id != m_questionId ||
            Socket()->GetSocketHandle() < 0)
            return;
        // The decision is kept for Verify on the retried handshake step.
        m_decision = accept != 0 ? Decision::Accept : Decision::Reject;
        m_state = State::Handshaking;
        outcome = Advance();
    }
    Report(outcome);
}

CAsyncSslSocketLayer::Outcome CAsyncSslSocketLayer::Advance()
{
    Outcome outcome;
    // Once established, every call reports data as receivable, so each OnReceive after the
    // handshake is passed up.
    if (m_state == State::Established)
        outcome.receivable = true;
    if (m_state != State::Handshaking)
        return outcome;
    const int result = SSL_do_handshake(m_ssl);
    if (result == 1) {
        m_state = State::Established;
        // Completion sends kInfo with parameter 0, plus both a receive and a send notice, so the
        // owner starts using the link.
        outcome = {kInfo, 0, true, true};
    } else {
        switch (SSL_get_error(m_ssl, result)) {
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_WANT_WRITE:
            break;
        case SSL_ERROR_WANT_RETRY_VERIFY:
            m_state = State::AwaitingReply;
            // A new number for each question makes a reply to an older one fail the check in
            // SetNotifyReply.
            ++m_questionId;
            outcome.message = kCertificateQuestion;
            outcome.parameter = m_verifyResult;
            break;
        default:
            m_state = State::Failed;
            outcome.message = kFailure;
            // The parameter tells the owner's own rejection apart from other handshake errors;
            // clearing the queue keeps stale OpenSSL errors from later calls.
            outcome.parameter = m_decision == Decision::Reject ? kFailureCertificateRejected : kFailureHandshake;
            ERR_clear_error();
            break;
        }
    }
    // Flushing after every step, failures included, sends whatever OpenSSL produced, such as
    // handshake records or an alert.
    FlushToNetwork();
    return outcome;
}

void CAsyncSslSocketLayer::Report(const Outcome& outcome)
{
    // A negative message means there is none. The handle is checked again before each notice
    // because the owner's callbacks may have closed the socket.
    if (outcome.message >= 0)
        DoLayerCallback(kLayerSpecific, outcome.message, outcome.parameter);
    if (Socket()->GetSocketHandle() < 0)
        return;
    if (outcome.receivable)
        TriggerEvent(Notice::Receive, 0);
    if (outcome.writable && Socket()->GetSocketHandle() >= 0)
        TriggerEvent(Notice::Send, 0);
}

bool CAsyncSslSocketLayer::FlushToNetwork()
{
    // Everything OpenSSL produced moves to m_pendingOut first and is then sent until empty. A
    // short send removes what was taken; EAGAIN keeps the rest for the next OnSend and still
    // counts as success, while any other error answers false.
    char chunk[16384];
    int taken = 0;
    while ((taken = BIO_read(m_networkOut, chunk, sizeof chunk)) > 0)
        m_pendingOut.append(chunk, taken);
    while (!m_pendingOut.isEmpty()) {
        const int sent = SendNext(m_pendingOut.constData(), static_cast<int>(m_pendingOut.size()));
        if (sent < 0)
            return errno == EAGAIN;
        m_pendingOut.remove(0, sent);
    }
    return true;
}

void CAsyncSslSocketLayer::DrainNetwork()
{
    char chunk[16384];
    int received = 0;
    // Reading stops at the first answer of 0 or -1, whatever its reason; each chunk read goes to
    // m_networkIn.
    while ((received = ReceiveNext(chunk, sizeof chunk)) > 0)
        BIO_write(m_networkIn, chunk, received);
}

void CAsyncSslSocketLayer::OnReceive(int errorCode)
{
    Outcome outcome;
    bool passThrough = false;
    {
        std::lock_guard lock(m_lock);
        // Before TLS starts, or with an error, the notice passes up unchanged.
        passThrough = m_state == State::Plain || errorCode != 0;
        if (!passThrough) {
            DrainNetwork();
            outcome = Advance();
        }
    }
    if (passThrough)
        TriggerEvent(Notice::Receive, errorCode);
    else
        Report(outcome);
}

void CAsyncSslSocketLayer::OnSend(int errorCode)
{
    bool flushed = true;
    bool passOn = true;
    {
        std::lock_guard lock(m_lock);
        // During TLS, write readiness first sends the queued records. The owner hears OnSend only
        // once the link is established and nothing is left queued, and a failed flush is reported
        // as a close carrying errno.
        if (m_state != State::Plain && errorCode == 0) {
            flushed = FlushToNetwork();
            passOn = m_state == State::Established && m_pendingOut.isEmpty();
        }
    }
    if (!flushed)
        TriggerEvent(Notice::Close, errno);
    else if (passOn)
        TriggerEvent(Notice::Send, errorCode);
}

int CAsyncSslSocketLayer::Send(const void* data, int length)
{
    std::lock_guard lock(m_lock);
    if (m_state == State::Plain)
        return SendNext(data, length);
    if (m_state != State::Established) {
        // Before the link is established the answer is EAGAIN while the handshake or a question is
        // pending, and EPROTO after a failure.
        errno = m_state == State::Failed ? EPROTO : EAGAIN;
        return -1;
    }
    // Without partial-write mode SSL_write takes all of `length` or fails, so all of it is
    // reported as taken; records the network refused wait in m_pendingOut. A zero length skips
    // SSL_write.
    if (length > 0 && SSL_write(m_ssl, data, length) <= 0) {
        ERR_clear_error();
        errno = EPROTO;
        return -1;
    }
    return FlushToNetwork() ? length : -1;
}

int CAsyncSslSocketLayer::Receive(void* buffer, int size)
{
    std::lock_guard lock(m_lock);
    if (m_state == State::Plain)
        return ReceiveNext(buffer, size);
    if (m_state != State::Established) {
        errno = m_state == State::Failed ? EPROTO : EAGAIN;
        return -1;
    }
    // SSL_read only decrypts what DrainNetwork has already put into m_networkIn.
    const int read = SSL_read(m_ssl, buffer, size);
    if (read > 0)
        return read;
    const int error = SSL_get_error(m_ssl, read);
    // Reading may make OpenSSL produce records to send, so they are flushed whatever the outcome.
    FlushToNetwork();
    // SSL_ERROR_ZERO_RETURN means the peer ended TLS, which is reported as 0, like a link the peer
    // ended.
    if (error == SSL_ERROR_ZERO_RETURN)
        return 0;
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        errno = EAGAIN;
        return -1;
    }
    ERR_clear_error();
    errno = EPROTO;
    return -1;
}
