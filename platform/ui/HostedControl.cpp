/*
 * Places a Qt widget inside a CWnd and routes the widget's events through the window. An event
 * filter on the control, and on a scroll area's viewport, hands input to CWnd::DispatchInput. It
 * hands paint events to DispatchPaint with a CDC drawing on the control, and reports focus changes
 * as WM_SETFOCUS and WM_KILLFOCUS. When the window's default processing calls Deliver, a new Qt
 * event is built from the message and sent to the right part, and m_pDelivered marks it so the
 * filter lets it through instead of offering it again. Deliver saves and restores that state, so
 * deliveries may nest.
 */
#include "HostedControl.h"

#include "InputMessages.h"
#include "Keys.h"
#include "Wnd.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <memory>

namespace {

// Only the three button bits are read; shift and control bits are left to ModifiersOf.
Qt::MouseButtons ButtonsOf(WPARAM keys)
{
    Qt::MouseButtons buttons;
    if (keys & MK_LBUTTON)
        buttons |= Qt::LeftButton;
    if (keys & MK_RBUTTON)
        buttons |= Qt::RightButton;
    if (keys & MK_MBUTTON)
        buttons |= Qt::MiddleButton;
    return buttons;
}

// The modifiers of the Qt event being handled win over the message flags, which carry only Shift
// and Control; without such an event Alt and Meta are lost.
Qt::KeyboardModifiers ModifiersOf(WPARAM keys, const QEvent* current)
{
    if (current != nullptr && current->isInputEvent())
        return static_cast<const QInputEvent*>(current)->modifiers();
    Qt::KeyboardModifiers modifiers;
    if (keys & MK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (keys & MK_CONTROL)
        modifiers |= Qt::ControlModifier;
    return modifiers;
}

// The Qt event type and button of a mouse message; None for other messages.
QEvent::Type MouseEventType(UINT message, Qt::MouseButton* button)
{
    *button = Qt::NoButton;
    switch (message) {
    case WM_MOUSEMOVE:
        return QEvent::MouseMove;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        *button = Qt::LeftButton;
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        *button = Qt::RightButton;
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        *button = Qt::MiddleButton;
        break;
    default:
        return QEvent::None;
    }
    // Only button messages reach this switch; the double-click ones fall to its default.
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return QEvent::MouseButtonPress;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        return QEvent::MouseButtonRelease;
    default:
        return QEvent::MouseButtonDblClick;
    }
}

// A key event for WM_KEYDOWN or WM_KEYUP: a copy of the event it came from, or one made from the virtual key.
std::unique_ptr<QKeyEvent> MakeKeyEvent(UINT message, WPARAM virtualKey, const QEvent* current)
{
    // WM_KEYDOWN gives KeyPress and any other message KeyRelease, so only the two key messages may
    // be passed in.
    const QEvent::Type type = message == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease;
    // When the current event is of the same type and its key maps back to the same virtual key,
    // its native codes, text, repeat flag and count are kept. Otherwise only a key code and the
    // current modifiers are known, and the event has no text.
    if (current != nullptr && current->type() == type) {
        const auto* key = static_cast<const QKeyEvent*>(current);
        if (VirtualKeyFromQtKey(key->key()) == virtualKey)
            return std::make_unique<QKeyEvent>(type, key->key(), key->modifiers(), key->nativeScanCode(),
                                               key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                               key->isAutoRepeat(), key->count());
    }
    const int key = QtKeyFromVirtualKey(static_cast<UINT>(virtualKey));
    // A virtual key with no Qt key gives no event; Deliver then reports the message as not taken.
    if (key == Qt::Key_unknown)
        return nullptr;
    return std::make_unique<QKeyEvent>(type, key, MessageModifiers());
}

// Double clicks count as presses, so they too set the part that holds the mouse.
bool IsButtonPress(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
}

} // namespace

CHostedControl::CHostedControl(CWnd& window, QWidget* control) : m_window(window), m_pControl(control)
{
    // The window becomes the control's Qt parent and, with it, its owner.
    control->setParent(&window);
    // The window hears of every move over its control, as it would over itself.
    control->setMouseTracking(true);
    // The window's filter sees each of the control's events before the control does.
    control->installEventFilter(this);
    // A scroll area's contents receive their events on the viewport, so the viewport is filtered
    // as well.
    if (auto* scrollArea = qobject_cast<QAbstractScrollArea*>(control)) {
        m_pViewport = scrollArea->viewport();
        m_pViewport->setMouseTracking(true);
        m_pViewport->installEventFilter(this);
    }
}

