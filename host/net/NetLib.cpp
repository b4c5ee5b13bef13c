/*
 * Runs the connection service: a table of connections keyed by plug-in ids, each holding the setup
 * from Create and at most one live socket. Service handlers unpack raw parameters and forward them
 * through the global instance pointer to the member functions. Create stores setup, Connect builds
 * and starts a socket from it, Send, Close and InitSSL look the socket up, and Destroy removes the
 * entry. The table lock covers only lookups and changes, and socket calls that may raise events
 * run after it is released.
 */
#include "NetLib.h"

#include "AsyncProxySocketLayer.h"
#include "AsyncSslSocketLayer.h"

#include "FunctionManager.h"
#include "LogSink.h"
#include "NetLibSock.h"
#include "mortar/TextConvert.h"

#include <QDir>

#include <sys/socket.h>

namespace {

const QString kTag = QStringLiteral("NTLB");
const QString kCertTag = QStringLiteral("SSLI");
// OpenSSL's verification results that the question names in words.
constexpr int kIssuerUnknown = 2;
constexpr int kNotYetValid = 9;
constexpr int kExpired = 10;
constexpr int kSelfSigned = 18;
constexpr int kSelfSignedInChain = 19;
constexpr int kLocalIssuerUnknown = 20;
constexpr int kLeafNotVerifiable = 21;
constexpr int kRevoked = 23;
constexpr int kHostNameMismatch = 62;
constexpr int kIpAddressMismatch = 64;
constexpr int kListenBacklog = 5;

// A null id pointer becomes the empty id, so services called without an id still look up one table
// key.
std::u16string TextOf(const char16_t* text)
{
    return text != nullptr ? std::u16string(text) : std::u16string();
}

bool IsKnownProxyType(int32_t type)
{
    // Accepts only values from zaqProxySocks4 through zaqProxyHttp11 inclusive; any other type
    // fails Connect's check.
    return type >= zaqProxySocks4 && type <= zaqProxyHttp11;
}

CAsyncProxySocketLayer* MakeProxyLayer(const zaqNetConnect& record)
{
    auto* layer = new CAsyncProxySocketLayer();
    // Host, user and password reach the layer in the local 8-bit encoding. Credentials are passed
    // whenever the user pointer is non-null, even if it points to an empty string.
    const QByteArray host = FromUtf16(record.proxyHost).toLocal8Bit();
    const auto port = static_cast<unsigned>(record.proxyPort);
    if (record.proxyUser != nullptr)
        layer->SetProxy(record.proxyType, host, port, FromUtf16(record.proxyUser).toLocal8Bit(),
                        FromUtf16(record.proxyPassword).toLocal8Bit());
    else
        layer->SetProxy(record.proxyType, host, port);
    return layer;
}

template <typename Record> const Record* RecordOf(zaqWParam wParam)
{
    // The service parameter carries a pointer to the caller's record; the handlers check it for
    // zero before this cast.
    return reinterpret_cast<const Record*>(wParam);
}

} // namespace

CNetLib* g_pNetLib = nullptr;

CNetLib::CNetLib(const QString& profileFolder) : m_certCache(profileFolder), m_profileFolder(profileFolder)
{
    // The handlers registered next reach this object only through this pointer, so it must be set
    // before any of them can run.
    g_pNetLib = this;
    RegisterServices();
}

CNetLib::~CNetLib()
{
    // At shutdown the service registry goes before the managers, and its services with it.
    if (g_pFunctionManager != nullptr)
        for (uintptr_t handle : m_services)
            g_pFunctionManager->RemoveService(handle);
    // Each socket still held is retired, which closes it and defers its deletion rather than
    // deleting it here.
    for (auto& [id, connection] : m_connections)
        Retire(connection.socket);
    if (g_pNetLib == this)
        g_pNetLib = nullptr;
}

