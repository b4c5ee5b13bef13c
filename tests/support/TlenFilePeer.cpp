/*
 * Plays the far end of a file transfer over a loopback TCP link on a worker thread, driven by a
 * script the test supplies. Listen or Connect establishes the socket, and Adopt publishes it under
 * m_lock so the destructor can shut it down. Run then hands the script a Link and closes the
 * socket afterwards. Link wraps blocking reads and writes in a poll deadline per step and keeps a
 * readable account of the failure. Packets are a little-endian code word, a length word and the
 * payload. Failures are merged in SetProblem, which keeps only the first, and Wait pumps the Qt
 * event loop until the thread sets m_done.
 */
#include "TlenFilePeer.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// Waits until the descriptor is ready for `events` or `deadlineMs` have passed; 1 ready, 0 not in time, -1 failed.
int PollOnce(int descriptor, short events, int deadlineMs)
{
    pollfd waiting{descriptor, events, 0};
    // The deadline is absolute, so a poll restarted after EINTR waits only for the time left. A
    // negative remainder becomes 0, a last check that does not wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        const int ready = poll(&waiting, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready >= 0 || errno != EINTR)
            return ready;
    }
}

} // namespace

QByteArray TlenFilePeer::Word(uint32_t value)
{
    // Little-endian; for example, 0x12345678 becomes 78 56 34 12.
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
    return QByteArray(bytes, 4);
}

uint32_t TlenFilePeer::ReadWord(const char* bytes)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    // The top byte is widened to uint32_t before shifting, so shifting it by 24 cannot overflow an
    // int.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
}

QByteArray TlenFilePeer::Entry(const QByteArray& name, uint64_t size)
{
    // Builds a 260-byte entry: the low size word, then the name cut to 243 bytes and zero-padded
    // to 248, so at least one zero ends it. After that come a four-byte marker and the size's low
    // and high words.
    QByteArray entry = Word(static_cast<uint32_t>(size)) + name.left(243);
    entry.append(248 - entry.size(), '\0');
    entry +=
        QByteArray("\xAA\xAA\x01\x00", 4) + Word(static_cast<uint32_t>(size)) + Word(static_cast<uint32_t>(size >> 32));
    return entry;
}

QByteArray TlenFilePeer::List(const std::vector<File>& files)
{
    QByteArray list = Word(static_cast<uint32_t>(files.size()));
    for (const File& file : files)
        list += Entry(file.name, file.size != 0 ? file.size : static_cast<uint64_t>(file.data.size()));
    return list;
}

bool TlenFilePeer::Link::Ready(short events, const char* step)
{
    // The message distinguishes a step that timed out from a poll that failed, naming the step
    // either way.
    const int ready = PollOnce(m_socket, events, m_deadlineMs);
    if (ready > 0)
        return true;
    const QString what = QString::fromLatin1(step);
    m_problem =
        ready == 0
            ? QStringLiteral("nothing came or went on the link within %1 ms while %2").arg(m_deadlineMs).arg(what)
            : QStringLiteral("waiting on the link failed while %1: %2").arg(what, SystemError(errno));
    return false;
}