// The QPointers become null when their widgets were destroyed first, so only live widgets are
// unhooked.
CHostedControl::~CHostedControl()
{
    if (m_pControl != nullptr)
        m_pControl->removeEventFilter(this);
    if (m_pViewport != nullptr)
        m_pViewport->removeEventFilter(this);
}

// The address alone could match a later event allocated in the same place, so the type and
// timestamp must match as well.
bool CHostedControl::WasOffered(const QEvent* event) const
{
    return event == m_pOffered && event->type() == m_offeredType &&
           static_cast<const QInputEvent*>(event)->timestamp() == m_offeredTime;
}

bool CHostedControl::IsDelivery(const QEvent* event) const
{
    // Qt hands the parents of a mouse event's receiver copies of it, with the same type and time.
    if (event == m_pDelivered)
        return true;
    return m_pDelivered != nullptr && event->isInputEvent() && event->type() == m_pDelivered->type() &&
           static_cast<const QInputEvent*>(event)->timestamp() ==
               static_cast<const QInputEvent*>(m_pDelivered)->timestamp();
}

// Flags the current delivery as having come back to the window; Deliver then reports it not taken,
// even though the window accepted it.
bool CHostedControl::TakeBack(const QEvent* event)
{
    if (m_pDelivered == nullptr || !IsDelivery(event))
        return false;
    m_bCameBack = true;
    return true;
}

bool CHostedControl::eventFilter(QObject* watched, QEvent* event)
{
    // Events the window delivered itself pass straight to the control, and nothing is offered
    // while the window has no handle.
    if (IsDelivery(event) || m_window.GetSafeHwnd() == nullptr)
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (IsInputEvent(event->type())) {
        // What the viewport leaves, Qt hands on to the control: the window heard of it already.
        if (receiver == m_pControl && m_bOfferedOnViewport && WasOffered(event))
            return false;
        // Offered input that the window accepts is swallowed here, so the control sees it only
        // when the window's default processing delivers a copy.
        return (receiver == m_pControl || receiver == m_pViewport) && OfferInput(event, receiver);
    }
    // Paint and focus are offered only for the control itself, not for its viewport.
    if (receiver != m_pControl)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        return OfferPaint(event);
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Focus changes are reported to the window but never stopped.
        OfferFocus(event);
        return false;
    default:
        return false;
    }
}

// Records the event so WasOffered can recognise it when Qt propagates it from the viewport to the
// control.
bool CHostedControl::OfferInput(QEvent* event, QWidget* receiver)
{
    m_pOffered = event;
    m_offeredType = event->type();
    m_offeredTime = static_cast<QInputEvent*>(event)->timestamp();
    m_bOfferedOnViewport = receiver == m_pViewport;
    return m_window.DispatchInput(event, receiver);
}

bool CHostedControl::OfferPaint(QEvent* event)
{
    // The window's paint handler may destroy this object; the guard tells whether members may
    // still be touched afterwards.
    QPointer<CHostedControl> alive(this);
    m_bPaintPassedOn = false;
    {
        // The painter and the device context end with this block. The control can only paint
        // itself after this function returns, and a widget allows one active painter at a time.
        QPainter painter(m_pControl);
        CDC dc;
        dc.AttachWindowPaint(m_pControl, &painter, static_cast<QPaintEvent*>(event)->rect());
        // Set before the dispatch so that PassPaintOn, called from the window's default
        // processing, can recognise this event.
        m_pPainting = event;
        m_window.DispatchPaint(&dc, event);
    }
    if (alive == nullptr)
        return true;
    m_pPainting = nullptr;
    // Returning true stops the paint event, so the control paints itself only when the window
    // passed it on.
    return !m_bPaintPassedOn;
}

void CHostedControl::OfferFocus(QEvent* event)
{
    // Nothing is reported while the window is being destroyed.
    if (m_window.m_bDestroying)
        return;
    // A popup (a menu, a combo box's own list) does not take the focus from the window.
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason ||
        QApplication::activePopupWidget() != nullptr)
        return;
    // The wParam of WM_KILLFOCUS is the widget taking the focus, which may be null.
    if (event->type() == QEvent::FocusIn)
        m_window.SendMessage(WM_SETFOCUS);
    else
        m_window.SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(QApplication::focusWidget()));
}

bool CHostedControl::PassPaintOn(const QEvent* current)
{
    // Only the paint event being offered at this moment can be passed on; a null or different
    // event is refused.
    if (current == nullptr || current != m_pPainting)
        return false;
    m_bPaintPassedOn = true;
    return true;
}

