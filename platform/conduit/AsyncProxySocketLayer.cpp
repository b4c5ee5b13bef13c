/*
 * Connects through a proxy and negotiates a tunnel to the target with SOCKS4, SOCKS4A, SOCKS5 or
 * an HTTP CONNECT request before passing any data through. Connect records the target and connects
 * to the proxy; OnConnect starts the negotiation; OnReceive gathers the proxy's answers in
 * m_answer, and ProcessAnswer parses them stage by stage, choosing the stage from m_state and the
 * proxy type. Act then sends the next message, opens the tunnel or fails. Outgoing handshake bytes
 * wait in m_toProxy until OnSend flushes them. Until Open, Send and Receive refuse; after it,
 * bytes pass through, and any answer bytes left after the proxy's reply are handed out first.
 */
#include "AsyncProxySocketLayer.h"

#include "AsyncSocketEx.h"
#include "NameLookup.h"

#include <QList>
#include <QObject>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <optional>

namespace {

constexpr char kSocks4Version = 4;
constexpr char kSocks5Version = 5;
constexpr char kSocksConnect = 1;
constexpr int kSocks5NoAuthentication = 0;
constexpr int kSocks5UserPassword = 2;
constexpr int kSocks5NoMethod = 0xFF;
constexpr char kSocks5AddressIpv4 = 1;
constexpr char kSocks5AddressName = 3;
constexpr int kHttpOk = 200;
constexpr int kHttpProxyAuthentication = 407;
// Cap on unparsed answer bytes; a negotiation whose answer grows past it fails with EPROTO.
constexpr qsizetype kMaxAnswer = 16384;

QByteArray Bytes(std::initializer_list<char> bytes)
{
    return QByteArray(bytes.begin(), static_cast<qsizetype>(bytes.size()));
}

QByteArray Port16(unsigned port)
{
    // Big-endian, as both SOCKS versions send it: port 8080 gives the bytes 0x1F 0x90.
    return Bytes({static_cast<char>((port >> 8) & 0xFF), static_cast<char>(port & 0xFF)});
}

QByteArray Address32(quint32 address)
{
    QByteArray bytes(4, '\0');
    for (int index = 0; index < 4; ++index)
        bytes[index] = static_cast<char>((address >> (24 - 8 * index)) & 0xFF);
    return bytes;
}

} // namespace

CAsyncProxySocketLayer::CAsyncProxySocketLayer() = default;
CAsyncProxySocketLayer::~CAsyncProxySocketLayer() = default;

void CAsyncProxySocketLayer::SetProxy(int type, const QByteArray& host, unsigned port)
{
    m_type = type;
    m_proxyHost = host;
    m_proxyPort = port;
    // The short form always clears credentials, so a later call without them doesn't keep an
    // earlier user and password.
    m_authenticate = false;
    m_user.clear();
    m_password.clear();
}

void CAsyncProxySocketLayer::SetProxy(int type, const QByteArray& host, unsigned port, const QByteArray& user,
                                      const QByteArray& password)
{
    SetProxy(type, host, port);
    m_authenticate = true;
    m_user = user;
    m_password = password;
}

int CAsyncProxySocketLayer::Connect(const QString& host, unsigned port)
{
    // Only types from PROXYTYPE_SOCKS4 to PROXYTYPE_HTTP11 with a proxy host are accepted;
    // anything else fails at once with EINVAL.
    if (m_type < PROXYTYPE_SOCKS4 || m_type > PROXYTYPE_HTTP11 || m_proxyHost.isEmpty()) {
        errno = EINVAL;
        return 0;
    }
    m_targetHost = host.toUtf8();
    m_targetPort = port;
    m_state = State::Connecting;
    // The connection goes to the proxy; the target is only named later, during negotiation.
    return ConnectNext(QString::fromUtf8(m_proxyHost), m_proxyPort);
}

void CAsyncProxySocketLayer::OnConnect(int errorCode)
{
    // Outside the connecting state the notice passes straight up.
    if (m_state != State::Connecting) {
        TriggerEvent(Notice::Connect, errorCode);
        return;
    }
    if (errorCode != 0) {
        m_state = State::Failed;
        TriggerEvent(Notice::Connect, errorCode);
        return;
    }
    StartNegotiation();
}

