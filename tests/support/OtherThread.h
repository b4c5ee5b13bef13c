#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

// A thread's work nearly always uses the test's own objects, so the test never returns while the thread may still run:
// a thread that does not end within its bound fails the test and ends the test program, naming where it was started,
// rather than being left to touch freed objects (a detached thread) or waited for without end (std::async, join).

// How long the end of a test, or get(), waits for work that has not ended yet.
inline constexpr std::chrono::seconds kOtherThreadGrace{10};

// Where a thread was started, for the failure: the caller's place, which default arguments take with __builtin_FILE
// and __builtin_LINE (the asan preset's clang has no std::source_location).
struct StartedAt
{
    const char* file;
    int line;
};

// Fails the test at `started` and ends the test program there and then.
[[noreturn]] inline void EndForARunningThread(StartedAt started, std::string_view failure)
{
    ADD_FAILURE_AT(started.file, started.line)
        << failure << ". The thread started here still runs and may use the test's objects: the test program ends.";
    std::fflush(stdout);
    std::fprintf(stderr, "Ended for a thread that did not end, started at %s:%d\n", started.file, started.line);
    std::_Exit(EXIT_FAILURE);
}

// Work running on a thread of its own (see OnOtherThread) and its result to come. Neither get() nor the end of the
// object waits more than kOtherThreadGrace for the work: past that, the test program ends.
template <typename Result> class OtherThread
{
public:
    OtherThread(std::future<Result> result, std::thread thread, StartedAt started)
        : m_result(std::move(result)), m_thread(std::move(thread)), m_started(started)
    {
    }
    OtherThread(OtherThread&&) noexcept = default;
    OtherThread& operator=(OtherThread&&) = delete;
    ~OtherThread()
    {
        if (!m_thread.joinable())
            return;
        if (m_result.valid() && m_result.wait_for(kOtherThreadGrace) != std::future_status::ready)
            EndForARunningThread(m_started, "The test ended before its work on another thread");
        m_thread.join();
    }

    template <typename Rep, typename Period>
    std::future_status wait_for(const std::chrono::duration<Rep, Period>& limit) const
    {
        return m_result.wait_for(limit);
    }
    bool Ended() const { return wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // The work's result, or what it threw, thrown here.
    Result get()
    {
        if (wait_for(kOtherThreadGrace) != std::future_status::ready)
            EndForARunningThread(m_started, "No result from the work on another thread within " +
                                                std::to_string(kOtherThreadGrace.count()) + " s");
        return m_result.get();
    }

private:
    std::future<Result> m_result;
    std::thread m_thread;
    StartedAt m_started;
};

// Runs `work` on a thread of its own.
template <typename Work>
OtherThread<std::invoke_result_t<Work>> OnOtherThread(Work work, const char* file = __builtin_FILE(),
                                                      int line = __builtin_LINE())
{
    std::packaged_task<std::invoke_result_t<Work>()> task(std::move(work));
    std::future<std::invoke_result_t<Work>> result = task.get_future();
    return {std::move(result), std::thread(std::move(task)), StartedAt{file, line}};
}

// Runs `work` on another thread and waits up to `limit` for it to end, without running this thread's events; `what`
// says what its ending shows, for the failure when it has not ended by then. What the work throws is thrown here.
inline void FinishOnAnotherThread(std::string_view what, std::function<void()> work,
                                  std::chrono::milliseconds limit = std::chrono::seconds(5),
                                  const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    OtherThread<void> thread = OnOtherThread(std::move(work), file, line);
    if (thread.wait_for(limit) != std::future_status::ready)
        EndForARunningThread(StartedAt{file, line},
                             "Not within " + std::to_string(limit.count()) + " ms: " + std::string(what));
    thread.get();
}
