#pragma once

#include <QByteArray>

#include <mutex>

// The bytes a port has received and nobody has read yet: filled on the port thread, emptied by the readers' threads.
class CReceiveBuffer
{
public:
    void Append(const QByteArray& bytes);
    // Moves at most `capacity` of the oldest bytes into `buffer`; answers how many.
    int Take(void* buffer, int capacity);

private:
    std::mutex m_lock;
    QByteArray m_bytes;
};