void CAsyncProxySocketLayer::StartNegotiation()
{
    const QString target = QString::fromUtf8(m_targetHost);
    switch (m_type) {
    case PROXYTYPE_SOCKS4:
        // SOCKS4 needs an IPv4 address: a literal is sent at once, and any other name is looked up
        // first.
        if (const std::optional<quint32> literal = CNameLookup::Ipv4Literal(target)) {
            SendSocks4Request(*literal);
            return;
        }
        m_state = State::Resolving;
        m_lookup = std::make_unique<CNameLookup>(target, [this](std::optional<quint32> address) {
            // The lookup's answer is posted to the socket rather than acted on inside the lookup
            // callback. An address of 0 counts as failure, since SendSocks4Request would take 0 as
            // a request to send the name instead.
            PostToSocket([this, address] {
                if (!address || *address == 0)
                    Fail(0, EHOSTUNREACH);
                else
                    SendSocks4Request(*address);
            });
        });
        return;
    case PROXYTYPE_SOCKS4A:
        // SOCKS4A always passes 0 so that the proxy resolves the name.
        SendSocks4Request(0);
        return;
    case PROXYTYPE_SOCKS5: {
        m_state = State::Greeting;
        QByteArray greeting = Bytes({kSocks5Version});
        if (m_authenticate)
            greeting += Bytes({2, kSocks5NoAuthentication, kSocks5UserPassword});
        else
            greeting += Bytes({1, kSocks5NoAuthentication});
        SendToProxy(greeting);
        return;
    }
    default: {
        m_state = State::Requesting;
        // The request line and Host header both carry host:port, e.g. "example.org:443", and
        // credentials go as Basic base64 of user:password.
        const QByteArray target = m_targetHost + ':' + QByteArray::number(m_targetPort);
        QByteArray request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
        if (m_authenticate)
            request += "Proxy-Authorization: Basic " + (m_user + ':' + m_password).toBase64() + "\r\n";
        SendToProxy(request + "\r\n");
        return;
    }
    }
}

void CAsyncProxySocketLayer::SendSocks4Request(quint32 targetAddress)
{
    m_state = State::Requesting;
    QByteArray request = Bytes({kSocks4Version, kSocksConnect});
    request += Port16(m_targetPort);
    // SOCKS 4A: an address 0.0.0.x with x not 0 says that the name follows.
    request += targetAddress != 0 ? Address32(targetAddress) : Address32(1);
    // The user id is only sent for SOCKS4; SOCKS4A sends an empty one.
    request += (m_type == PROXYTYPE_SOCKS4 ? m_user : QByteArray()) + '\0';
    if (targetAddress == 0)
        request += m_targetHost + '\0';
    SendToProxy(request);
}

void CAsyncProxySocketLayer::SendSocks5Request()
{
    m_state = State::Requesting;
    // Version, command, then a reserved zero byte, followed by the address type and address: four
    // bytes for an IPv4 literal, otherwise a length byte and the name.
    QByteArray request = Bytes({kSocks5Version, kSocksConnect, 0});
    if (const std::optional<quint32> literal = CNameLookup::Ipv4Literal(QString::fromUtf8(m_targetHost)))
        request += Bytes({kSocks5AddressIpv4}) + Address32(*literal);
    else
        request += Bytes({kSocks5AddressName, static_cast<char>(m_targetHost.size())}) + m_targetHost;
    SendToProxy(request + Port16(m_targetPort));
}

void CAsyncProxySocketLayer::SendToProxy(const QByteArray& bytes)
{
    m_toProxy += bytes;
    // Sends until the queue is empty or the socket would block; what is left stays queued for
    // OnSend, and any other error fails the negotiation.
    while (!m_toProxy.isEmpty()) {
        const int sent = SendNext(m_toProxy.constData(), static_cast<int>(m_toProxy.size()));
        if (sent < 0) {
            if (errno != EAGAIN)
                Fail(0, errno);
            return;
        }
        // Partial sends drop only what was accepted.
        m_toProxy.remove(0, sent);
    }
}

void CAsyncProxySocketLayer::OnSend(int errorCode)
{
    if (m_state == State::Open || errorCode != 0) {
        TriggerEvent(Notice::Send, errorCode);
        return;
    }
    // An empty append just flushes what is still queued.
    SendToProxy(QByteArray());
}

void CAsyncProxySocketLayer::OnReceive(int errorCode)
{
    if (m_state == State::Open || errorCode != 0) {
        TriggerEvent(Notice::Receive, errorCode);
        return;
    }
    char chunk[4096];
    int received = 0;
    // Reads in 4 KB chunks and parses after each, stopping once the tunnel opens or fails so later
    // data stays for the layer above.
    while (m_state != State::Open && m_state != State::Failed && (received = ReceiveNext(chunk, sizeof chunk)) > 0) {
        m_answer.append(chunk, received);
        ProcessAnswer();
    }
    if (m_state != State::Open && m_state != State::Failed && m_answer.size() > kMaxAnswer)
        Fail(0, EPROTO);
}

void CAsyncProxySocketLayer::OnClose(int errorCode)
{
    // Fail has already reported the failure through a Connect notice.
    if (m_state == State::Failed)
        return; // the connect has failed already; the proxy hanging up after its refusal adds nothing
    if (m_state == State::Open || m_state == State::Idle) {
        TriggerEvent(Notice::Close, errorCode);
        return;
    }
    // A close during negotiation fails the connect, with ECONNRESET when no error came with it.
    Fail(0, errorCode != 0 ? errorCode : ECONNRESET);
}

