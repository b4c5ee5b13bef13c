/*
 * Unix-domain stream sockets on non-blocking, close-on-exec descriptors. Listen binds a path,
 * restricts it to the owner and listens; Connect retries while the listener's queue is full;
 * Accept takes a waiting connection. Reads and writes never block: WaitFor polls with a timeout
 * between them, and ReadLine keeps the bytes past a line in m_unread for the next call. A listener
 * removes its path when it is destroyed.
 */
#include "sys/LocalSocket.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kBacklog = 16;
constexpr int kConnectRetryMs = 10;

std::optional<sockaddr_un> AddressOf(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An empty path is refused, and so is one that leaves no room for the terminating NUL, which
    // the zeroed address supplies.
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return address;
}

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

} // namespace

std::unique_ptr<CLocalSocket> CLocalSocket::Connect(const QString& path, int timeoutMs)
{
    const std::optional<sockaddr_un> address = AddressOf(QFile::encodeName(path));
    if (!address)
        return nullptr;
    std::unique_ptr<CLocalSocket> socket(new CLocalSocket(NewSocket()));
    // The object owns the descriptor from here, so every failed return below closes it.
    if (socket->m_descriptor < 0)
        return nullptr;
    // A listener whose queue of waiting connections is full answers EAGAIN; it may take us once it accepts one.
    QElapsedTimer waited;
    waited.start();
    while (::connect(socket->m_descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        // Any error other than EAGAIN fails at once; EAGAIN retries every 10 ms until timeoutMs
        // has passed, so a timeout of 0 tries once.
        if (errno != EAGAIN || waited.elapsed() >= timeoutMs)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(kConnectRetryMs));
    }
    return socket;
}

std::unique_ptr<CLocalSocket> CLocalSocket::Listen(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const std::optional<sockaddr_un> address = AddressOf(encoded);
    if (!address)
        return nullptr;
    const int descriptor = NewSocket();
    if (descriptor < 0)
        return nullptr;
    // Binding fails if the path already exists, because nothing here unlinks it first.
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    // The object takes the bound path now, so a failing chmod or listen closes the descriptor and
    // unlinks the file.
    std::unique_ptr<CLocalSocket> socket(new CLocalSocket(descriptor, encoded));
    // Nobody can connect before listen(), so the path is the user's alone from the first connection on.
    if (::chmod(encoded.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(descriptor, kBacklog) != 0)
        return nullptr;
    return socket;
}

CLocalSocket::CLocalSocket(int descriptor, QByteArray boundPath)
    : m_descriptor(descriptor), m_boundPath(std::move(boundPath))
{
}

CLocalSocket::~CLocalSocket()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    // Only listeners carry a bound path; accepted and connected sockets leave the file alone.
    if (!m_boundPath.isEmpty())
        ::unlink(m_boundPath.constData());
}

std::unique_ptr<CLocalSocket> CLocalSocket::Accept()
{
    // The socket is non-blocking, so this answers null at once when no connection is waiting.
    const int descriptor = ::accept4(m_descriptor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    return std::unique_ptr<CLocalSocket>(new CLocalSocket(descriptor));
}

bool CLocalSocket::WaitFor(short events, int timeoutMs) const
{
    pollfd watched{m_descriptor, events, 0};
    int ready = 0;
    // A signal that interrupts poll restarts it with the full timeout; a negative timeout waits
    // without limit.
    do
        ready = ::poll(&watched, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    // This is also true for error or hang-up events, which poll reports even when they were not
    // asked for.
    return ready > 0;
}

bool CLocalSocket::WriteAll(const QByteArray& bytes, int timeoutMs)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        // WriteSome sends what the socket takes now: with 10000 bytes and 4096 taken, 5904 remain
        // for after the wait.
        const qint64 taken = WriteSome(bytes.mid(written));
        if (taken < 0)
            return false;
        written += taken;
        // Each wait gets the whole timeout again, so the total time can exceed timeoutMs.
        if (written < bytes.size() && !WaitFor(POLLOUT, timeoutMs))
            return false;
    }
    return true;
}

std::optional<QByteArray> CLocalSocket::ReadLine(int timeoutMs)
{
    // A line already buffered by an earlier read is returned without touching the socket.
    qsizetype end = m_unread.indexOf('\n');
    while (end < 0) {
        if (!WaitFor(POLLIN, timeoutMs))
            return std::nullopt;
        const bool open = ReadAvailable(m_unread);
        end = m_unread.indexOf('\n');
        // The peer closed without a final newline: the partial bytes stay in m_unread and no line
        // is returned.
        if (end < 0 && !open)
            return std::nullopt;
    }
    // The line leaves out its newline, and any bytes after it stay buffered for the next call.
    const QByteArray line = m_unread.left(end);
    m_unread.remove(0, end + 1);
    return line;
}

bool CLocalSocket::ReadAvailable(QByteArray& into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t received = ::recv(m_descriptor, buffer, sizeof(buffer), 0);
        if (received > 0) {
            into.append(buffer, received);
            continue;
        }
        if (received < 0 && errno == EINTR)
            continue;
        // True means the socket is open and just empty; 0 from recv (the peer closed) or any other
        // error gives false.
        return received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

qint64 CLocalSocket::WriteSome(const QByteArray& bytes)
{
    ssize_t sent = 0;
    do
        sent = ::send(m_descriptor, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    return sent;
}
