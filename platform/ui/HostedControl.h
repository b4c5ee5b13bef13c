#pragma once

#include "Messages.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

class CWnd;

// The Qt widget that does a window's job (a button, a tool bar, a label) inside the window: it fills the window's
// client area and takes the keyboard focus for it, so that Qt paints it, lays it out and handles its keys, focus and
// accessibility. Its input, focus changes and painting reach the window as messages first; the window's default
// processing of such a message hands the event on to the control (Deliver, PassPaintOn), so a handler that does not
// call Default() keeps it from the control, as a subclassed control's window procedure does. Input on the control's
// own parts (a tool bar's buttons) goes to those parts; a scroll area's viewport (a list view's rows) is no such
// part: its input is the control's own and reaches the window first as well. User-interface thread only.
class CHostedControl : public QObject
{
public:
    CHostedControl(CWnd& window, QWidget* control);
    ~CHostedControl() override;

    QWidget* Widget() const { return m_pControl; }
    // Whether the input event came to the window through the control already (Qt hands an event the control left
    // on to its parent, the window, which must not handle it twice).
    bool WasOffered(const QEvent* event) const;
    // Whether the input event is (a copy of) one the window delivered and the control left, which Qt then hands to
    // the window; the window stops it there, since the control's not taking it is the answer of Deliver.
    bool TakeBack(const QEvent* event);
    // The default processing of an input message: the control's part under the point (the part that took the
    // press, while a button is held) receives the message as a Qt event, made like `current` when that is the event
    // the message came from. Answers whether the control accepted it.
    bool Deliver(UINT message, WPARAM wParam, LPARAM lParam, const QEvent* current);
    // The default processing of WM_PAINT: true when `current` is the control's paint event, which the control then
    // paints itself.
    bool PassPaintOn(const QEvent* current);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the event is the one being delivered, or a copy Qt made of it for a parent of its receiver.
    bool IsDelivery(const QEvent* event) const;
    bool OfferInput(QEvent* event, QWidget* receiver);
    bool OfferPaint(QEvent* event);
    void OfferFocus(QEvent* event);
    QWidget* TargetOf(UINT message, const QPoint& point) const;

    CWnd& m_window;
    QPointer<QWidget> m_pControl;
    // The viewport of a control that is a scroll area, where Qt delivers the input on its contents.
    QPointer<QWidget> m_pViewport;
    // The input event last offered to the window, known by address, type and time.
    const QEvent* m_pOffered = nullptr;
    QEvent::Type m_offeredType = QEvent::None;
    quint64 m_offeredTime = 0;
    bool m_bOfferedOnViewport = false;
    // The paint event being offered, and whether the window passed it on.
    const QEvent* m_pPainting = nullptr;
    bool m_bPaintPassedOn = false;
    // The part that took the last delivered press while a mouse button is held.
    QPointer<QWidget> m_pPressed;
    // The event being delivered, and whether it came back.
    const QEvent* m_pDelivered = nullptr;
    bool m_bCameBack = false;
};