void CAsyncProxySocketLayer::ProcessAnswer()
{
    while (m_state == State::Greeting || m_state == State::Authenticating || m_state == State::Requesting) {
        // The requesting stage depends on the type: HTTP reply for HTTP11, SOCKS5 reply for
        // SOCKS5, and the SOCKS4 reply for both SOCKS4 and SOCKS4A.
        const ProxyStage stage = m_state == State::Greeting         ? ProxyStage::Socks5Method
                                 : m_state == State::Authenticating ? ProxyStage::Socks5Auth
                                 : m_type == PROXYTYPE_HTTP11       ? ProxyStage::HttpReply
                                 : m_type == PROXYTYPE_SOCKS5       ? ProxyStage::Socks5Reply
                                                                    : ProxyStage::Socks4Reply;
        const ProxyAnswer answer = ReadProxyAnswer(stage, m_answer);
        if (!answer.complete)
            return;
        if (answer.malformed) {
            Fail(0, EPROTO);
            return;
        }
        m_answer.remove(0, answer.length);
        Act(stage, answer);
    }
}

void CAsyncProxySocketLayer::Act(ProxyStage stage, const ProxyAnswer& answer)
{
    switch (stage) {
    case ProxyStage::Socks5Method:
        ChooseSocks5Method(answer.value);
        return;
    case ProxyStage::Socks5Auth:
        // A nonzero value goes on to the connect request; zero fails with kAuthFailed.
        if (answer.value != 0)
            SendSocks5Request();
        else
            Fail(kAuthFailed, EACCES);
        return;
    case ProxyStage::HttpReply:
        ActOnHttpStatus(answer);
        return;
    default:
        if (answer.value != 0)
            Open();
        else
            Fail(0, ECONNREFUSED);
        return;
    }
}

void CAsyncProxySocketLayer::ChooseSocks5Method(int method)
{
    if (method == kSocks5NoAuthentication)
        SendSocks5Request();
    else if (method == kSocks5UserPassword && m_authenticate) {
        m_state = State::Authenticating;
        // Username/password subnegotiation: version 1, a length byte and the user, then a length
        // byte and the password.
        SendToProxy(Bytes({1, static_cast<char>(m_user.size())}) + m_user + static_cast<char>(m_password.size()) +
                    m_password);
    } else if (method == kSocks5NoMethod && !m_authenticate)
        Fail(kAuthRequired, EACCES);
    else
        Fail(kAuthTypeUnknown, EACCES);
}

void CAsyncProxySocketLayer::ActOnHttpStatus(const ProxyAnswer& answer)
{
    if (answer.value == kHttpOk)
        Open();
    else if (answer.value != kHttpProxyAuthentication)
        Fail(0, ECONNREFUSED);
    else if (!answer.offersBasic)
        Fail(kAuthTypeUnknown, EACCES);
    else
        Fail(m_authenticate ? kAuthFailed : kAuthRequired, EACCES);
}

void CAsyncProxySocketLayer::Open()
{
    m_state = State::Open;
    // Bytes after the proxy's reply belong to the target and are handed out by Receive before
    // anything new is read.
    m_leftover = m_answer;
    m_answer.clear();
    TriggerEvent(Notice::Connect, 0);
    // The handle is checked after the Connect notice, so no Receive is announced on a socket left
    // without one.
    if (!m_leftover.isEmpty() && Socket()->GetSocketHandle() >= 0)
        TriggerEvent(Notice::Receive, 0);
}

void CAsyncProxySocketLayer::Fail(int layerCode, int error)
{
    // Set first, so a close that follows from the proxy is ignored by OnClose.
    m_state = State::Failed;
    if (layerCode != 0)
        DoLayerCallback(kLayerSpecific, layerCode, 0);
    TriggerEvent(Notice::Connect, error);
}

int CAsyncProxySocketLayer::Send(const void* data, int length)
{
    if (m_state != State::Open) {
        // EAGAIN while negotiating, ENOTCONN once failed.
        errno = m_state == State::Failed ? ENOTCONN : EAGAIN;
        return -1;
    }
    return SendNext(data, length);
}

int CAsyncProxySocketLayer::Receive(void* buffer, int size)
{
    if (m_state != State::Open) {
        errno = m_state == State::Failed ? ENOTCONN : EAGAIN;
        return -1;
    }
    if (m_leftover.isEmpty())
        return ReceiveNext(buffer, size);
    // Serves leftover bytes first: 10 leftover and a size of 4 return 4 and keep 6 for later
    // calls.
    const int count = static_cast<int>(std::min<qsizetype>(size, m_leftover.size()));
    std::memcpy(buffer, m_leftover.constData(), static_cast<size_t>(count));
    m_leftover.remove(0, count);
    return count;
}
