/*
 * Maps caller-chosen timer ids onto Qt timer ids in m_timers, and turns the Qt timer events into
 * WM_TIMER with the caller's id.
 */
#include "Wnd.h"

#include <QTimerEvent>

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse)
{
    // Setting an id again restarts its timer.
    KillTimer(id);
    const int timer = startTimer(static_cast<int>(elapse));
    // A failed start answers 0 and records nothing.
    if (timer == 0)
        return 0;
    m_timers[id] = timer;
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end())
        return FALSE;
    killTimer(found->second);
    m_timers.erase(found);
    return TRUE;
}

void CWnd::timerEvent(QTimerEvent* event)
{
    for (const auto& timer : m_timers)
        if (timer.second == event->timerId()) {
            Dispatch(WM_TIMER, timer.first, 0, nullptr);
            return;
        }
    // Timer events not in the map go to QWidget.
    QWidget::timerEvent(event);
}
