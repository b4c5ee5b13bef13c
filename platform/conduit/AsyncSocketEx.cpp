/*
 * Implements the non-blocking IPv4 socket with POSIX calls and Qt socket notifiers. Readiness
 * arrives at OnReadable or OnWritable, which disable their notifier, classify the event and run it
 * through Notify, whose depth counter lets DeleteLater postpone deletion. Deliver then hands the
 * event to the last layer added, or straight to the socket's own virtuals when there are no
 * layers. Connect, Send and Receive go to the first layer when layers exist, and the Raw* methods
 * make the system calls at the bottom. Deferred notices go through Post and are dropped once
 * CancelPosted has replaced m_alive.
 */
#include "AsyncSocketEx.h"

#include "AsyncSocketExLayer.h"
#include "NameLookup.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool ParseIpv4(const QString& text, quint32& address)
{
    if (text.isEmpty()) {
        address = INADDR_ANY;
        return true;
    }
    in_addr parsed{};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}

// The order must match CAsyncSocketExLayer::Notice, because TriggerEvent casts that enum to int
// and hands it to DeliverToSelf.
enum NoticeKind
{
    kConnect,
    kReceive,
    kSend,
    kClose
};

sockaddr_in MakeAddress(quint32 ipv4, unsigned port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(ipv4);
    return address;
}

} // namespace

CAsyncSocketEx::CAsyncSocketEx() = default;

CAsyncSocketEx::~CAsyncSocketEx()
{
    // Close also cancels posted notices, so none of them runs on the destroyed object.
    Close();
}

bool CAsyncSocketEx::Bind(unsigned port, const QString& address)
{
    if (!ParseIpv4(address, m_bindAddress)) {
        errno = EINVAL;
        return false;
    }
    m_bindPort = port;
    return true;
}

bool CAsyncSocketEx::Create(unsigned port, const QString& address)
{
    if (m_fd >= 0) {
        errno = EISCONN;
        return false;
    }
    // Bind runs only when something was asked for; otherwise values kept from an earlier Bind are
    // still used below.
    if (port != 0 || !address.isEmpty())
        if (!Bind(port, address))
            return false;
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    // Binding happens only when a port or a specific address was remembered. SO_REUSEADDR lets the
    // port be bound again while an earlier connection on it is still in TIME_WAIT.
    if (m_bindPort != 0 || m_bindAddress != INADDR_ANY) {
        const int reuse = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        const sockaddr_in local = MakeAddress(m_bindAddress, m_bindPort);
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            // errno is saved because the ::close inside Close may overwrite it.
            const int error = errno;
            Close();
            errno = error;
            return false;
        }
    }
    // The notifiers start disabled; Connect, Listen or Accept arms the one they need.
    AttachNotifiers();
    return true;
}

void CAsyncSocketEx::AttachNotifiers()
{
    // Both notifiers are children of m_context, so resetting it in Close deletes them together
    // with the connections whose lambdas capture this.
    m_context = std::make_unique<QObject>();
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, m_context.get());
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, m_context.get());
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    QObject::connect(m_readNotifier, &QSocketNotifier::activated, m_context.get(), [this] { OnReadable(); });
    QObject::connect(m_writeNotifier, &QSocketNotifier::activated, m_context.get(), [this] { OnWritable(); });
}

// With layers, the first one (nearest the owner) starts the chain; each passes the call down with
// ConnectNext until the last one reaches RawConnect.
int CAsyncSocketEx::Connect(const QString& host, unsigned port)
{
    if (!m_layers.empty())
        return m_layers.front()->Connect(host, port);
    return RawConnect(host, port);
}

int CAsyncSocketEx::RawConnect(const QString& host, unsigned port)
{
    // Answers 0 with EBADF before Create, and EISCONN while a lookup, connect or listen is already
    // under way.
    if (m_fd < 0 || m_state != State::None) {
        errno = m_fd < 0 ? EBADF : EISCONN;
        return 0;
    }
    quint32 address = 0;
    // An IPv4 literal connects at once. An immediate failure is still posted as OnConnect, so the
    // owner hears of it the same way as a later failure, and 0 is returned with errno set.
    if (!host.isEmpty() && ParseIpv4(host, address)) {
        const int error = ConnectToAddress(address, port);
        if (error == 0)
            return 1;
        Post([this, error] { Deliver(kConnect, error); });
        errno = error;
        return 0;
    }
    // Any other host, including an empty one, goes to CNameLookup, and the answer 1 only means
    // resolving has started. A failed lookup arrives as OnConnect with EHOSTUNREACH, and a connect
    // that fails after the lookup is posted the same way.
    m_state = State::Resolving;
    m_lookup = std::make_unique<CNameLookup>(host, [this, port](std::optional<quint32> address) {
        if (!address) {
            m_state = State::Connecting;
            Post([this] { Deliver(kConnect, EHOSTUNREACH); });
            return;
        }
        const int error = ConnectToAddress(*address, port);
        if (error != 0)
            Post([this, error] { Deliver(kConnect, error); });
    });
    return 1;
}

