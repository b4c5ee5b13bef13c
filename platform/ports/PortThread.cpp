/*
 * Counts the ports that hold the port thread: the first Acquire starts a thread with a context
 * object living on it, and the last Release stops it. Writes are posted to the thread without
 * waiting; a close runs there and is waited for.
 */
#include "ports/PortThread.h"

#include "ports/PortLink.h"

CPortThread::~CPortThread()
{
    Stop();
}

void CPortThread::Acquire()
{
    std::lock_guard guard(m_lock);
    // Only the first user creates the thread; later users are just counted.
    if (m_users++ > 0)
        return;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("port"));
    m_context = std::make_unique<QObject>();
    m_context->moveToThread(m_thread.get());
    m_thread->start();
}

void CPortThread::Release()
{
    std::lock_guard guard(m_lock);
    // A Release without a matching Acquire is ignored, so the count never goes below zero.
    if (m_users > 0 && --m_users == 0)
        Stop();
}

void CPortThread::Stop()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    // The thread has ended, so nothing delivers to its objects any more.
    m_context.reset();
    m_thread.reset();
}

int32_t CPortThread::Write(CPortLink* link, const void* data, int32_t length)
{
    // A lost link refuses at once with 0; otherwise the bytes are copied and the full length is
    // answered before the device has them.
    if (link->IsLost())
        return 0;
    const QByteArray bytes(static_cast<const char*>(data), length);
    Post([link, bytes] { link->Write(bytes); });
    return length;
}

void CPortThread::Close(CPortLink* link)
{
    // The close and the deletion finish on the thread before Release may stop it.
    Call([link] {
        link->Close();
        delete link;
    });
    Release();
}
