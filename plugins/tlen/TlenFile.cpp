/*
 * Runs one peer-to-peer file transfer of the Tlen stream, sending or receiving, on a worker thread
 * beside the thread that owns m_postContext, the timer and the listener. StartConnect and
 * StartListen set a mode and a listener; Work runs the matching handshake, then SendFiles or
 * ReceiveFiles, with progress going to the host's callback and events going to the peer through
 * sendText. When a receiver's outgoing connection fails, it announces its own address and takes
 * the peer's connection through OnAccept, which hands accepted descriptors to the worker one at a
 * time. m_mode, m_state, m_abort and m_workerDone are read from both threads. EndWorker interrupts
 * a blocked worker through m_stopping and m_workerSocket, both under locks, and a single-shot
 * timer bounds the whole wait for a link.
 */
#include "TlenFile.h"

#include "PluginHost.h"
#include "PluginLog.h"
#include "mortar/CodePage.h"
#include "mortar/XmlEscape.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr char16_t kTag[] = u"TLFT";
constexpr int kBacklog = 5;
// The first chunk is 32768 bytes; every later one is 16384 if the previous chunk went faster than
// kFastRate, otherwise 2048.
constexpr uint32_t kFirstChunk = 32768;
constexpr uint32_t kFastChunk = 16384;
constexpr uint32_t kSlowChunk = 2048;
// Bytes a second above which the chunks grow.
constexpr uint64_t kFastRate = 512000;
// Connected wakes at this interval to notice m_stopping and the deadline.
constexpr int kConnectPollMs = 200;
// SkipBytes discards unwanted payloads in pieces of this size through a buffer on the worker's
// stack.
constexpr size_t kSkipChunk = 65536;

const char16_t kAbortedText[] = u"Anulowano / połączenie przerwane";
const char16_t kRefusedText[] = u"Użytkownik odmówił przyjęcia plików";
const char16_t kNoConnectionText[] = u"Nie można ustawnowić połaczenia";
const char16_t kSenderNoConnectionText[] = u"Nie można było nawiązać połączenia";

using Clock = std::chrono::steady_clock;

// The listening socket: it hands each accepted connection's descriptor on as it comes.
class FileListener : public QTcpServer
{
public:
    // Overriding incomingConnection means Qt wraps nothing: the callback receives the raw
    // descriptor and owns it.
    explicit FileListener(std::function<void(qintptr)> onConnection) : m_onConnection(std::move(onConnection)) {}

protected:
    void incomingConnection(qintptr socket) override { m_onConnection(socket); }

private:
    std::function<void(qintptr)> m_onConnection;
};

