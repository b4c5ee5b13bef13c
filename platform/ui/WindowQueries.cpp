#include "Wnd.h"

#include "WndMessages.h"

#include <QApplication>

HCURSOR SetCursor(HCURSOR cursor)
{
    CWnd* window = DispatchingWindow();
    if (window == nullptr)
        return nullptr;
    if (cursor != nullptr)
        window->setCursor(*cursor);
    else
        window->unsetCursor();
    return nullptr;
}

HWND GetFocus()
{
    return QApplication::focusWidget();
}

HWND SetFocus(HWND window)
{
    HWND previous = QApplication::focusWidget();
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
    return QApplication::widgetAt(point.x, point.y);
}
