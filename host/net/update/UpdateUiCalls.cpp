/*
 * Passes a blocking question from the update thread to the user-interface thread and waits on a
 * condition variable for the answer. All coordination lives in a State that the object and every
 * queued lambda share through a shared_ptr, so a lambda that runs after the object is gone still
 * uses live memory. Run counts finished calls to tell when its own call is done. Cancel sets a
 * flag that wakes every waiter and queues the closing of the open window. Reset clears that flag.
 */
#include "UpdateUiCalls.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <mutex>

struct CUpdateUiCalls::State
{
    std::mutex lock;
    std::condition_variable changed;
    bool cancelled = false;
    // Run waits until this count passes the value it held when Run queued its call.
    int finishedCalls = 0;
    QPointer<QWidget> window; // user-interface thread only
};

CUpdateUiCalls::CUpdateUiCalls() : m_state(std::make_shared<State>()) {}

CUpdateUiCalls::~CUpdateUiCalls()
{
    Cancel();
}

bool CUpdateUiCalls::Run(std::function<bool(QPointer<QWidget>& window)> show)
{
    const std::shared_ptr<State> state = m_state;
    // Kept on the heap because the queued lambda may write the answer after Run has already
    // returned on a cancel.
    auto answer = std::make_shared<bool>(false);
    int call = 0;
    {
        std::lock_guard guard(state->lock);
        if (state->cancelled)
            return false;
        // The call number this Run waits for.
        call = state->finishedCalls + 1;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state, answer, show = std::move(show)] {
            bool cancelled = false;
            {
                std::lock_guard guard(state->lock);
                cancelled = state->cancelled;
            }
            // Skips show if a cancel came while the lambda was queued. The lock is not held during
            // show, so Cancel from another thread can still set the flag and wake the waiter while
            // a modal window is open.
            const bool chosen = !cancelled && show(state->window);
            std::lock_guard guard(state->lock);
            *answer = chosen;
            ++state->finishedCalls;
            state->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state->lock);
    state->changed.wait(lock, [&] { return state->cancelled || state->finishedCalls >= call; });
    // If a cancel and an answer arrive together, the cancel wins and the result is false.
    return !state->cancelled && *answer;
}

void CUpdateUiCalls::Cancel()
{
    const std::shared_ptr<State> state = m_state;
    {
        std::lock_guard guard(state->lock);
        state->cancelled = true;
        state->changed.notify_all();
    }
    // With no application object there is no thread on which to close a window, as when the
    // destructor runs during shutdown.
    if (QCoreApplication::instance() == nullptr)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state] {
            // The QPointer is null once the window is destroyed, so a window that is already gone
            // is skipped.
            if (state->window)
                state->window->close();
        },
        Qt::QueuedConnection);
}

void CUpdateUiCalls::Reset()
{
    std::lock_guard guard(m_state->lock);
    // finishedCalls is left as it is, so call numbers go on counting across checks.
    m_state->cancelled = false;
}