void CNetLib::RegisterServices()
{
    // The handlers are captureless lambdas so they convert to the plain service function type.
    // Record services answer 0 for a null parameter, while id services turn a null id into the
    // empty id.
    const std::pair<std::u16string_view, zaqServiceProc> services[] = {
        {ZAQ_SERVICE_NETLIB_CREATE,
         [](zaqWParam w, zaqLParam, void*) -> zaqResult {
             return w != 0 ? g_pNetLib->Create(*RecordOf<zaqNetSocket>(w)) : 0;
         }},
        {ZAQ_SERVICE_NETLIB_CONNECT,
         [](zaqWParam w, zaqLParam, void*) -> zaqResult {
             return w != 0 ? g_pNetLib->Connect(*RecordOf<zaqNetConnect>(w)) : 0;
         }},
        {ZAQ_SERVICE_NETLIB_SEND,
         [](zaqWParam w, zaqLParam, void*) -> zaqResult {
             return w != 0 ? g_pNetLib->Send(*RecordOf<zaqNetSend>(w)) : 0;
         }},
        {ZAQ_SERVICE_NETLIB_CLOSE,
         [](zaqWParam w, zaqLParam, void*) -> zaqResult {
             return g_pNetLib->Close(TextOf(reinterpret_cast<const char16_t*>(w)));
         }},
        {ZAQ_SERVICE_NETLIB_DESTROY,
         [](zaqWParam w, zaqLParam, void*) -> zaqResult {
             return g_pNetLib->Destroy(TextOf(reinterpret_cast<const char16_t*>(w)));
         }},
        {ZAQ_SERVICE_NETLIB_INIT_SSL,
         [](zaqWParam w, zaqLParam, void*) -> zaqResult {
             return g_pNetLib->InitSSL(TextOf(reinterpret_cast<const char16_t*>(w)));
         }},
    };
    for (const auto& [name, handler] : services)
        m_services.push_back(g_pFunctionManager->AddService(name, handler));
}

void CNetLib::Retire(CNetLibSock*& socket)
{
    // Takes the pointer by reference so the table slot is nulled too, and retiring the same slot
    // again does nothing.
    if (socket == nullptr)
        return;
    socket->Retire();
    socket = nullptr;
}

CNetLibSock* CNetLib::SocketOf(const std::u16string& id)
{
    // Uses find rather than the index operator, so looking up an unknown id adds no entry.
    const auto found = m_connections.find(id);
    return found != m_connections.end() ? found->second.socket : nullptr;
}

int CNetLib::Create(const zaqNetSocket& record)
{
    std::lock_guard lock(m_lock);
    // The index operator adds an entry for a new id. For a known id the old socket is retired and
    // every setup field is overwritten.
    CNetLibConnection& connection = m_connections[TextOf(record.id)];
    Retire(connection.socket);
    connection.bindAddress = FromUtf16(record.bindAddress);
    connection.bindPort = record.bindPort;
    connection.extra = record.extra;
    connection.eventProc = record.eventProc;
    connection.flags = record.flags;
    connection.owner = record.owner;
    connection.id = TextOf(record.id);
    connection.userData = record.userData;
    return 1;
}

intptr_t CNetLib::Connect(const zaqNetConnect& record)
{
    CNetLibSock* socket = nullptr;
    // A copy of the entry taken under the lock lets binding and starting run unlocked, so the
    // owner's event function may call services back.
    CNetLibConnection entry;
    {
        std::lock_guard lock(m_lock);
        CNetLibConnection& connection = m_connections[TextOf(record.id)];
        Retire(connection.socket);
        // The proxy check comes after the old socket is retired, so a rejected request still
        // leaves the id without a socket.
        if ((record.flags & ZAQ_NET_USE_PROXY) != 0) {
            if (!IsKnownProxyType(record.proxyType)) {
                CLogSink::WriteLog(kTag,
                                   QStringLiteral("NetLib::Connect: no proxy type chosen (%1), not connecting @ %2")
                                       .arg(record.proxyType)
                                       .arg(QString::fromStdU16String(connection.id)),
                                   0);
                return 0;
            }
        }
        socket = new CNetLibSock(TextOf(record.id), this, connection.userData, connection.eventProc);
        connection.socket = socket;
        // SSL follows the flags stored by Create, the proxy follows this request's flags. The SSL
        // layer is added first, as AddSslLayer requires.
        if ((connection.flags & ZAQ_NET_SSL) != 0)
            socket->AddSslLayer(QDir(m_profileFolder).filePath(QStringLiteral("sslcrt.db")));
        if ((record.flags & ZAQ_NET_USE_PROXY) != 0)
            socket->AddLayer(MakeProxyLayer(record));
        entry = connection;
    }
    // Binding happens only with a stored bind address, before any of the three start paths.
    if (!entry.bindAddress.isEmpty())
        socket->Bind(static_cast<unsigned>(entry.bindPort), entry.bindAddress);
    // With the owner flag, the socket is handed to the owner's takeSocket and its answer is
    // returned. Without an owner the answer is 0.
    if ((entry.flags & ZAQ_NET_OWNER_SOCKET) != 0)
        return entry.owner != nullptr ? entry.owner->vtbl->takeSocket(entry.owner, socket, 0, 0) : 0;
    // A listening socket is created on the stored bind port and address and listens with a backlog
    // of 5.
    if ((entry.flags & ZAQ_NET_LISTEN) != 0) {
        if (!socket->Create(static_cast<unsigned>(entry.bindPort), entry.bindAddress))
            return 0;
        return socket->Listen(kListenBacklog) ? 1 : 0;
    }
    if (!socket->Create())
        return 0;
    return socket->Connect(FromUtf16(record.host), static_cast<unsigned>(record.port));
}

