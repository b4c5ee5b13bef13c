/*
 * A one-shot timer thread waits on a condition variable until the end time or a cancel, and runs
 * the callback only if time ran out.
 */
#include "UpdateDeadline.h"

CUpdateDeadline::CUpdateDeadline(std::chrono::milliseconds duration, std::function<void()> onExpiry)
    : m_thread(&CUpdateDeadline::Wait, this, std::chrono::steady_clock::now() + duration, std::move(onExpiry))
{
}

CUpdateDeadline::~CUpdateDeadline()
{
    {
        const std::lock_guard guard(m_lock);
        m_cancelled = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool CUpdateDeadline::Passed() const
{
    const std::lock_guard guard(m_lock);
    return m_passed;
}

void CUpdateDeadline::Wait(std::chrono::steady_clock::time_point end, const std::function<void()>& onExpiry)
{
    {
        std::unique_lock lock(m_lock);
        // The predicate covers spurious wake-ups and a cancel made before the wait began; onExpiry
        // runs after the lock is released.
        if (m_changed.wait_until(lock, end, [this] { return m_cancelled; }))
            return;
        m_passed = true;
    }
    onExpiry();
}
