/*
 * Adapts one asynchronous socket to the connection service. Socket notifications become events
 * passed to the owner's event function with its user data and id, and bytes the system does not
 * take at once are queued and flushed on later send notices. Send and its flush run under the send
 * lock. ReportClosed moves a worker's failure to the user-interface thread and raises closed at
 * most once. Retire clears the event function, which silences RaiseEvent and OnReceive, then
 * closes the socket and schedules its deletion.
 */
#include "NetLibSock.h"

#include "AsyncProxySocketLayer.h"
#include "AsyncSslSocketLayer.h"
#include "LogSink.h"
#include "NetLib.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <QThread>

#include <sys/socket.h>

#include <cerrno>
#include <vector>

namespace {
const QString kNetTag = QStringLiteral("NTLB");
const QString kSockTag = QStringLiteral("SOCK");
constexpr int kTraceLevel = 6;
constexpr int kInfoLevel = 5;

qint64 TickCount()
{
    // Wall-clock milliseconds, used only to time a queued send.
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

CNetLibSock::CNetLibSock(const std::u16string& id, CNetLib* netLib, uintptr_t userData, zaqNetEventProc eventProc)
    : m_eventProc(eventProc), m_netLib(netLib), m_userData(userData), m_id(id)
{
}

CNetLibSock::~CNetLibSock()
{
    // Shutting down both directions on deletion ends the connection even when Close was not
    // called.
    ShutDown(SHUT_RDWR);
}

bool CNetLibSock::OnUserInterfaceThread() const
{
    // Compares against the application object's thread, which is the user-interface thread.
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

void CNetLibSock::RaiseEvent(int code, intptr_t argument)
{
    if (m_eventProc == nullptr)
        return;
    // The event points at this socket and its id, so it is valid only for the duration of the
    // call.
    const zaqNetEvent event{sizeof(zaqNetEvent), static_cast<uint32_t>(code), this, GetSocketHandle(), m_id.c_str(),
                            m_userData};
    // Read once, so the function called stays fixed even if Retire clears the member during the
    // call.
    const zaqNetEventProc eventProc = m_eventProc;
    Notify([&] { eventProc(&event, argument); });
}

void CNetLibSock::Close()
{
    std::lock_guard lock(m_sendLock);
    // The queue is dropped under the send lock, so Close and a Send from another thread do not
    // touch it at the same time.
    m_queue.clear();
    m_queueSent = 0;
    CAsyncSocketEx::Close();
}

void CNetLibSock::Retire()
{
    {
        std::lock_guard lock(m_sendLock);
        // Once this is cleared, RaiseEvent and OnReceive do nothing, so no further event of this
        // socket reaches the owner.
        m_eventProc = nullptr;
    }
    Close();
    DeleteLater();
}

void CNetLibSock::ReportClosed(int error)
{
    // A call from another thread reposts itself to the user-interface thread and returns; the
    // close and the event happen only there.
    if (!OnUserInterfaceThread()) {
        std::lock_guard lock(m_sendLock);
        Post([this, error] { ReportClosed(error); });
        return;
    }
    // Only the first report closes the socket and raises the event; later failures of the same
    // socket are ignored.
    if (m_closeReported)
        return;
    m_closeReported = true;
    Close();
    RaiseEvent(zaqNetClosed, error);
}

int CNetLibSock::Send(const void* data, int length, int flags)
{
    std::lock_guard lock(m_sendLock);
    // With bytes already queued, new data goes behind them so bytes leave in order, and a flush is
    // tried at once. The answer is length, or -1 with errno set to the flush error.
    if (!m_queue.isEmpty()) {
        CLogSink::WriteLog(kNetTag, QStringLiteral("NL :: Send :: Add(%1 + %2)").arg(m_queue.size()).arg(length),
                           kTraceLevel);
        m_queue.append(static_cast<const char*>(data), length);
        const int error = FlushLocked();
        errno = error;
        return error == 0 ? length : -1;
    }
    const int taken = CAsyncSocketEx::Send(data, length, flags);
    if (taken == length)
        return length;
    // Partial and would-block sends fall through to queueing; any other error answers -1 with the
    // system's errno.
    if (taken < 0 && errno != EAGAIN)
        return -1;
    m_queueStarted = TickCount();
    // Example: 10000 bytes of which the system took 3000 give a queue of 10000 with 3000 counted
    // as sent, and the caller still gets 10000.
    m_queue = QByteArray(static_cast<const char*>(data), length);
    m_queueSent = taken < 0 ? 0 : taken;
    CLogSink::WriteLog(kNetTag, QStringLiteral("NL :: Send :: Start(%1 -> %2)").arg(m_queue.size()).arg(m_queueSent),
                       kTraceLevel);
    return length;
}

int CNetLibSock::FlushLocked()
{
    while (!m_queue.isEmpty()) {
        // Sends at most 4096 bytes per call. With 10000 queued and 0 sent, the pieces are 4096,
        // 4096 and 1808, after which the send is logged as complete and the queue emptied.
        const int piece = std::min(kFlushPiece, static_cast<int>(m_queue.size()) - m_queueSent);
        const int taken = CAsyncSocketEx::Send(m_queue.constData() + m_queueSent, piece);
        if (taken < 0)
            return errno == EAGAIN ? 0 : errno;
        m_queueSent += taken;
        if (m_queueSent == m_queue.size()) {
            LogCompleted();
            m_queue.clear();
            m_queueSent = 0;
            return 0;
        }
        // A short send means the system buffer is full; the remainder waits for the next send
        // notice.
        if (taken < piece)
            return 0;
    }
    return 0;
}

void CNetLibSock::LogCompleted()
{
    // Example: 2048 KiB over 2000 ms gives 2.00 s and 1024.00 kiB/s. An elapsed time of 0 reports
    // a rate of 0 instead of dividing by zero.
    const double seconds = (TickCount() - m_queueStarted) * 0.001;
    const double kibibytes = m_queue.size() / 1024.0;
    const double rate = seconds > 0 ? kibibytes / seconds : 0.0;
    CLogSink::WriteLog(kSockTag,
                       QStringLiteral("DDS Completed (%1 :: %2s, %3kiB/s, %4kiB)")
                           .arg(QString::fromStdU16String(m_id))
                           .arg(seconds, 0, 'f', 2)
                           .arg(rate, 0, 'f', 2)
                           .arg(kibibytes, 0, 'f', 2),
                       kInfoLevel);
}

void CNetLibSock::OnSend(int)
{
    int error = 0;
    {
        std::lock_guard lock(m_sendLock);
        // The flush error is taken under the lock but reported after it is released, so the closed
        // event never runs with the lock held.
        error = FlushLocked();
    }
    if (error != 0)
        ReportClosed(error);
}

void CNetLibSock::OnReceive(int errorCode)
{
    if (errorCode != 0) {
        ReportClosed(errorCode);
        return;
    }
    if (m_eventProc == nullptr)
        return;
    // The buffer is zeroed and each read takes one byte less than its size, so the received bytes
    // are always followed by a zero byte.
    std::vector<uint8_t> buffer(kReadBufferSize, 0);
    // Reads until the socket would block or closes, or until the owner's event function retires
    // it; each chunk is raised as one data event.
    while (m_eventProc != nullptr && GetSocketHandle() >= 0) {
        const int count = Receive(buffer.data(), kReadBufferSize - 1);
        if (count < 0 && errno != EAGAIN)
            ReportClosed(errno);
        if (count <= 0)
            return;
        const zaqNetData data{sizeof(zaqNetData), count, buffer.data()};
        RaiseEvent(zaqNetDataReceived, reinterpret_cast<intptr_t>(&data));
        std::fill(buffer.begin(), buffer.end(), 0);
    }
}

void CNetLibSock::OnAccept(int errorCode)
{
    // An accept error raises connect-failed, without the error code.
    if (errorCode == 0)
        RaiseEvent(zaqNetIncoming, 0);
    else
        RaiseEvent(zaqNetConnectFailed, 0);
}

void CNetLibSock::OnClose(int errorCode)
{
    ReportClosed(errorCode);
}

void CNetLibSock::OnConnect(int errorCode)
{
    if (errorCode == 0) {
        RaiseEvent(zaqNetConnected, 0);
        return;
    }
    // A failed connect raises two events, both carrying the error code: first the error, then
    // connect-failed.
    RaiseEvent(zaqNetConnectError, errorCode);
    RaiseEvent(zaqNetConnectFailed, errorCode);
}

void CNetLibSock::AddSslLayer(const QString& certStorage)
{
    m_sslLayer = new CAsyncSslSocketLayer();
    m_sslLayer->SetCertStorage(certStorage);
    AddLayer(m_sslLayer);
}

int CNetLibSock::OnLayerCallback(CAsyncSocketExLayer* layer, int type, int code, intptr_t parameter)
{
    // Only layer-specific notices are handled; everything else answers 0.
    if (type != CAsyncSocketExLayer::kLayerSpecific)
        return 0;
    switch (code) {
    case CAsyncSslSocketLayer::kInfo:
        // Only info with parameter 0 becomes a success notice; other info values are dropped.
        if (parameter == 0)
            RaiseLayerNotice(1, 0);
        return 0;
    case CAsyncSslSocketLayer::kFailure:
        RaiseLayerNotice(0, static_cast<int32_t>(parameter));
        return 0;
    case CAsyncSslSocketLayer::kCertificateQuestion:
        if (layer == m_sslLayer && m_netLib != nullptr)
            m_netLib->AnswerCertificateQuestion(*m_sslLayer, static_cast<int>(parameter));
        // Answers 1 for every certificate question, even when the asking layer is not this
        // socket's SSL layer and nothing answers it.
        return 1;
    case CAsyncProxySocketLayer::kAuthRequired:
        ReportProxyProblem(QStringLiteral("Your proxy requires auth, sorry."),
                           QStringLiteral("Proxy przez którego ustawiono połączenie wymaga autoryzacji."));
        return 0;
    case CAsyncProxySocketLayer::kAuthTypeUnknown:
        ReportProxyProblem(
            QStringLiteral("Your proxy requires auth method which we don't understand, sorry."),
            QStringLiteral("Proxy, którego chcesz użyć wymaga autoryzacji sposobem, który nie jest obsługiwany."));
        return 0;
    case CAsyncProxySocketLayer::kAuthFailed:
        ReportProxyProblem(
            QStringLiteral("Proxy wants auth, you gave it to him, but he refused to trust you (authfail)."),
            QStringLiteral("Próba autoryzacji proxy okazała się być nieskuteczna, wpisałeś właściwy login i hasło?"));
        return 0;
    default:
        return 0;
    }
}

void CNetLibSock::ReportProxyProblem(const QString& developerLine, const QString& userText)
{
    // The first line goes to the developer log under its tag, the second without a tag at level
    // -2.
    CLogSink::WriteLog(QStringLiteral("NLPX"), developerLine, 0);
    CLogSink::WriteLog(QString(), userText, -2);
}

void CNetLibSock::RaiseLayerNotice(uint32_t success, int32_t code)
{
    // The notice lives on the stack and its address is the event argument, so it is valid only
    // during the event call.
    const zaqNetLayerNotice notice{sizeof(zaqNetLayerNotice), success, code};
    RaiseEvent(zaqNetLayerNoticeEvent, reinterpret_cast<intptr_t>(&notice));
}