int CNetLib::Send(const zaqNetSend& record)
{
    // Empty or null data is refused before the lock is taken.
    if (record.length <= 0 || record.data == nullptr)
        return 0;
    std::unique_lock lock(m_lock);
    const std::u16string id = TextOf(record.id);
    CNetLibSock* socket = SocketOf(id);
    // The service answers 0 in every case: for an unknown id, after a send that goes out or is
    // queued, and after a failure, which is logged and reported as closed.
    if (socket == nullptr || socket->Send(record.data, record.length) != -1)
        return 0;
    CLogSink::WriteLog(kTag, QStringLiteral("Warning NetLib::Send failed @ %1)").arg(QString::fromStdU16String(id)), 0);
    // Only the user-interface thread deletes sockets, so there the socket outlives the lock; a worker's report is
    // only posted, which the lock keeps safe.
    if (socket->OnUserInterfaceThread())
        lock.unlock();
    socket->ReportClosed(0);
    return 0;
}

int CNetLib::Close(const std::u16string& id)
{
    CNetLibSock* socket = nullptr;
    {
        std::lock_guard lock(m_lock);
        // Only the lookup runs under the lock; closing and raising the closed event come after it,
        // so the owner's event function may call services.
        socket = SocketOf(id);
    }
    if (socket == nullptr)
        return 0;
    socket->Close();
    socket->RaiseEvent(zaqNetClosed, 0);
    return 0;
}

int CNetLib::Destroy(const std::u16string& id)
{
    std::lock_guard lock(m_lock);
    const auto found = m_connections.find(id);
    if (found == m_connections.end())
        return 0;
    if (found->second.socket != nullptr)
        found->second.socket->ShutDown(SHUT_RDWR);
    Retire(found->second.socket);
    m_connections.erase(found);
    return 0;
}

int CNetLib::InitSSL(const std::u16string& id)
{
    CNetLibSock* socket = nullptr;
    {
        std::lock_guard lock(m_lock);
        socket = SocketOf(id);
    }
    // Only a socket whose Connect added the SSL layer can start the handshake; the layer's answer
    // is returned as the result.
    if (socket != nullptr && socket->SslLayer() != nullptr)
        return socket->SslLayer()->InitSSLConnection(true);
    const QString text = QString::fromStdU16String(id);
    CLogSink::WriteLog(kTag, QStringLiteral("WARNING: INIT SSL called on NON SSL socket! (%1)").arg(text), 0);
    // The same report is written a second time without a tag at level -2, the way
    // ReportProxyProblem writes its user text.
    CLogSink::WriteLog(
        QString(), QStringLiteral("UWAGA: Usiłowano wywołać inicjalizację SSL na sockecie bez wsparcia SSL: ") + text,
        -2);
    return 0;
}

namespace {

// A field of the certificate, or the host, on one line: control characters and line breaks become blanks.
QString OneLine(QString text)
{
    // Other_Control covers tab, CR and LF, so "a\r\nb" becomes "a  b" with two blanks.
    for (QChar& c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = u' ';
    }
    return text;
}

QString CertFailureText(int verifyResult)
{
    // Several results share one text, and any result not listed is shown by its number.
    switch (verifyResult) {
    case kNotYetValid:
        return QStringLiteral("certyfikat nie jest jeszcze ważny");
    case kExpired:
        return QStringLiteral("certyfikat wygasł");
    case kSelfSigned:
        return QStringLiteral("certyfikat podpisał sam siebie");
    case kSelfSignedInChain:
        return QStringLiteral("certyfikat wystawił nieznany urząd certyfikacji, który podpisał się sam");
    case kIssuerUnknown:
    case kLocalIssuerUnknown:
    case kLeafNotVerifiable:
        return QStringLiteral("wystawca certyfikatu jest nieznany");
    case kRevoked:
        return QStringLiteral("certyfikat został unieważniony");
    case kHostNameMismatch:
    case kIpAddressMismatch:
        return QStringLiteral("certyfikat wystawiono dla innego serwera");
    default:
        return QStringLiteral("błąd weryfikacji nr %1").arg(verifyResult);
    }
}

} // namespace

