/*
 * Reads the crash record off the socket in a loop until every byte has arrived, checks its magic
 * and size, then asks the kernel who holds the other end. Release answers with one byte and
 * closes.
 */
#include "dump/CrashChannel.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

bool CCrashChannel::Receive(CrashRecord& record)
{
    auto* bytes = reinterpret_cast<char*>(&record);
    size_t received = 0;
    while (received < sizeof(record)) {
        const ssize_t got = recv(m_descriptor, bytes + received, sizeof(record) - received, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        received += static_cast<size_t>(got);
    }
    if (record.magic != CrashRecord::kMagic || record.size != sizeof(CrashRecord))
        return false;
    ucred peer = {};
    socklen_t length = sizeof(peer);
    if (getsockopt(m_descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return false;
    // The kernel's peer credentials must match the pid the record names and this process's own
    // uid.
    return peer.pid == record.pid && peer.uid == getuid();
}

void CCrashChannel::Release()
{
    if (m_descriptor < 0)
        return;
    const char done = 1;
    send(m_descriptor, &done, 1, MSG_NOSIGNAL);
    close(m_descriptor);
    m_descriptor = -1;
}
