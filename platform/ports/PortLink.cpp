#include "ports/PortLink.h"

#include "ports/PortModule.h"

#include <algorithm>
#include <cstring>

int CPortLink::Read(void* buffer, int capacity)
{
    std::lock_guard guard(m_lock);
    if (m_lost && m_received.isEmpty())
        return kPortLost;
    const int count = static_cast<int>(std::min<qsizetype>(std::max(capacity, 0), m_received.size()));
    std::memcpy(buffer, m_received.constData(), static_cast<size_t>(count));
    m_received.remove(0, count);
    return count;
}

bool CPortLink::IsLost()
{
    std::lock_guard guard(m_lock);
    return m_lost;
}

void CPortLink::Received(const QByteArray& bytes)
{
    std::lock_guard guard(m_lock);
    m_received.append(bytes);
}

void CPortLink::Lost()
{
    std::lock_guard guard(m_lock);
    m_lost = true;
}