QString CNetLib::CertInfoText(const t_SslCertData& data, int verifyResult)
{
    QString text = QStringLiteral("Info:\r\n\t\tCN: ") + OneLine(data.subjectCommonName) +
                   QStringLiteral("\r\n\t\tON: ") + OneLine(data.subjectOrganization) + QStringLiteral("\r\n\t\tEM: ") +
                   OneLine(data.subjectEmail) + QStringLiteral("\r\n\t\tLC: ") + OneLine(data.subjectCountry) +
                   QStringLiteral("\r\n\t\tBY: ") + OneLine(data.issuerCommonName);
    // Only a self-signed certificate within the chain adds the warning line; a certificate that
    // signed itself alone does not.
    if (verifyResult == kSelfSignedInChain)
        text += QStringLiteral("\r\n\t\tWARNING: Self-Signed cert!");
    return text;
}

QString CNetLib::CertPromptText(const t_SslCertData& data, int verifyResult)
{
    // The seven certificate fields go into one multi-argument arg call, which fills every
    // placeholder in a single pass. A field holding text like "%2" is therefore not substituted
    // again. The connection part is formatted separately so its own %1 to %3 are not taken by the
    // first call.
    return QStringLiteral(
               "ZAQ nie mógł automatycznie określić prawidłowości certyfikatu serwera, jeśli masz pewność, iż "
               "certyfikat jest prawidłowy kliknij 'zaakceptuj' a zostanie on dodany do listy zaufanych "
               "certyfikatów. Poniżej znajdują się szczegóły:\r\n\r\nOrganizacja:\t%1\r\nNazwa "
               "serwera:\t%2\r\nWydany przez:\t%3\r\nE-Mail:\t\t%4\r\nWygasa:\t\t%5/%6/%7\r\n")
               .arg(OneLine(data.subjectOrganization), OneLine(data.subjectCommonName), OneLine(data.issuerCommonName),
                    OneLine(data.subjectEmail), QString::number(data.validUntilDay),
                    QString::number(data.validUntilMonth), QString::number(data.validUntilYear)) +
           QStringLiteral("Połączenie z:\t%1:%2\r\nProblem:\t%3\r\n")
               .arg(OneLine(data.host), QString::number(data.port), CertFailureText(verifyResult));
}

QString CNetLib::CertHashText(const t_SslCertData& data)
{
    // toHex writes two lower-case digits per byte, the form the cache stores and compares exactly.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data.sha256), sizeof data.sha256).toHex());
}

void CNetLib::AnswerCertificateQuestion(CAsyncSslSocketLayer& layer, int verifyResult)
{
    t_SslCertData data;
    // Without the peer's data, the question is answered 0, which rejects it.
    if (!layer.GetPeerCertificateData(data)) {
        layer.SetNotifyReply(data.priv_data, CAsyncSslSocketLayer::kCertificateQuestion, 0);
        return;
    }
    CLogSink::WriteLog(kCertTag, CertInfoText(data, verifyResult), 5);
    const QString hash = CertHashText(data);
    // The cache matches host, port and hash together, so a certificate accepted for one port is
    // asked about again on another.
    if (IsCertAccepted(data.host, data.port, hash)) {
        CLogSink::WriteLog(kCertTag, QStringLiteral("Cert is in trusted cache, approved\r\n\t\tINFO: ") + hash, 5);
        layer.SetNotifyReply(data.priv_data, CAsyncSslSocketLayer::kCertificateQuestion, 1);
        return;
    }
    const int answer = m_certAsker ? m_certAsker(CertPromptText(data, verifyResult)) : kReject;
    if (answer == kAcceptForGood) {
        // Accepting for good is stored and written to the file at once, before the layer gets its
        // reply.
        AcceptCert(data.host, data.port, hash);
        SaveCertCache();
    }
    // Any other answer, including values outside CertAnswer, rejects the certificate.
    const bool accept = answer == kAcceptForGood || answer == kAcceptThisSession;
    layer.SetNotifyReply(data.priv_data, CAsyncSslSocketLayer::kCertificateQuestion, accept ? 1 : 0);
}
