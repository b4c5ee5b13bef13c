#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

// Waits until `condition` holds or `milliseconds` have passed, whichever comes first, and answers whether it holds
// in the end. Meanwhile the thread's events run (where it has an event loop), with short sleeps between the looks,
// so that waiting for another thread or process leaves the processor to them.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return condition();
}
