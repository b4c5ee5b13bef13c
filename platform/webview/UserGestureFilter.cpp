#include "UserGestureFilter.h"

#include <QChildEvent>
#include <QEvent>

namespace {

// A link's navigation reaches the page a little after the click that started it.
constexpr qint64 kGestureWindowMs = 1000;

bool IsGesture(QEvent::Type type)
{
    return type == QEvent::MouseButtonRelease || type == QEvent::KeyPress;
}

} // namespace

CUserGestureFilter::CUserGestureFilter(QObject* view) : QObject(view)
{
    Watch(view);
}

bool CUserGestureFilter::Recent() const
{
    return m_lastGesture.isValid() && m_lastGesture.elapsed() <= kGestureWindowMs;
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
    if (IsGesture(event->type()))
        m_lastGesture.start();
    else if (event->type() == QEvent::ChildAdded)
        Watch(static_cast<QChildEvent*>(event)->child());
    return QObject::eventFilter(watched, event);
}
