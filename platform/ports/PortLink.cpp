/*
 * Keeps what a port's device receives until a reader takes it. The port thread appends and readers
 * remove under one lock, with the unread bytes bounded by kUnreadLimit and one log line for each
 * overflow.
 */
#include "ports/PortLink.h"

#include <QLoggingCategory>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(lcPorts, "zaq.ports")

} // namespace

int CPortLink::Read(void* buffer, int capacity)
{
    std::lock_guard guard(m_lock);
    // Lost is answered only after the unread bytes are gone, so data received before the failure
    // still reaches the reader.
    if (m_lost && m_received.isEmpty())
        return kPortLost;
    const int count = static_cast<int>(std::min<qsizetype>(std::max(capacity, 0), m_received.size()));
    std::memcpy(buffer, m_received.constData(), static_cast<size_t>(count));
    m_received.remove(0, count);
    // Taking everything ends the overflow, so the next overflow logs a new line.
    if (m_received.isEmpty())
        m_dropping = false;
    return count;
}

bool CPortLink::IsLost()
{
    std::lock_guard guard(m_lock);
    return m_lost;
}

void CPortLink::Received(const QByteArray& bytes)
{
    {
        std::lock_guard guard(m_lock);
        const qsizetype room = kUnreadLimit - m_received.size();
        // Only what fits is kept: with room for 10 bytes and 30 received, 10 are appended and 20
        // dropped.
        m_received.append(bytes.constData(), std::min(room, bytes.size()));
        if (bytes.size() <= room || m_dropping)
            return;
        m_dropping = true;
    }
    // The line is logged after the lock is released, so the log procedure never runs while the
    // lock is held.
    Log(QStringLiteral("the unread input reached %1 bytes; more is dropped until it is read").arg(kUnreadLimit));
}

void CPortLink::Log(const QString& text)
{
    if (const PortLogProc proc = m_logProc.load())
        proc(text.toUtf8().constData());
    else
        qCWarning(lcPorts, "%s", qPrintable(text));
}

void CPortLink::Lost()
{
    std::lock_guard guard(m_lock);
    m_lost = true;
}
