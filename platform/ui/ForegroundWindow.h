#pragma once

#include "UiExport.h"
#include "WinDef.h"

// The rectangle, in screen coordinates, of the desktop's active window, whichever program owns it: on X11 the root
// window's _NET_ACTIVE_WINDOW. FALSE when there is none or the display is not X11. Any thread may ask.
ZAQUI_EXPORT BOOL GetForegroundWindowRect(RECT* rect);