int CAsyncSocketEx::ConnectToAddress(quint32 ipv4, unsigned port)
{
    m_state = State::Connecting;
    const sockaddr_in remote = MakeAddress(ipv4, port);
    // A non-blocking connect normally answers EINPROGRESS. The write notifier fires when
    // connecting ends, and OnWritable reads the outcome from SO_ERROR.
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0 || errno == EINPROGRESS) {
        m_writeNotifier->setEnabled(true);
        return 0;
    }
    return errno;
}

bool CAsyncSocketEx::Listen(int backlog)
{
    if (m_fd < 0 || ::listen(m_fd, backlog) != 0)
        return false;
    m_state = State::Listening;
    m_readNotifier->setEnabled(true);
    return true;
}

bool CAsyncSocketEx::Accept(CAsyncSocketEx& connected)
{
    // The read notifier is re-armed after accept4 whether or not it succeeded, so a further
    // waiting connection raises OnAccept again.
    if (m_state != State::Listening || connected.m_fd >= 0)
        return false;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    m_readNotifier->setEnabled(true);
    if (fd < 0)
        return false;
    connected.m_fd = fd;
    connected.m_state = State::Connected;
    connected.AttachNotifiers();
    connected.m_readNotifier->setEnabled(true);
    return true;
}

int CAsyncSocketEx::Send(const void* data, int length, int flags)
{
    // Without a system socket, a layered send fails with ENOTCONN before any layer sees it.
    if (!m_layers.empty())
        return m_fd >= 0 ? m_layers.front()->Send(data, length) : (errno = ENOTCONN, -1);
    return RawSend(data, length, flags);
}

int CAsyncSocketEx::RawSend(const void* data, int length, int flags)
{
    if (m_fd < 0) {
        errno = ENOTCONN;
        return -1;
    }
    // MSG_NOSIGNAL makes a send on a broken link fail with EPIPE instead of raising SIGPIPE.
    const ssize_t sent = ::send(m_fd, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    // EWOULDBLOCK is folded into EAGAIN. Both a full buffer and a partial send ask for a write
    // notice, and OnWritable then delivers kSend because the state is no longer Connecting.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        errno = EAGAIN;
        RequestWriteNotice();
        return -1;
    }
    if (sent >= 0 && sent < length)
        RequestWriteNotice();
    return static_cast<int>(sent);
}

void CAsyncSocketEx::RequestWriteNotice()
{
    // invokeMethod carries the enabling to the notifier's thread, since Send may run on any
    // thread.
    QSocketNotifier* notifier = m_writeNotifier;
    if (notifier == nullptr)
        return;
    QMetaObject::invokeMethod(notifier, [notifier] { notifier->setEnabled(true); });
}

int CAsyncSocketEx::Receive(void* buffer, int size, int flags)
{
    if (!m_layers.empty())
        return m_fd >= 0 ? m_layers.front()->Receive(buffer, size) : (errno = ENOTCONN, -1);
    return RawReceive(buffer, size, flags);
}

int CAsyncSocketEx::RawReceive(void* buffer, int size, int flags)
{
    if (m_fd < 0) {
        errno = ENOTCONN;
        return -1;
    }
    const ssize_t received = ::recv(m_fd, buffer, static_cast<size_t>(size), flags);
    if (received < 0 && errno == EWOULDBLOCK)
        errno = EAGAIN;
    // Re-arming reading only here is what makes OnReceive come again only after Receive, because
    // OnReadable disables the notifier.
    if (m_state == State::Connected && m_readNotifier != nullptr)
        m_readNotifier->setEnabled(true);
    return static_cast<int>(received);
}

void CAsyncSocketEx::Close()
{
    // Cancelling first means that no notice queued for this connection runs after Close, even if
    // the object is created again.
    CancelPosted();
    m_lookup.reset();
    m_context.reset();
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_state = State::None;
}

bool CAsyncSocketEx::ShutDown(int how)
{
    return m_fd >= 0 && ::shutdown(m_fd, how) == 0;
}

