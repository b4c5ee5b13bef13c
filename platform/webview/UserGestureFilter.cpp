#include "UserGestureFilter.h"

#include <QChildEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

// A link's navigation reaches the page a little after the click that started it.
constexpr qint64 kGestureWindowMs = 1000;

} // namespace

CUserGestureFilter::CUserGestureFilter(QWidget* view) : QObject(view), m_pView(view)
{
    Watch(view);
}

CUserGestureFilter::Gesture CUserGestureFilter::Recent() const
{
    if (!m_lastGesture.isValid() || m_lastGesture.elapsed() > kGestureWindowMs)
        return Gesture::None;
    return m_gesture;
}

void CUserGestureFilter::Watch(QObject* object)
{
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child != this)
            Watch(child);
}

bool CUserGestureFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget != nullptr && (widget == m_pView || m_pView->isAncestorOf(widget))) {
            m_gesture = Gesture::Click;
            m_lastClick = widget->mapTo(m_pView, static_cast<QMouseEvent*>(event)->position().toPoint());
            m_lastGesture.start();
        }
        break;
    case QEvent::KeyPress:
        m_gesture = Gesture::KeyPress;
        m_lastGesture.start();
        break;
    case QEvent::ChildAdded:
        Watch(static_cast<QChildEvent*>(event)->child());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
