#pragma once

#include "Wnd.h"

// The message a window is handling, with the Qt event it came from (null for a sent or posted one); messages
// handled inside it link back to it.
struct CWnd::CurrentMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    QEvent* event;
    CurrentMessage* previous;
};

// The window whose message is being handled, for SetCursor.
CWnd*& DispatchingWindow();
