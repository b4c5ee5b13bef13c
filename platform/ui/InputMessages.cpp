/*
 * Turns Qt mouse, wheel and key events into window messages and keeps the state that later message
 * queries read. TranslateInput fills a MSG from one event. RememberMessagePoint and
 * RememberMessageModifiers store the latest screen point and modifiers in function-local statics,
 * which GetMessagePos and MessageModifiers return. Those statics are shared by every window in the
 * process, so they hold whatever was remembered last.
 */
#include "InputMessages.h"

#include "Keys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace {

// The screen position of the last mouse message, for GetMessagePos.
POINT& LastMessagePoint()
{
    static POINT point{0, 0};
    return point;
}

Qt::KeyboardModifiers& LastMessageModifiers()
{
    static Qt::KeyboardModifiers modifiers;
    return modifiers;
}

// Only the three main buttons, Shift and Control get flags; Alt and other buttons are dropped.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// Each coordinate is cut to 16 bits: x = -5 packs as 0xFFFB and reads back as -5 through a signed
// 16-bit cast, while values outside -32768 to 32767 wrap.
LPARAM PackPoint(const QPoint& point)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(point.x())),
                      static_cast<WORD>(static_cast<int16_t>(point.y())));
}

// Any other button answers 0, for which TranslateInput reports no message.
UINT ButtonMessage(Qt::MouseButton button, UINT left, UINT right, UINT middle)
{
    if (button == Qt::LeftButton)
        return left;
    if (button == Qt::RightButton)
        return right;
    if (button == Qt::MiddleButton)
        return middle;
    return 0;
}

} // namespace

bool IsMouseMessage(UINT message)
{
    // Relies on every mouse message lying between WM_MOUSEMOVE and WM_MOUSEWHEEL in number.
    return message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL;
}

bool IsInputEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove || type == QEvent::Wheel ||
           type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

bool TranslateInput(QWidget* window, QWidget* receiver, QEvent* event, bool doubleClicks, MSG* msg)
{
    // Set even when no message results.
    msg->hwnd = window;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A child widget's local point is mapped into the window, so the message carries the
        // window's client coordinates.
        const QPoint point = receiver->mapTo(window, mouse->position().toPoint());
        msg->wParam = MouseKeyFlags(mouse->buttons(), mouse->modifiers());
        msg->lParam = PackPoint(point);
        msg->pt = POINT{static_cast<LONG>(mouse->globalPosition().x()), static_cast<LONG>(mouse->globalPosition().y())};
        // Without doubleClicks, a double click falls through to the last branch and becomes
        // another button-down.
        if (event->type() == QEvent::MouseMove)
            msg->message = WM_MOUSEMOVE;
        else if (event->type() == QEvent::MouseButtonRelease)
            msg->message = ButtonMessage(mouse->button(), WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP);
        else if (event->type() == QEvent::MouseButtonDblClick && doubleClicks)
            msg->message = ButtonMessage(mouse->button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK);
        else
            msg->message = ButtonMessage(mouse->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
        return msg->message != 0;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A purely horizontal turn gives no message; a diagonal one reports only its vertical
        // part.
        if (wheel->angleDelta().y() == 0 && wheel->angleDelta().x() != 0)
            return false;
        const QPoint screen = wheel->globalPosition().toPoint();
        msg->message = WM_MOUSEWHEEL;
        // The high word holds the vertical angle delta as signed 16 bits, 120 for a usual
        // one-notch turn away from the user; the low word holds the key flags.
        msg->wParam = MAKEWPARAM(static_cast<WORD>(MouseKeyFlags(wheel->buttons(), wheel->modifiers())),
                                 static_cast<WORD>(static_cast<int16_t>(wheel->angleDelta().y())));
        msg->lParam = PackPoint(screen);
        msg->pt = POINT{screen.x(), screen.y()};
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        msg->message = event->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
        msg->wParam = VirtualKeyFromQtKey(key->key());
        // The low word holds the repeat count; the other bits stay 0, and pt is left as it was.
        msg->lParam = MAKELPARAM(static_cast<WORD>(key->count()), 0);
        return true;
    }
    default:
        return false;
    }
}

void RememberMessagePoint(const POINT& point)
{
    LastMessagePoint() = point;
}

void RememberMessageModifiers(const QInputEvent& event)
{
    // A key event's own modifiers count the modifier key it presses and leave out the one it releases.
    const bool key = event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease;
    LastMessageModifiers() = key ? static_cast<const QKeyEvent&>(event).modifiers() : event.modifiers();
}

Qt::KeyboardModifiers MessageModifiers()
{
    return LastMessageModifiers();
}

DWORD GetMessagePos()
{
    const POINT& point = LastMessagePoint();
    return MAKELONG(static_cast<WORD>(static_cast<int16_t>(point.x)), static_cast<WORD>(static_cast<int16_t>(point.y)));
}
