#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>

// Runs `work` on a thread of its own and answers the future of its result. Unlike the future of std::async, this one
// does not wait for the thread when it is dropped: a thread that hangs is left behind, so that a test that stops at its
// bound fails instead of waiting for it.
template <typename Work> std::future<std::invoke_result_t<Work>> OnOtherThread(Work work)
{
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Work>()>>(std::move(work));
    std::future<std::invoke_result_t<Work>> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    return result;
}

// Runs `work` on another thread and waits up to `limit` for it to end, without running this thread's events; false
// when it has not ended by then. What the work throws is thrown here.
inline bool FinishesOnAnotherThread(std::function<void()> work,
                                    std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    std::future<void> finished = OnOtherThread(std::move(work));
    if (finished.wait_for(limit) != std::future_status::ready)
        return false;
    finished.get();
    return true;
}