QWidget* CHostedControl::TargetOf(UINT message, const QPoint& point) const
{
    // Keys go to the control's focused descendant, or to the control itself when the focus lies
    // outside it.
    if (message == WM_KEYDOWN || message == WM_KEYUP) {
        QWidget* focus = m_pControl->focusWidget();
        return focus != nullptr && m_pControl->isAncestorOf(focus) ? focus : m_pControl.data();
    }
    // Moves, releases and other mouse messages that are not presses follow the part that took the
    // press while that part is alive, as a mouse grab would; presses and the wheel always go by
    // position.
    if (IsMouseMessage(message) && !IsButtonPress(message) && message != WM_MOUSEWHEEL && m_pPressed != nullptr)
        return m_pPressed;
    // childAt takes control coordinates and gives the deepest child under the point; the point
    // arrives in window coordinates.
    QWidget* part = m_pControl->childAt(m_pControl->mapFrom(&m_window, point));
    return part != nullptr ? part : m_pControl.data();
}

bool CHostedControl::Deliver(UINT message, WPARAM wParam, LPARAM lParam, const QEvent* current)
{
    if (m_pControl == nullptr)
        return false;
    const bool wheel = message == WM_MOUSEWHEEL;
    const bool key = message == WM_KEYDOWN || message == WM_KEYUP;
    if (!key && !IsMouseMessage(message))
        return false;
    // For WM_MOUSEWHEEL, lParam is a screen position and is mapped into the window; for the other
    // mouse messages it is already in window coordinates; key messages have no position.
    const QPoint screen(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    const QPoint point = key ? QPoint() : wheel ? m_window.mapFromGlobal(screen) : screen;
    QWidget* target = TargetOf(message, point);
    std::unique_ptr<QEvent> event;
    if (key) {
        event = MakeKeyEvent(message, wParam, current);
    } else {
        // QMouseEvent takes the point in the target's coordinates, in its top-level window's, and
        // on screen.
        const QPoint local = target->mapFrom(&m_window, point);
        const QPoint global = m_window.mapToGlobal(point);
        const QPoint scene = target->window()->mapFromGlobal(global);
        // The wheel's wParam packs the key state in its low word and the delta in its high word;
        // other mouse messages carry the key state alone.
        const WPARAM keys = wheel ? GET_KEYSTATE_WPARAM(wParam) : wParam;
        if (wheel) {
            event =
                std::make_unique<QWheelEvent>(local, global, QPoint(), QPoint(0, GET_WHEEL_DELTA_WPARAM(wParam)),
                                              ButtonsOf(keys), ModifiersOf(keys, current), Qt::NoScrollPhase, false);
        } else {
            Qt::MouseButton button = Qt::NoButton;
            const QEvent::Type type = MouseEventType(message, &button);
            // Mouse messages with no Qt counterpart here are not delivered.
            if (type == QEvent::None)
                return false;
            event = std::make_unique<QMouseEvent>(type, local, scene, global, button, ButtonsOf(keys),
                                                  ModifiersOf(keys, current));
        }
    }
    if (event == nullptr)
        return false;
    // The copy keeps the original event's time, which IsDelivery relies on to know Qt's copies of
    // it when they reach the target's parents.
    if (current != nullptr && current->isInputEvent())
        static_cast<QInputEvent*>(event.get())->setTimestamp(static_cast<const QInputEvent*>(current)->timestamp());
    QPointer<CHostedControl> alive(this);
    QPointer<QWidget> receiver(target);
    // The enclosing delivery's state is saved, because the window may deliver another message
    // while this one is being handled; it is restored below.
    const QEvent* const outer = m_pDelivered;
    const bool outerCameBack = m_bCameBack;
    m_pDelivered = event.get();
    m_bCameBack = false;
    // Sent synchronously; the filter lets it reach the target because m_pDelivered points at it.
    QCoreApplication::sendEvent(target, event.get());
    // When the handlers destroyed this object, nothing more may be touched, and the message counts
    // as taken.
    if (alive == nullptr)
        return true;
    // Taken means the target accepted the event and it did not travel up to the window, which
    // TakeBack would have flagged.
    const bool taken = event->isAccepted() && !m_bCameBack;
    m_pDelivered = outer;
    m_bCameBack = outerCameBack;
    // A press records the part that received it, or null if that part is gone. A release clears it
    // only when wParam's key bits show no button still held.
    if (IsButtonPress(message))
        m_pPressed = receiver;
    else if (event->type() == QEvent::MouseButtonRelease && ButtonsOf(wParam) == Qt::NoButton)
        m_pPressed = nullptr;
    return taken;
}
