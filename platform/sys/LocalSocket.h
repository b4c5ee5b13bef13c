#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// A local stream socket (AF_UNIX) named by a path in the file system, owning its descriptor, which is non-blocking
// and closed on exec. The waiting calls (WriteAll, ReadLine) are for a client that expects a prompt answer; a server
// watches Descriptor() on its event loop and uses the calls that never wait (Accept, ReadAvailable, WriteSome).
class CLocalSocket
{
public:
    // Connected to the socket at `path`, or null when nothing listens there or it accepts nobody within `timeoutMs`.
    static std::unique_ptr<CLocalSocket> Connect(const QString& path, int timeoutMs);
    // Listening at `path`, which only this user may connect to; null when the path cannot be bound (it exists, its
    // folder is missing, it is too long).
    static std::unique_ptr<CLocalSocket> Listen(const QString& path);

    // Closes the socket; a listening one also removes its path.
    ~CLocalSocket();

    CLocalSocket(const CLocalSocket&) = delete;
    CLocalSocket& operator=(const CLocalSocket&) = delete;

    int Descriptor() const { return m_descriptor; }

    // The next waiting connection of a listening socket, or null when none waits.
    std::unique_ptr<CLocalSocket> Accept();

    // Sends all of `bytes`, waiting at most `timeoutMs` whenever the socket is full.
    bool WriteAll(const QByteArray& bytes, int timeoutMs);
    // The next line without its end, waiting at most `timeoutMs` for each piece of it; nothing when the peer is gone
    // or silent.
    std::optional<QByteArray> ReadLine(int timeoutMs);

    // Appends what has arrived to `into`; false once the peer has closed its end or the socket failed.
    bool ReadAvailable(QByteArray& into);
    // Sends what the socket takes now of `bytes`: the number of bytes taken, -1 when the socket failed.
    qint64 WriteSome(const QByteArray& bytes);

private:
    explicit CLocalSocket(int descriptor, QByteArray boundPath = QByteArray());

    bool WaitFor(short events, int timeoutMs) const;

    int m_descriptor = -1;
    QByteArray m_boundPath;
    QByteArray m_unread; // read by ReadLine after the line it returned
};
