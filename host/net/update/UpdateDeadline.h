#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Calls `onExpiry` once, on a thread of its own, when `duration` has passed, unless the deadline is destroyed first;
// destroying it waits for a call under way.
class CUpdateDeadline
{
public:
    CUpdateDeadline(std::chrono::milliseconds duration, std::function<void()> onExpiry);
    ~CUpdateDeadline();
    CUpdateDeadline(const CUpdateDeadline&) = delete;
    CUpdateDeadline& operator=(const CUpdateDeadline&) = delete;

    bool Passed() const;

private:
    void Wait(std::chrono::steady_clock::time_point end, const std::function<void()>& onExpiry);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_cancelled = false;
    bool m_passed = false;
    std::thread m_thread;
};
