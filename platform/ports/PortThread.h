#pragma once

#include <QObject>
#include <QThread>

#include <cstdint>

#include <memory>
#include <mutex>
#include <type_traits>

class CPortLink;

// The event-loop thread of a port module. The module's ports (their Qt devices) live on it, so that the callers'
// threads, which run no event loop, never wait for data: the port's signals are handled here. It runs while the
// module has a port open: each open port holds it from Acquire to Release.
class CPortThread
{
public:
    CPortThread() = default;
    ~CPortThread();

    CPortThread(const CPortThread&) = delete;
    CPortThread& operator=(const CPortThread&) = delete;

    // Starts the thread unless it runs.
    void Acquire();
    // Ends the thread once no port holds it. Never called on the thread itself.
    void Release();

    // Runs `function` on the thread and waits for its result. Only between Acquire and Release.
    template <typename Function> std::invoke_result_t<Function> Call(Function function)
    {
        using Result = std::invoke_result_t<Function>;
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(m_context.get(), std::move(function), Qt::BlockingQueuedConnection);
        } else {
            Result result{};
            QMetaObject::invokeMethod(m_context.get(), std::move(function), Qt::BlockingQueuedConnection, &result);
            return result;
        }
    }

    // Runs `function` on the thread later, in the order posted. Only between Acquire and Release.
    template <typename Function> void Post(Function function)
    {
        QMetaObject::invokeMethod(m_context.get(), std::move(function), Qt::QueuedConnection);
    }

    // Queues `length` bytes for the link's device and answers the count, 0 for a lost link; never waits.
    int32_t Write(CPortLink* link, const void* data, int32_t length);
    // Closes the link's device, deletes the link and gives up its hold on the thread (Release).
    void Close(CPortLink* link);

private:
    void Stop();

    std::mutex m_lock;
    int m_users = 0;
    std::unique_ptr<QThread> m_thread;
    // The object that the calls are delivered to; it lives on the thread.
    std::unique_ptr<QObject> m_context;
};