bool TlenFilePeer::Link::ReadExactly(char* buffer, size_t length, const char* step)
{
    while (length > 0) {
        if (!Ready(POLLIN, step))
            return false;
        // A return of 0 means the plug-in closed the link, which counts as a failure here.
        const ssize_t got = recv(m_socket, buffer, length, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            const QString what = QString::fromLatin1(step);
            m_problem = got == 0 ? QStringLiteral("the plug-in closed the link while %1").arg(what)
                                 : QStringLiteral("the link failed while %1: %2").arg(what, SystemError(errno));
            return false;
        }
        buffer += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool TlenFilePeer::Link::Send(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    auto left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        if (!Ready(POLLOUT, "sending"))
            return false;
        // MSG_DONTWAIT keeps send from blocking beyond the poll, so the deadline holds.
        // MSG_NOSIGNAL avoids SIGPIPE when the plug-in has closed.
        const ssize_t sent = send(m_socket, data, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent <= 0) {
            m_problem = QStringLiteral("the link failed while sending: %1").arg(SystemError(errno));
            return false;
        }
        data += sent;
        left -= static_cast<size_t>(sent);
    }
    return true;
}

bool TlenFilePeer::Link::SendPacket(uint32_t code, const QByteArray& payload)
{
    return Send(Word(code) + Word(static_cast<uint32_t>(payload.size())) + payload);
}

bool TlenFilePeer::Link::Read(Packet& packet)
{
    char header[8];
    if (!ReadExactly(header, 8, "reading a packet header"))
        return false;
    packet.code = ReadWord(header);
    // The length word sizes the payload; a length of zero reads nothing more.
    packet.payload.resize(ReadWord(header + 4));
    return ReadExactly(packet.payload.data(), static_cast<size_t>(packet.payload.size()), "reading a payload");
}

bool TlenFilePeer::Link::ReadBytes(QByteArray& bytes, qsizetype count)
{
    bytes.resize(count);
    return ReadExactly(bytes.data(), static_cast<size_t>(count), "reading raw bytes");
}

// Discards anything received until recv reports the close. Only running out of time or a failed
// poll counts as failure.
bool TlenFilePeer::Link::WaitForClose()
{
    char scratch[4096];
    for (;;) {
        if (!Ready(POLLIN, "waiting for the plug-in to close the link"))
            return false;
        const ssize_t got = recv(m_socket, scratch, sizeof(scratch), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return true;
    }
}

bool TlenFilePeer::Link::Handshake(uint32_t session, const QByteArray& user)
{
    // The text is the session as eight upper-case hex digits, then the user, then the session in
    // decimal; for example, session 26 and user "u" give "0000001Au26".
    const QByteArray text =
        QByteArray::number(session, 16).toUpper().rightJustified(8, '0') + user + QByteArray::number(session);
    QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
    // Reverses the byte order inside each of the five 4-byte groups of the 20-byte SHA-1 digest.
    for (int word = 0; word < 20; word += 4)
        std::reverse(digest.begin() + word, digest.begin() + word + 4);
    Packet answer;
    // The opening payload is 4 + 4 + 20 = 28 bytes, the size AnswerHandshake requires. Success
    // needs packet 2 echoing the session word.
    return SendPacket(1, Word(1) + Word(session) + digest) && Read(answer) && answer.code == 2 &&
           answer.payload == Word(session);
}

bool TlenFilePeer::Link::AnswerHandshake(uint32_t* session)
{
    Packet opening;
    // Any digest is accepted; only the size and code are checked, and bytes 4–7 (the session) are
    // echoed back.
    if (!Read(opening) || opening.code != 1 || opening.payload.size() != 28)
        return false;
    if (session != nullptr)
        *session = ReadWord(opening.payload.constData() + 4);
    return SendPacket(2, opening.payload.mid(4, 4));
}

bool TlenFilePeer::Link::ReceiveAll(std::vector<File>& files)
{
    Packet packet;
    if (!Read(packet) || packet.code != 50 || packet.payload.size() < 4)
        return false;
    const uint32_t count = ReadWord(packet.payload.constData());
    // The payload must be exactly the count word plus 260 bytes per entry.
    if (packet.payload.size() != 4 + qsizetype(count) * 260)
        return false;
    for (uint32_t index = 0; index < count; ++index) {
        const char* entry = packet.payload.constData() + 4 + index * 260;
        File file;
        // strnlen is bounded so an unterminated name stops within the entry.
        file.name = QByteArray(entry + 4, static_cast<qsizetype>(strnlen(entry + 4, 256)));
        // When bytes 248–249 are 0xAA 0xAA, the size comes from the two words at 252 and 256;
        // otherwise it comes from the entry's first word.
        file.size = static_cast<uint8_t>(entry[248]) == 0xAA && static_cast<uint8_t>(entry[249]) == 0xAA
                        ? ReadWord(entry + 252) | (uint64_t(ReadWord(entry + 256)) << 32)
                        : ReadWord(entry);
        files.push_back(file);
    }
    if (!SendPacket(51))
        return false;
    // Each file is requested with packet 52 (index, then two zero words) and filled from the 53
    // packets after their 8-byte prefix. Anything other than 55 ends the transfer as a failure.
    for (uint32_t index = 0; index < count; ++index) {
        if (!SendPacket(52, Word(index) + Word(0) + Word(0)))
            return false;
        while (Read(packet) && packet.code == 53)
            files[index].data += packet.payload.mid(8);
        if (packet.code != 55)
            return false;
    }
    return true;
}

bool TlenFilePeer::Link::SendAll(const std::vector<File>& files, int chunk)
{
    Packet packet;
    if (!SendPacket(50, List(files)) || !Read(packet) || packet.code != 51)
        return false;
    // Answers one 52 request per file, in whatever order they come. Sending starts at the offset
    // in the request's second word; for example, 10 bytes from offset 0 with chunk 4 go as 4, 4
    // and 2 bytes, followed by 55.
    for (size_t answered = 0; answered < files.size(); ++answered) {
        if (!Read(packet) || packet.code != 52)
            return false;
        const uint32_t index = ReadWord(packet.payload.constData());
        const QByteArray& data = files.at(index).data;
        for (qsizetype at = ReadWord(packet.payload.constData() + 4); at < data.size(); at += chunk)
            if (!SendPacket(53, QByteArray(8, '\0') + data.mid(at, chunk)))
                return false;
        if (!SendPacket(55, Word(index)))
            return false;
    }
    return true;
}

TlenFilePeer::~TlenFilePeer()
{
    // Shutting down the listener wakes a thread still waiting for a connection.
    if (m_listener >= 0)
        shutdown(m_listener, SHUT_RDWR);
    {
        std::lock_guard guard(m_lock);
        // m_ending makes Adopt shut down a socket that arrives after this point. Shutting down the
        // current one under the lock wakes a script blocked on it, so join can return.
        m_ending = true;
        if (m_socket >= 0)
            shutdown(m_socket, SHUT_RDWR);
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        close(m_listener);
}

uint16_t TlenFilePeer::Listen(Script script)
{
    // Binding port 0 lets the system choose; getsockname reads it back for the caller.
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof(address);
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(m_listener, 5);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_thread = std::thread([this, script = std::move(script)] {
        // Waits one step deadline for a connection; a timeout or failed accept becomes the
        // problem, and the script never runs.
        const int ready = PollOnce(m_listener, POLLIN, kStepDeadlineMs);
        const int accepted = ready > 0 ? accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        if (accepted >= 0) {
            Adopt(accepted);
            Run(accepted, script);
        } else {
            SetProblem(ready == 0 ? QStringLiteral("nobody connected within %1 ms").arg(kStepDeadlineMs)
                                  : QStringLiteral("accepting failed: %1").arg(SystemError(errno)));
        }
        m_done = true;
    });
    return ntohs(address.sin_port);
}

// The connection is made here, so that it stands in the listener's queue before anything the caller does next.
void TlenFilePeer::Connect(uint16_t port, Script script)
{
    // The connect is non-blocking so it can be bounded by the deadline. On EINPROGRESS,
    // writability followed by SO_ERROR gives the outcome.
    const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_in address = Loopback(port);
    int error = 0;
    if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            socklen_t length = sizeof(error);
            const int ready = PollOnce(connection, POLLOUT, kStepDeadlineMs);
            if (ready <= 0)
                error = ready == 0 ? ETIMEDOUT : errno;
            else if (getsockopt(connection, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    if (error != 0) {
        close(connection);
        SetProblem(QStringLiteral("connecting to 127.0.0.1:%1 failed: %2").arg(port).arg(SystemError(error)));
        m_done = true;
        return;
    }
    // The socket becomes blocking again, which Link expects.
    fcntl(connection, F_SETFL, fcntl(connection, F_GETFL) & ~O_NONBLOCK);
    Adopt(connection);
    m_thread = std::thread([this, connection, script = std::move(script)] {
        Run(connection, script);
        m_done = true;
    });
}

void TlenFilePeer::Adopt(int socket)
{
    std::lock_guard guard(m_lock);
    m_socket = socket;
    // If the destructor has already begun, the new socket is shut down at once so the script's
    // first wait ends.
    if (m_ending)
        shutdown(socket, SHUT_RDWR);
    connected = true;
}

void TlenFilePeer::Run(int socket, const Script& script)
{
    Link link(socket);
    script(link);
    if (!link.Problem().isEmpty())
        SetProblem(link.Problem());
    // The socket is closed under the lock, so the destructor never shuts down a descriptor number
    // after it has been closed.
    std::lock_guard guard(m_lock);
    m_socket = -1;
    close(socket);
}

void TlenFilePeer::SetProblem(const QString& problem)
{
    std::lock_guard guard(m_lock);
    // Only the first problem is kept, since later ones usually follow from it.
    if (m_problem.isEmpty())
        m_problem = problem;
}

QString TlenFilePeer::Problem() const
{
    std::lock_guard guard(m_lock);
    return m_problem;
}

bool TlenFilePeer::Wait(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Events are processed while waiting, so Qt objects on the test's thread keep working while
    // the peer runs. The result says whether the thread finished in time.
    while (!m_done && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_done;
}
