/*
 * Records mouse-button releases inside the view, mapped to the view's coordinates, and the time of
 * the last key press, against a clock started at construction. Recent reports only what happened
 * within the last second. The filter is installed on the view and all its descendants, and on each
 * child as it is added, so widgets created later are watched too.
 */
#include "UserGestureFilter.h"

#include <QChildEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

// A link's navigation reaches the page a little after the click that started it, perhaps after further clicks.
constexpr qint64 kGestureWindowMs = 1000;
constexpr size_t kMaxClicks = 8;

} // namespace

CUserGestureFilter::CUserGestureFilter(QWidget* view) : QObject(view), m_pView(view)
{
    m_clock.start();
    Watch(view);
}

CUserGestureFilter::Gestures CUserGestureFilter::Recent() const
{
    // Events at or after `since` count: at 5000 ms elapsed, those from 4000 ms on.
    const qint64 since = m_clock.elapsed() - kGestureWindowMs;
    Gestures gestures;
    for (const Click& click : m_clicks)
        if (click.time >= since)
            gestures.clicks << click.position;
    // -1 means no key yet; early on `since` is negative (at 300 ms it is -700), so the first test
    // is needed.
    gestures.keyPressed = m_lastKeyPress >= 0 && m_lastKeyPress >= since;
    return gestures;
}

void CUserGestureFilter::Watch(QObject* object)
{
    // The filter is itself a child of the view, so it is skipped.
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child != this)
            Watch(child);
}

void CUserGestureFilter::ForgetOldClicks()
{
    const qint64 since = m_clock.elapsed() - kGestureWindowMs;
    // Drops clicks older than the window, and the oldest beyond eight.
    while (!m_clicks.empty() && (m_clicks.front().time < since || m_clicks.size() > kMaxClicks))
        m_clicks.pop_front();
}

bool CUserGestureFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget != nullptr && (widget == m_pView || m_pView->isAncestorOf(widget))) {
            const QPoint position = widget->mapTo(m_pView, static_cast<QMouseEvent*>(event)->position().toPoint());
            m_clicks.push_back({m_clock.elapsed(), position});
            ForgetOldClicks();
        }
        break;
    case QEvent::KeyPress:
        m_lastKeyPress = m_clock.elapsed();
        break;
    case QEvent::ChildAdded:
        Watch(static_cast<QChildEvent*>(event)->child());
        break;
    default:
        break;
    }
    // The base returns false, so every event still reaches its target.
    return QObject::eventFilter(watched, event);
}
