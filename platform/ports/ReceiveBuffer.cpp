/*
 * A byte queue under a lock: Append adds at the end, and Take moves out at most `capacity` of the
 * oldest bytes, none for a negative capacity.
 */
#include "ports/ReceiveBuffer.h"

#include <algorithm>
#include <cstring>

void CReceiveBuffer::Append(const QByteArray& bytes)
{
    std::lock_guard guard(m_lock);
    m_bytes.append(bytes);
}

int CReceiveBuffer::Take(void* buffer, int capacity)
{
    std::lock_guard guard(m_lock);
    const int count = static_cast<int>(std::min<qsizetype>(std::max(capacity, 0), m_bytes.size()));
    std::memcpy(buffer, m_bytes.constData(), static_cast<size_t>(count));
    m_bytes.remove(0, count);
    return count;
}