// Blocks until length bytes have arrived; false on end of stream or on any error, including the
// timeout that SetIdleBound sets, with the buffer then partly filled.
bool ReadExactly(int socket, char* buffer, size_t length)
{
    while (length > 0) {
        const ssize_t got = recv(socket, buffer, length, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

// Like ReadExactly, but false also when the bytes have not all come by the deadline.
bool ReadBefore(int socket, char* buffer, size_t length, Clock::time_point deadline)
{
    while (length > 0) {
        // Rounding up keeps 0.3 ms left from becoming 0, which would end the read early; the value
        // is clamped to what poll takes.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd waiting{socket, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(std::min<int64_t>(left, INT32_MAX)));
        if (ready < 0 && errno != EINTR)
            return false;
        // A poll timeout or an interrupt goes back to checking the deadline.
        if (ready <= 0)
            continue;
        // Non-blocking, so that a readiness that comes to nothing cannot block past the deadline.
        const ssize_t got = recv(socket, buffer, length, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (got <= 0)
            return false;
        buffer += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool SkipBytes(int socket, uint32_t length)
{
    char scratch[kSkipChunk];
    while (length > 0) {
        const size_t part = std::min<size_t>(length, kSkipChunk);
        if (!ReadExactly(socket, scratch, part))
            return false;
        length -= static_cast<uint32_t>(part);
    }
    return true;
}

// MSG_NOSIGNAL turns a closed peer into an EPIPE failure instead of a SIGPIPE for the process.
bool SendAll(int socket, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t sent = send(socket, data, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

bool SendBytes(int socket, const QByteArray& bytes)
{
    return SendAll(socket, bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool WriteAll(int file, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(file, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// If F_GETFL fails, the socket is left as it is; the reads and sends after the handshake rely on
// blocking calls bounded by SetIdleBound.
void SetBlocking(int socket)
{
    const int flags = fcntl(socket, F_GETFL);
    if (flags >= 0)
        fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
}

// The transfer id as the session number: its leading decimal digits, as large as 32 bits hold.
uint32_t SessionNumber(const QString& id)
{
    uint64_t value = 0;
    for (const QChar character : id) {
        if (character < u'0' || character > u'9')
            break;
        // "12345abc" gives 12345, "99999999999" gives 4294967295, and an empty id or one starting
        // with a non-digit gives 0.
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(character.unicode() - u'0'), UINT32_MAX);
    }
    return static_cast<uint32_t>(value);
}

QByteArray Words(std::initializer_list<uint32_t> words)
{
    QByteArray bytes;
    for (const uint32_t word : words)
        FileLink::AppendWord(bytes, word);
    return bytes;
}

// The header's length field is the payload size.
QByteArray Packet(uint32_t code, const QByteArray& payload = {})
{
    return FileLink::HeaderBytes(code, static_cast<uint32_t>(payload.size())) + payload;
}

// Sizes that would wrap count as the most there is.
uint64_t SaturatingSum(uint64_t first, uint64_t second)
{
    // For example, UINT64_MAX - 1 plus 5 gives UINT64_MAX rather than 3.
    return second > UINT64_MAX - first ? UINT64_MAX : first + second;
}

} // namespace

CTlenFile::CTlenFile(Environment environment)
    : m_environment(std::move(environment)), m_targetFolder(QDir::homePath() + QStringLiteral("/_zaq_files/")),
      m_waitBound(new QTimer(m_postContext.get()))
{
    // Parented to m_postContext, so its timeout runs in that object's thread and the timer is
    // deleted with it.
    m_waitBound->setSingleShot(true);
    m_waitBound->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_waitBound, &QTimer::timeout, m_postContext.get(), [this] { OnWaitedTooLong(); });
}

CTlenFile::~CTlenFile()
{
    // The abort flag ends the worker's loops and EndWorker joins it, so no worker touches the
    // listener or the accepted descriptors while they are released.
    m_abort = 1;
    EndWorker();
    m_listener.reset();
    DropAccepted();
}

void CTlenFile::SetTransfer(intptr_t handle, zaqUpdateTransferProc progress, int32_t state)
{
    m_transfer = handle;
    m_progress = progress;
    m_state = state;
}

void CTlenFile::SetAcceptedOffer(uint32_t count, uint64_t total)
{
    m_acceptedCount = count;
    m_acceptedTotal = total;
}

void CTlenFile::SetPeerAddress(const QString& host, uint32_t port)
{
    m_peerHost = host;
    m_peerPort = port;
}

void CTlenFile::SetOwnAddress(const QString& host, uint32_t port)
{
    m_ownHost = host;
    m_ownPort = port;
}

bool CTlenFile::Running() const
{
    // A single read, so both comparisons see the same value while the worker may be changing it.
    const int32_t state = m_state;
    return state != zaqTransferFinished && state != zaqTransferFailed;
}

void CTlenFile::ReportTransfer(int32_t state, const QString& text, uint64_t bytes)
{
    m_state = state;
    ReportFile(m_transfer, state, text, bytes);
}

void CTlenFile::ReportFile(intptr_t handle, int32_t state, const QString& text, uint64_t bytes)
{
    // Without a callback nothing is reported; the text pointer is valid only during the call.
    if (m_progress == nullptr)
        return;
    const zaqTransferState record{sizeof(zaqTransferState), reinterpret_cast<const char16_t*>(text.utf16()), bytes,
                                  state};
    m_progress(handle, &record);
}

void CTlenFile::Log(const QString& text, int level) const
{
    PluginLog(kTag, text, level);
}

void CTlenFile::SendElement(const QString& event) const
{
    // Carries m_id, m_peer and the event code; without a sendText function nothing goes out.
    if (m_environment.sendText)
        m_environment.sendText(
            lutCP(QStringLiteral("f"), {},
                  {{QStringLiteral("i"), m_id}, {QStringLiteral("t"), m_peer}, {QStringLiteral("e"), event}}));
}

void CTlenFile::SendAddressElement(const QString& event) const
{
    // Adds this side's host and port so the peer can connect here; used for events "6" and "7".
    if (m_environment.sendText)
        m_environment.sendText(lutCP(QStringLiteral("f"), {},
                                     {{QStringLiteral("i"), m_id},
                                      {QStringLiteral("t"), m_peer},
                                      {QStringLiteral("e"), event},
                                      {QStringLiteral("a"), m_ownHost},
                                      {QStringLiteral("p"), QString::number(m_ownPort)}}));
}

QString CTlenFile::PeerAddressText() const
{
    return QStringLiteral("%1:%2").arg(m_peerHost).arg(m_peerPort);
}

QString CTlenFile::OwnAddressText() const
{
    return QStringLiteral("%1:%2").arg(m_ownHost).arg(m_ownPort);
}

void CTlenFile::WaitForPeer()
{
    // Started only once: later calls leave it running, so the bound covers the whole wait rather
    // than each attempt.
    if (!m_waitBound->isActive())
        m_waitBound->start(m_environment.bounds.connectionMs);
}

// The wait ends with the first link whose handshake passed; a transfer without one by now fails as one whose peer
// could not be reached.
void CTlenFile::OnWaitedTooLong()
{
    // The worker sets Transferring once a handshake has passed, and from then on the bound no
    // longer applies.
    if (Ended() || m_mode == Transferring)
        return;
    Log(QStringLiteral("No link with the peer within %1 ms, transfer failed").arg(m_environment.bounds.connectionMs),
        0);
    m_abort = 1;
    EndWorker();
    CloseListener();
    DropAccepted();
    // The same failure event that the other failure paths send.
    SendElement(QStringLiteral("8"));
    ReportTransfer(zaqTransferFailed, QString::fromUtf16(m_sending ? kSenderNoConnectionText : kNoConnectionText), 0);
}

// A worker that still runs serves a connection that is not the peer's, who now asks for one of its own.
void CTlenFile::StartConnect()
{
    if (Ended())
        return;
    WaitForPeer();
    // The previous worker must be fully joined before the mode changes or a new thread is started.
    EndWorker();
    // The worker may have finished the transfer since the request came.
    if (m_state == zaqTransferFinished)
        return;
    // The sender becomes the connecting side and needs no listener; the receiver makes sure the
    // target folder exists, and mkdir simply fails if it is already there.
    DropAccepted();
    if (m_sending)
        CloseListener();
    else
        QDir().mkdir(m_targetFolder);
    m_mode = Connect;
    ReportTransfer(zaqTransferConnecting, PeerAddressText(), 0);
    StartWorker();
    // The receiver also listens while its own worker connects; the result of Listen is not checked
    // here.
    if (!m_sending)
        Listen();
}

void CTlenFile::StartListen()
{
    // Refused while a worker still runs.
    if (Ended() || !m_workerDone)
        return;
    WaitForPeer();
    if (!Listen()) {
        Log(QStringLiteral("Sending error, abort"));
        SendElement(QStringLiteral("8"));
        ReportTransfer(zaqTransferFailed, QString::fromUtf16(kSenderNoConnectionText), 0);
        return;
    }
    SendAddressElement(QStringLiteral("6"));
    ReportTransfer(zaqTransferWaiting, OwnAddressText(), 0);
}

void CTlenFile::Abort(bool refused)
{
    m_abort = 1;
    EndWorker();
    Log(QStringLiteral("File transfer error, or emergency shutdown ;)"));
    CloseListener();
    DropAccepted();
    ReportTransfer(zaqTransferFailed, QString::fromUtf16(refused ? kRefusedText : kNoConnectionText), 0);
}

// A connection accepted for a worker that was ended before it took it: nobody would ever answer it.
void CTlenFile::DropAccepted()
{
    for (const int waiting : m_waitingConnections) {
        shutdown(waiting, SHUT_WR);
        close(waiting);
    }
    m_waitingConnections.clear();
    if (m_accepted < 0)
        return;
    shutdown(m_accepted, SHUT_WR);
    close(m_accepted);
    m_accepted = -1;
}

bool CTlenFile::Listen()
{
    // The old listener is destroyed first so that its port is free for the new one.
    m_listener.reset();
    auto listener = std::make_unique<FileListener>([this](qintptr socket) { OnAccept(socket); });
    listener->setListenBacklogSize(kBacklog);
    // A port above 65535 is refused before the cast to quint16 could truncate it.
    if (m_ownPort > UINT16_MAX || !listener->listen(QHostAddress::Any, static_cast<quint16>(m_ownPort))) {
        Log(QStringLiteral("Cannot listen on port %1: %2").arg(m_ownPort).arg(listener->errorString()), 0);
        return false;
    }
    m_listener = std::move(listener);
    return true;
}

// Called from the listener's own notification, so the listener is closed here and deleted later.
void CTlenFile::CloseListener()
{
    if (m_listener)
        m_listener->close();
}

void CTlenFile::OnAccept(intptr_t socket)
{
    // Runs in the listener's thread; from here the descriptor is closed, queued, or handed to the
    // worker through m_accepted.
    const int descriptor = static_cast<int>(socket);
    // The listener stops taking connections while one's handshake runs, but may have taken several at once.
    if (!Ended() && !m_workerDone && m_mode == UseAccepted && m_waitingConnections.size() < kBacklog) {
        m_waitingConnections.push_back(descriptor);
        return;
    }
    // While a worker still tries its own connection, or once the transfer is over, a connection is nobody's the
    // transfer waits for.
    if ((!m_workerDone && !m_reversing) || Ended()) {
        close(descriptor);
        return;
    }
    Log(QStringLiteral("Icoming connection"));
    // The worker being joined has finished, or is the one that asked for the reverse connection
    // and returns right after OnHandshakeFailed.
    JoinWorker();
    m_mode = UseAccepted;
    m_accepted = descriptor;
    // Further connections wait in the backlog until this one's handshake has passed or failed.
    if (m_listener)
        m_listener->pauseAccepting();
    StartWorker();
}

void CTlenFile::TakeNextConnection()
{
    // With nothing queued, the listener starts taking connections again; otherwise the next
    // connection is handled as if it had just been accepted.
    if (m_waitingConnections.empty()) {
        if (m_listener)
            m_listener->resumeAccepting();
        return;
    }
    const int next = m_waitingConnections.front();
    m_waitingConnections.pop_front();
    OnAccept(next);
}

void CTlenFile::AfterHandshakeLater(uint32_t mode, bool linked)
{
    // Posted from the worker, because the timer and the listener belong to m_postContext's thread;
    // only handshakes on accepted connections manage the listener.
    QMetaObject::invokeMethod(
        m_postContext.get(),
        [this, mode, linked] {
            if (linked && m_mode == Transferring)
                m_waitBound->stop();
            if (mode != UseAccepted)
                return;
            // A passed handshake, or a transfer that is over, needs no other connection: close the
            // listener and drop those waiting.
            if (linked || Ended()) {
                CloseListener();
                DropAccepted();
                return;
            }
            // Unless a request of the peer has moved the transfer on since, the worker that failed is ending.
            if (m_mode != UseAccepted)
                return;
            JoinWorker();
            TakeNextConnection();
        },
        Qt::QueuedConnection);
}

void CTlenFile::StartWorker()
{
    // The old thread is joined first, since assigning to a joinable std::thread would terminate
    // the process; the flags are reset before the new thread can read them.
    JoinWorker();
    m_workerDone = false;
    m_reversing = false;
    m_worker = std::thread([this] {
        pthread_setname_np(pthread_self(), "corvet-file");
        Work();
        // Set after Work returns, so OnAccept and StartListen see the worker as finished only once
        // it really is.
        m_workerDone = true;
        if (Ended())
            LetGoLater();
    });
}

// The receiver's listener for the reverse connection stays open while its own connection works; once the transfer
// has ended nobody may take the port from the next transfer. The listener is the user-interface thread's, and the
// worker cannot join itself.
void CTlenFile::LetGoLater()
{
    QMetaObject::invokeMethod(
        m_postContext.get(),
        [this] {
            // Checked again because the state may have changed before this queued call ran.
            if (!Ended() || !m_workerDone)
                return;
            JoinWorker();
            CloseListener();
            DropAccepted();
        },
        Qt::QueuedConnection);
}

void CTlenFile::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CTlenFile::EndWorker()
{
    {
        // Setting the flag under m_pauseLock means a worker in Pause either sees it before waiting
        // or is woken by the notify.
        std::lock_guard guard(m_pauseLock);
        m_stopping = true;
    }
    m_pauseWake.notify_all();
    {
        std::lock_guard guard(m_socketLock);
        // Shutting the socket down makes a blocked recv, send or poll in the worker return;
        // SetWorkerSocket covers a socket registered after this point.
        if (m_workerSocket >= 0)
            shutdown(m_workerSocket, SHUT_RDWR);
    }
    JoinWorker();
    std::lock_guard guard(m_pauseLock);
    // Cleared once the worker is gone, so that the next worker's pauses and connects run normally.
    m_stopping = false;
}

bool CTlenFile::Pause(int milliseconds)
{
    std::unique_lock lock(m_pauseLock);
    // True when the full time passed, false when stopping was requested; a pause of 0 ms only
    // checks the flag.
    return !m_pauseWake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopping.load(); });
}

void CTlenFile::SetWorkerSocket(int socket)
{
    std::lock_guard guard(m_socketLock);
    m_workerSocket = socket;
    // A socket registered after EndWorker has set m_stopping is shut down at once.
    if (m_stopping && socket >= 0)
        shutdown(socket, SHUT_RDWR);
}

void CTlenFile::CloseWorkerSocket(int socket)
{
    if (socket < 0)
        return;
    {
        std::lock_guard guard(m_socketLock);
        // Unregistered before close, so that EndWorker never shuts down a descriptor number that
        // may already have been reused.
        if (m_workerSocket == socket)
            m_workerSocket = -1;
    }
    shutdown(socket, SHUT_WR);
    close(socket);
}

void CTlenFile::Work()
{
    // The start pause also serves as the first chance to stop.
    if (!Pause(m_environment.pauses.workerStartMs))
        return;
    // Copied once, because the other thread may change m_mode while the handshake runs.
    const uint32_t mode = m_mode;
    int socket = -1;
    bool connected = false;
    if (mode == Connect) {
        connected = ConnectingHandshake(socket);
    } else if (mode == UseAccepted) {
        socket = m_accepted;
        // The worker takes ownership, so that DropAccepted will not close this descriptor.
        m_accepted = -1;
        SetWorkerSocket(socket);
        connected = AcceptingHandshake(socket);
    } else {
        Log(QStringLiteral("Invalid connection state"));
    }
    // Set before AfterHandshakeLater is posted, because the posted call tests m_mode.
    if (connected)
        m_mode = Transferring;
    AfterHandshakeLater(mode, connected);
    if (!connected) {
        CloseWorkerSocket(socket);
        OnHandshakeFailed(mode);
        return;
    }
    SetIdleBound(socket);
    if (m_sending)
        SendFiles(socket);
    else
        ReceiveFiles(socket);
}

// A read or send that moves nothing for the idle bound fails as a lost connection does.
void CTlenFile::SetIdleBound(int socket) const
{
    const int idleMs = m_environment.bounds.idleMs;
    // For example, 1500 ms gives {1 s, 500000 µs}.
    const timeval idle{idleMs / 1000, (idleMs % 1000) * 1000};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof(idle));
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof(idle));
}

int CTlenFile::ConnectToPeer(Clock::time_point deadline)
{
    if (m_peerPort > UINT16_MAX)
        return -1;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray host = m_peerHost.toUtf8();
    // The port is numeric, so AI_NUMERICSERV skips any service lookup.
    if (getaddrinfo(host.constData(), QByteArray::number(m_peerPort).constData(), &hints, &found) != 0)
        return -1;
    int connected = -1;
    // Tries each resolved address in turn until one connects, the list runs out, or stopping is
    // requested; every candidate is registered so that EndWorker can shut it down.
    for (const addrinfo* address = found; address != nullptr && connected < 0 && !m_stopping;
         address = address->ai_next) {
        const int socket = ::socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (socket < 0)
            continue;
        SetWorkerSocket(socket);
        if (Connected(socket, address, deadline)) {
            SetBlocking(socket);
            connected = socket;
        } else {
            CloseWorkerSocket(socket);
        }
    }
    freeaddrinfo(found);
    return connected;
}

// A connection that Abort can end while it is being made, and that is given up at the deadline.
bool CTlenFile::Connected(int socket, const addrinfo* address, Clock::time_point deadline)
{
    // On a non-blocking socket, EINPROGRESS means pending: POLLOUT signals completion and SO_ERROR
    // gives its result.
    if (connect(socket, address->ai_addr, address->ai_addrlen) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    pollfd waiting{socket, POLLOUT, 0};
    while (!m_stopping && Clock::now() < deadline) {
        const int ready = poll(&waiting, 1, kConnectPollMs);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0) {
            int error = 0;
            socklen_t length = sizeof(error);
            return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    return false;
}

bool CTlenFile::ConnectingHandshake(int& socket)
{
    // A single deadline covers the connect and the whole answer.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_environment.bounds.attemptMs);
    socket = ConnectToPeer(deadline);
    if (socket < 0) {
        Log(QStringLiteral("Connection error"));
        return false;
    }
    const uint32_t session = SessionNumber(m_id);
    if (!Pause(m_environment.pauses.beforeHandshakeMs))
        return false;
    // Room for the answer's header and the 4-byte session number it echoes.
    char answer[FileLink::kHeaderSize + 4];
    if (!SendBytes(socket, FileLink::HandshakePacket(session, m_environment.userName)) ||
        !ReadBefore(socket, answer, FileLink::kHeaderSize, deadline)) {
        Log(QStringLiteral("Socket error"));
        return false;
    }
    const FileLink::Header header = FileLink::ReadHeader(answer);
    // Only a handshake answer of exactly 4 bytes is accepted.
    if (header.code != FileLink::kHandshakeAnswer || header.length != 4) {
        Log(QStringLiteral("Protocol error"));
        return false;
    }
    if (!ReadBefore(socket, answer + FileLink::kHeaderSize, 4, deadline)) {
        Log(QStringLiteral("Socket error"));
        return false;
    }
    // The peer must echo this transfer's session number.
    if (FileLink::ReadWord(answer + FileLink::kHeaderSize) != session) {
        Log(QStringLiteral("SID missmatch"));
        return false;
    }
    return true;
}

// The session id must be this transfer's: whoever else connects first gets nothing.
bool CTlenFile::AcceptingHandshake(int socket)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_environment.bounds.attemptMs);
    // The accepted descriptor may still be non-blocking; the transfer that follows uses blocking
    // calls.
    SetBlocking(socket);
    char bytes[FileLink::kHeaderSize + FileLink::kHandshakeSize];
    if (!ReadBefore(socket, bytes, FileLink::kHeaderSize, deadline)) {
        Log(QStringLiteral("Socket error"));
        return false;
    }
    const FileLink::Header header = FileLink::ReadHeader(bytes);
    // The code and the length must both be exactly those of a handshake, before any payload is
    // read.
    if (header.code != FileLink::kHandshake || header.length != FileLink::kHandshakeSize) {
        Log(QStringLiteral("Protocol error"));
        return false;
    }
    char* payload = bytes + FileLink::kHeaderSize;
    if (!ReadBefore(socket, payload, FileLink::kHandshakeSize, deadline)) {
        Log(QStringLiteral("Socket error"));
        return false;
    }
    // The session number is the second word of the handshake payload, and the answer echoes those
    // same 4 bytes.
    if (FileLink::ReadWord(payload + 4) != SessionNumber(m_id)) {
        Log(QStringLiteral("SID missmatch"));
        return false;
    }
    if (!SendBytes(socket, Packet(FileLink::kHandshakeAnswer, QByteArray(payload + 4, 4)))) {
        Log(QStringLiteral("Socket error"));
        return false;
    }
    return true;
}

void CTlenFile::OnHandshakeFailed(uint32_t mode)
{
    // Only a failed outgoing connection leads anywhere from here: AfterHandshakeLater handles
    // failed accepted handshakes, and an abort has already reported.
    if (m_abort || mode != Connect)
        return;
    if (m_sending) {
        Log(QStringLiteral("Sending error, abort"));
        SendElement(QStringLiteral("8"));
        ReportTransfer(zaqTransferFailed, QString::fromUtf16(kSenderNoConnectionText), 0);
        return;
    }
    Log(QStringLiteral("Reversing connection"));
    // m_reversing lets OnAccept take the peer's connection while this worker is still ending.
    m_reversing = true;
    SendAddressElement(QStringLiteral("7"));
    ReportTransfer(zaqTransferWaiting, OwnAddressText(), 0);
}

CTlenFile::ReadResult CTlenFile::ReadPacket(int socket, FileLink::Header& header, QByteArray& payload)
{
    char bytes[FileLink::kHeaderSize];
    if (!ReadExactly(socket, bytes, FileLink::kHeaderSize))
        return ReadResult::SocketError;
    header = FileLink::ReadHeader(bytes);
    // Lengths that FileLink rejects for the code are refused before any buffer is sized.
    if (!FileLink::PayloadLengthFits(header.code, header.length))
        return ReadResult::TransmissionError;
    payload.resize(0);
    // The payload of an unknown code is read and discarded, so the stream stays in step; the
    // caller gets Ok and an empty payload.
    if (!FileLink::IsKnownCode(header.code))
        return SkipBytes(socket, header.length) ? ReadResult::Ok : ReadResult::SocketError;
    payload.resize(header.length);
    return ReadExactly(socket, payload.data(), header.length) ? ReadResult::Ok : ReadResult::SocketError;
}

bool CTlenFile::FailRead(ReadResult result)
{
    Log(result == ReadResult::SocketError ? QStringLiteral("Socket error") : QStringLiteral("Transmission error"));
    return false;
}

bool CTlenFile::SendFiles(int socket)
{
    const bool done = SendFilesOn(socket);
    // The socket is closed whatever the outcome.
    CloseWorkerSocket(socket);
    return done;
}

bool CTlenFile::SendFilesOn(int socket)
{
    ReportTransfer(zaqTransferStatusOnly, QStringLiteral("Wysyłam listę plików..."), 0);
    m_mode = Transferring;
    int64_t lastFile = -1;
    // In order: the pause, the whole list, then the requests; the first failure skips the rest.
    const bool done = Pause(m_environment.pauses.beforeListMs) && SendList(socket) && AnswerRequests(socket, lastFile);
    if (done)
        return true;
    Log(QStringLiteral("File transfer aborded"));
    if (lastFile >= 0)
        ReportFile(m_files[static_cast<size_t>(lastFile)].handle, zaqTransferFailed, QString::fromUtf16(kAbortedText),
                   0);
    ReportTransfer(zaqTransferFailed, QString::fromUtf16(kAbortedText), 0);
    return false;
}

bool CTlenFile::SendList(int socket)
{
    const auto count = static_cast<uint32_t>(m_files.size());
    // The list header announces count entries plus the 4-byte count; the entries follow one at a
    // time, with a pause after each.
    if (!SendBytes(socket,
                   FileLink::HeaderBytes(FileLink::kFileList, count * FileLink::kEntrySize + 4) + Words({count}))) {
        Log(QStringLiteral("Socket error"));
        return false;
    }
    for (const TlenFileEntry& file : m_files) {
        if (!SendBytes(socket, FileLink::ListEntry(wtoi2(file.name), file.size))) {
            Log(QStringLiteral("Socket error"));
            return false;
        }
        if (!Pause(m_environment.pauses.afterEntryMs))
            return false;
    }
    return true;
}

bool CTlenFile::AnswerRequests(int socket, int64_t& lastFile)
{
    // Counts request and skip packets rather than distinct files: with three files listed, the
    // third such packet ends the transfer whatever its indexes.
    size_t handled = 0;
    QByteArray payload;
    while (!m_abort) {
        FileLink::Header header;
        const ReadResult read = ReadPacket(socket, header, payload);
        if (read != ReadResult::Ok)
            return FailRead(read);
        if (header.code == FileLink::kListReceived) {
            ReportTransfer(zaqTransferStatusOnly, QStringLiteral("Odbiorca otrzymał listę plików"), 0);
            continue;
        }
        if (header.code != FileLink::kFileRequest && header.code != FileLink::kFileSkipped) {
            // Other known codes are logged and ignored.
            Log(QString::asprintf("Unknow packet received (0x%02X::%d)", header.code, header.length), 1);
            continue;
        }
        const uint32_t index = FileLink::ReadWord(payload.constData());
        // An index outside the list ends the connection as a transmission error.
        if (index >= m_files.size())
            return FailRead(ReadResult::TransmissionError);
        ++handled;
        lastFile = index;
        const TlenFileEntry& file = m_files[index];
        if (header.code == FileLink::kFileRequest) {
            ReportTransfer(zaqTransferTransferring, QString(), 0);
            if (!SendFile(socket, index, FileLink::ReadWord(payload.constData() + 4),
                          FileLink::ReadWord(payload.constData() + 8)))
                return false;
        } else {
            ReportFile(file.handle, zaqTransferFinished, QString(), file.size);
        }
        if (handled == m_files.size()) {
            ReportTransfer(zaqTransferFinished, QString(), 0);
            return true;
        }
    }
    // Reached only when m_abort is set from the other thread.
    return false;
}

bool CTlenFile::SendFile(int socket, uint32_t index, uint32_t offset, uint32_t third)
{
    const TlenFileEntry& entry = m_files[index];
    const int file = open(QFile::encodeName(entry.path).constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened counts as answered: nothing is sent for it and the loop goes
    // on.
    if (file < 0)
        return true;
    Log(QString::asprintf("File request (I: %d, N: 0x%04X, N: %d)", index, offset, third));
    struct stat status
    {
    };
    // A file that grew since the offer is sent as long as the list announced it: the receiver takes no more.
    const uint64_t length = std::min(fstat(file, &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0, entry.size);
    // The request's second word is the starting offset; the third word is only logged.
    uint64_t position = offset;
    uint32_t chunk = kFirstChunk;
    Clock::time_point previousStart;
    uint64_t previousSize = 0;
    // One packet buffer for every chunk; its 8 reserved bytes stay zero.
    std::vector<char> packet(FileLink::kHeaderSize + FileLink::kDataPrefix + kFirstChunk, '\0');
    char* const data = packet.data() + FileLink::kHeaderSize + FileLink::kDataPrefix;
    while (position < length) {
        // For example, 32768 bytes in 40 ms is 819200 B/s, so the next chunk is 16384; in 100 ms
        // it is 327680 B/s, so 2048; the elapsed time is at least 1 ms so that nothing divides by
        // zero.
        if (previousSize > 0) {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - previousStart).count();
            const uint64_t rate = previousSize * 1000 / static_cast<uint64_t>(std::max<int64_t>(elapsed, 1));
            chunk = rate > kFastRate ? kFastChunk : kSlowChunk;
        }
        const auto size = static_cast<uint32_t>(std::min<uint64_t>(chunk, length - position));
        previousStart = Clock::now();
        const ssize_t got = pread(file, data, size, static_cast<off_t>(position));
        // A read error or end of file stops the loop, and the file is then reported finished at
        // the bytes already sent.
        if (got <= 0)
            break;
        // The header is rewritten in place for each chunk, with a length that covers the prefix
        // and the data.
        FileLink::WriteHeader(packet.data(), FileLink::kFileData, static_cast<uint32_t>(got) + FileLink::kDataPrefix);
        if (!SendAll(socket, packet.data(), FileLink::kHeaderSize + FileLink::kDataPrefix + static_cast<size_t>(got))) {
            Log(QString::asprintf("Socket Error (%d @ %lld)", errno, static_cast<long long>(position)));
            close(file);
            return false;
        }
        position += static_cast<uint64_t>(got);
        previousSize = static_cast<uint64_t>(got);
        ReportFile(entry.handle, zaqTransferTransferring, QString(), position);
    }
    ReportFile(entry.handle, zaqTransferFinished, QString(), position);
    close(file);
    // kFileDone with the index closes every file that reaches this point, whether or not all its
    // bytes were sent.
    if (!SendBytes(socket, Packet(FileLink::kFileDone, Words({index})))) {
        Log(QStringLiteral("Socket error"));
        return false;
    }
    return true;
}

bool CTlenFile::ReceiveFiles(int socket)
{
    ReportTransfer(zaqTransferTransferring, QString(), 0);
    m_mode = Transferring;
    Receiving receiving;
    receiving.buffer.reserve(FileLink::kBufferSize);
    bool done = false;
    QByteArray payload;
    while (!m_abort) {
        FileLink::Header header;
        const ReadResult read = ReadPacket(socket, header, payload);
        if (read != ReadResult::Ok) {
            FailRead(read);
            break;
        }
        const Step step = TakePacket(socket, header, payload, receiving);
        if (step == Step::Failed)
            break;
        if (step == Step::Done) {
            done = true;
            break;
        }
    }
    if (!done) {
        Log(QStringLiteral("File transfer aborded"));
        // After the last file, current equals the list's size and no file row is left to fail.
        if (receiving.current < m_received.size())
            ReportFile(m_received[receiving.current].handle, zaqTransferFailed, QString::fromUtf16(kAbortedText),
                       receiving.bytes);
        ReportTransfer(zaqTransferFailed, QString::fromUtf16(kAbortedText), receiving.bytes);
    }
    if (receiving.file >= 0)
        close(receiving.file);
    Log(QStringLiteral("Socket closed"));
    CloseWorkerSocket(socket);
    return done;
}

CTlenFile::Step CTlenFile::TakePacket(int socket, const FileLink::Header& header, const QByteArray& payload,
                                      Receiving& receiving)
{
    const bool fileOpen = receiving.file >= 0;
    switch (header.code) {
    case FileLink::kFileList:
        // A second list on one connection, or one whose count disagrees with its length ((length -
        // 4) / entry size), is refused.
        if (receiving.listed || FileLink::ReadWord(payload.constData()) != (header.length - 4) / FileLink::kEntrySize)
            return Transmission();
        receiving.listed = true;
        return TakeList(socket, payload, receiving);
    case FileLink::kFileData:
        // Data or an end of file with no file open is a protocol error.
        if (!fileOpen)
            return Transmission();
        return TakeData(payload, receiving);
    case FileLink::kFileDone:
        if (!fileOpen)
            return Transmission();
        // Buffered bytes are written out before the file is closed.
        if (!WriteBuffer(receiving))
            return Step::Failed;
        close(receiving.file);
        receiving.file = -1;
        ReportFile(m_received[receiving.current].handle, zaqTransferFinished, QString(), receiving.bytes);
        ++receiving.current;
        return NextFileOrEnd(socket, receiving);
    // The peer's abort ends the transfer without a further log line.
    case FileLink::kTransferAborted:
        return Step::Failed;
    default:
        // Any other code, including the skipped unknown ones, is ignored.
        return Step::Next;
    }
}

// A file takes at most the size the list announced for it: the bytes beyond it are not written, and a peer that
// sends them loses the connection.
CTlenFile::Step CTlenFile::TakeData(const QByteArray& payload, Receiving& receiving)
{
    const ReceivedFile& file = m_received[receiving.current];
    const auto sent = static_cast<uint64_t>(payload.size() - FileLink::kDataPrefix);
    // For example, a file announced at 1000 bytes with 900 received and 200 sent takes 100 and
    // then drops the connection.
    const uint64_t taken = std::min(sent, file.size - receiving.bytes);
    // The buffer is flushed first when this payload would take it past kBufferSize.
    if (receiving.buffer.size() + static_cast<qsizetype>(taken) > FileLink::kBufferSize && !WriteBuffer(receiving))
        return Step::Failed;
    receiving.buffer.append(payload.constData() + FileLink::kDataPrefix, static_cast<qsizetype>(taken));
    receiving.bytes += taken;
    ReportFile(file.handle, zaqTransferTransferring, QString(), receiving.bytes);
    if (taken == sent)
        return Step::Next;
    Log(QStringLiteral("The peer sent more than the %1 bytes announced for \"%2\", connection dropped")
            .arg(file.size)
            .arg(file.name),
        0);
    // What was taken is still written before the failure.
    WriteBuffer(receiving);
    return Step::Failed;
}

CTlenFile::Step CTlenFile::Transmission()
{
    FailRead(ReadResult::TransmissionError);
    return Step::Failed;
}

// A list beyond the accepted offer is refused whole, before any row or file is made for it. A list on a later
// connection of the transfer replaces the earlier one, which the offer still counts.
CTlenFile::Step CTlenFile::TakeList(int socket, const QByteArray& payload, Receiving& receiving)
{
    const uint32_t count = FileLink::ReadWord(payload.constData());
    std::vector<FileLink::Entry> entries;
    // TakePacket has already checked count against the payload length, so every entry read lies
    // inside the payload.
    entries.reserve(count);
    for (uint32_t index = 0; index < count; ++index)
        entries.push_back(
            FileLink::ReadListEntry(payload.constData() + 4 + static_cast<qsizetype>(index) * FileLink::kEntrySize));
    uint64_t total = 0;
    for (const FileLink::Entry& entry : entries)
        total = SaturatingSum(total, entry.size);
    if (!FitsAcceptedOffer(entries, total))
        return Step::Failed;
    // The counters add up across connections, so the accepted offer bounds every list together.
    m_listedCount += entries.size();
    m_listedTotal = SaturatingSum(m_listedTotal, total);
    m_received.clear();
    for (const FileLink::Entry& entry : entries) {
        const QString name = FileLink::PlainFileName(i2tow(entry.name));
        zaqTransferFile row{sizeof(zaqTransferFile), reinterpret_cast<const char16_t*>(name.utf16()), entry.size,
                            zaqTransferQueued, static_cast<int32_t>(m_transfer)};
        // Each file gets a row from the host, and the returned handle is kept for its progress
        // reports.
        const zaqResult handle = CPluginHost::CallService(ZAQ_SERVICE_FT_ADD_FILE, reinterpret_cast<zaqWParam>(&row));
        m_received.push_back({name, static_cast<intptr_t>(handle), entry.size});
    }
    if (!SendBytes(socket, Packet(FileLink::kListReceived))) {
        Log(QStringLiteral("Socket error"));
        return Step::Failed;
    }
    if (!Pause(m_environment.pauses.afterListReceivedMs))
        return Step::Failed;
    return NextFileOrEnd(socket, receiving);
}

// The total may not wrap: a list of enormous sizes counts as the most there is. An offer's total stops at 4294967295
// for 4 GiB and more, so an offer of that many bytes bounds the count alone.
bool CTlenFile::FitsAcceptedOffer(const std::vector<FileLink::Entry>& entries, uint64_t total) const
{
    const uint64_t together = SaturatingSum(m_listedTotal, total);
    // For example, an offer of 3 files and 1000 bytes with 2 files and 600 bytes already listed
    // refuses a further file of 500 bytes, since 1100 > 1000.
    const bool withinTotal = together <= m_acceptedTotal || m_acceptedTotal >= kLargestOfferTotal;
    if (m_listedCount + entries.size() <= m_acceptedCount && withinTotal)
        return true;
    const QString earlier =
        m_listedCount == 0
            ? QString()
            : QStringLiteral(" after %1 files and %2 bytes listed before").arg(m_listedCount).arg(m_listedTotal);
    Log(QStringLiteral(
            "The peer's list of %1 files and %2 bytes%3 exceeds the accepted offer of %4 files and %5 bytes, "
            "transfer refused")
            .arg(entries.size())
            .arg(total)
            .arg(earlier)
            .arg(m_acceptedCount)
            .arg(m_acceptedTotal),
        0);
    return false;
}

CTlenFile::Step CTlenFile::NextFileOrEnd(int socket, Receiving& receiving)
{
    if (receiving.current >= m_received.size()) {
        Log(QStringLiteral("File transfer completed"));
        ReportTransfer(zaqTransferFinished, QString(), 0);
        return Step::Done;
    }
    // Per-file counters restart, the file is opened, and the request asks for offset 0.
    receiving.bytes = 0;
    receiving.buffer.resize(0);
    if (!OpenReceivedFile(receiving))
        return Step::Failed;
    // The words are the index, the offset and the third word that the sender only logs.
    if (!SendBytes(socket, Packet(FileLink::kFileRequest, Words({static_cast<uint32_t>(receiving.current), 0, 0})))) {
        Log(QStringLiteral("Socket error"));
        return Step::Failed;
    }
    return Step::Next;
}

// The peer's name is one plain name, opened inside the target folder and never through a link.
bool CTlenFile::OpenReceivedFile(Receiving& receiving)
{
    const QString& name = m_received[receiving.current].name;
    // openat resolves the name relative to the folder's descriptor; O_NOFOLLOW refuses a final
    // symbolic link, and O_TRUNC overwrites any existing file of that name.
    const int folder = open(QFile::encodeName(m_targetFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        receiving.file = openat(folder, QFile::encodeName(name).constData(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        close(folder);
    }
    // If the folder itself cannot be opened, file is still -1 and errno comes from opening the
    // folder.
    if (receiving.file >= 0)
        return true;
    Log(QStringLiteral("Cannot open \"%1\" in \"%2\" for writing (%3)")
            .arg(name, m_targetFolder, QString::fromLocal8Bit(strerror(errno))),
        0);
    return false;
}

bool CTlenFile::WriteBuffer(Receiving& receiving)
{
    if (!WriteAll(receiving.file, receiving.buffer.constData(), static_cast<size_t>(receiving.buffer.size()))) {
        Log(QStringLiteral("Cannot write \"%1\" (%2)")
                .arg(m_received[receiving.current].name, QString::fromLocal8Bit(strerror(errno))),
            0);
        return false;
    }
    // The buffer is emptied only after a write that fully succeeded.
    receiving.buffer.resize(0);
    return true;
}