unsigned CAsyncSocketEx::LocalPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

void CAsyncSocketEx::DeleteLater()
{
    // Inside a notification the socket closes at once, but the object itself is deleted by the
    // outermost Notify when it returns.
    if (m_depth > 0) {
        Close();
        m_deletePending = true;
        return;
    }
    delete this;
}

void CAsyncSocketEx::Notify(const std::function<void()>& notice)
{
    // m_depth counts nested notifications: a notice delivered from inside OnReceive gives depth 2,
    // and only the return to 0 may delete. After delete this, no member may be touched.
    ++m_depth;
    notice();
    if (--m_depth == 0 && m_deletePending)
        delete this;
}

void CAsyncSocketEx::Post(std::function<void()> notice)
{
    // Only a weak copy of the current m_alive is captured. CancelPosted or destruction ends that
    // owner, so lock() fails and the stale notice is dropped.
    std::weak_ptr<bool> alive = m_alive;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = std::move(alive), notice = std::move(notice)] {
            if (alive.lock())
                Notify(notice);
        },
        Qt::QueuedConnection);
}

void CAsyncSocketEx::CancelPosted()
{
    m_alive = std::make_shared<bool>(true);
}

void CAsyncSocketEx::OnReadable()
{
    // The notifier stays off until Receive or the EAGAIN case below re-arms it, so readiness is
    // not reported over and over while unread data waits.
    m_readNotifier->setEnabled(false);
    if (m_state == State::Listening) {
        Notify([this] { OnAccept(0); });
        return;
    }
    // A one-byte MSG_PEEK tells waiting data (>0), an orderly end (0) and an error (<0) apart
    // without consuming anything.
    char probe = 0;
    const ssize_t waiting = ::recv(m_fd, &probe, 1, MSG_PEEK);
    if (waiting > 0) {
        Notify([this] { Deliver(kReceive, 0); });
        return;
    }
    // Nothing was there after all: re-arm and notify nothing.
    if (waiting < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        m_readNotifier->setEnabled(true);
        return;
    }
    const int error = waiting == 0 ? 0 : errno;
    Notify([this, error] { Deliver(kClose, error); });
}

void CAsyncSocketEx::OnWritable()
{
    m_writeNotifier->setEnabled(false);
    // Outside connecting, write readiness means a send that went short may continue.
    if (m_state != State::Connecting) {
        Notify([this] { Deliver(kSend, 0); });
        return;
    }
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error == 0) {
        m_state = State::Connected;
        m_readNotifier->setEnabled(true);
    }
    Notify([this, error] { Deliver(kConnect, error); });
}

// Each new layer goes under the previous last one, so front() is nearest the owner and back()
// nearest the network; m_layers takes ownership.
void CAsyncSocketEx::AddLayer(CAsyncSocketExLayer* layer)
{
    layer->m_socket = this;
    if (!m_layers.empty()) {
        layer->m_above = m_layers.back().get();
        m_layers.back()->m_below = layer;
    }
    m_layers.emplace_back(layer);
}

void CAsyncSocketEx::Deliver(int notice, int errorCode)
{
    if (m_layers.empty()) {
        DeliverToSelf(notice, errorCode);
        return;
    }
    // System notifications enter at the network end, and each layer passes them upwards with
    // TriggerEvent.
    CAsyncSocketExLayer* lowest = m_layers.back().get();
    switch (notice) {
    case kConnect:
        lowest->OnConnect(errorCode);
        break;
    case kReceive:
        lowest->OnReceive(errorCode);
        break;
    case kSend:
        lowest->OnSend(errorCode);
        break;
    default:
        lowest->OnClose(errorCode);
        break;
    }
}

void CAsyncSocketEx::DeliverToSelf(int notice, int errorCode)
{
    switch (notice) {
    case kConnect:
        OnConnect(errorCode);
        break;
    case kReceive:
        OnReceive(errorCode);
        break;
    case kSend:
        OnSend(errorCode);
        break;
    default:
        OnClose(errorCode);
        break;
    }
}

// The default answers 0 to every layer message.
int CAsyncSocketEx::OnLayerCallback(CAsyncSocketExLayer*, int, int, intptr_t)
{
    return 0;
}

void CAsyncSocketEx::OnReceive(int) {}
void CAsyncSocketEx::OnSend(int) {}
void CAsyncSocketEx::OnConnect(int) {}
void CAsyncSocketEx::OnAccept(int) {}
void CAsyncSocketEx::OnClose(int) {}
