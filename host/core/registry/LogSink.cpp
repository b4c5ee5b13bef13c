/*
 * Keeps one process-wide sink state behind a mutex: the attached view, the thread that attached
 * it, the object whose event loop runs Flush, and a queue of lines written on other threads. A
 * line written on the view thread first takes every queued line, so arrival order holds. A line
 * from another thread is queued, and only the line that finds the queue empty posts a Flush. The
 * view is always called with the mutex released.
 */
#include "LogSink.h"

#include "XmlLog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <deque>
#include <mutex>
#include <vector>

namespace {

struct SinkState
{
    std::mutex lock;
    ILogView* view = nullptr;
    QThread* viewThread = nullptr;
    QPointer<QObject> flushTarget;
    std::deque<LogLine> pending;
};

SinkState& State()
{
    static SinkState s_state;
    return s_state;
}

std::vector<LogLine> TakePending(SinkState& state)
{
    std::vector<LogLine> lines(std::make_move_iterator(state.pending.begin()),
                               std::make_move_iterator(state.pending.end()));
    state.pending.clear();
    return lines;
}

void Show(ILogView* view, const std::vector<LogLine>& lines)
{
    for (const LogLine& line : lines)
        view->ShowLine(line);
}

} // namespace

void CLogSink::WriteLog(const QString& tag, const QString& text, int level)
{
    SinkState& state = State();
    std::unique_lock guard(state.lock);
    if (state.view == nullptr)
        return;
    if (QThread::currentThread() == state.viewThread) {
        std::vector<LogLine> lines = TakePending(state);
        lines.push_back({tag, text, level});
        ILogView* view = state.view;
        // Released before the view is called, so a ShowLine that itself writes a log line does not
        // block on this non-recursive mutex.
        guard.unlock();
        Show(view, lines);
        return;
    }
    // A Flush posted earlier will take the whole queue, so only the first line into an empty queue
    // posts a new one.
    const bool firstPending = state.pending.empty();
    state.pending.push_back({tag, text, level});
    // Past 10000 waiting lines the oldest is dropped. The queue stays non-empty, so no extra Flush
    // is posted.
    if (state.pending.size() > static_cast<size_t>(kMaxPendingLines))
        state.pending.pop_front();
    QPointer<QObject> target = state.flushTarget;
    guard.unlock();
    if (firstPending && target)
        QMetaObject::invokeMethod(target, &CLogSink::Flush, Qt::QueuedConnection);
}

void CLogSink::Attach(ILogView* view)
{
    SinkState& state = State();
    std::lock_guard guard(state.lock);
    state.view = view;
    state.viewThread = QThread::currentThread();
    // Uses the application object when no flush target was set. Because the target is a QPointer,
    // it reads as null once that object is gone, and the check below then posts nothing.
    if (!state.flushTarget)
        state.flushTarget = QCoreApplication::instance();
    SetXmlLogProc(&CLogSink::WriteLog);
}

void CLogSink::Detach(ILogView* view)
{
    SinkState& state = State();
    std::lock_guard guard(state.lock);
    // Detaching a view that is not the attached one changes nothing. Detaching the attached view
    // drops the lines still queued.
    if (state.view != view)
        return;
    state.view = nullptr;
    state.viewThread = nullptr;
    state.pending.clear();
}

bool CLogSink::HasView()
{
    SinkState& state = State();
    std::lock_guard guard(state.lock);
    return state.view != nullptr;
}

void CLogSink::Flush()
{
    SinkState& state = State();
    std::unique_lock guard(state.lock);
    // A Flush that arrives after Detach, or on a thread other than the view's, leaves the queue as
    // it is.
    if (state.view == nullptr || QThread::currentThread() != state.viewThread)
        return;
    const std::vector<LogLine> lines = TakePending(state);
    ILogView* view = state.view;
    guard.unlock();
    Show(view, lines);
}
