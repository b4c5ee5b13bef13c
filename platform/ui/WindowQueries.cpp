/*
 * Answers cursor, focus, activation and hit-test queries for the window layer through
 * QApplication. A widget that is a window's hosted control, or lies inside one, is answered as
 * that window.
 */
#include "Wnd.h"

#include "WndMessages.h"

#include <QApplication>

HCURSOR SetCursor(HCURSOR cursor)
{
    // With no message being dispatched there is no window to set a cursor on, so nothing changes.
    CWnd* window = DispatchingWindow();
    if (window == nullptr)
        return nullptr;
    // Both paths answer null: the previous cursor is not reported.
    if (cursor != nullptr)
        window->setCursor(*cursor);
    else
        window->unsetCursor();
    return nullptr;
}

namespace {

// A window's control, or a part of it, stands for the window.
QWidget* WindowOf(QWidget* widget)
{
    // A widget outside any hosted control, or a null widget, is answered as it is.
    CWnd* owner = CWnd::ControlOwner(widget);
    return owner != nullptr ? owner : widget;
}

} // namespace

HWND GetFocus()
{
    return WindowOf(QApplication::focusWidget());
}

HWND SetFocus(HWND window)
{
    HWND previous = GetFocus();
    if (window != nullptr)
        window->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetActiveWindow()
{
    return QApplication::activeWindow();
}

HWND WindowFromPoint(POINT point)
{
    return WindowOf(QApplication::widgetAt(point.x, point.y));
}
