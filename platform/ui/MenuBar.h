#pragma once

#include "Menu.h"

// A window's menu bar: SetMenu shows `menu` as a bar along the window's top edge, following the menu as items come
// and go; the menu stays its owner's. A null menu removes the bar.
ZAQUI_EXPORT BOOL SetMenu(HWND window, HMENU menu);
ZAQUI_EXPORT HMENU GetMenu(HWND window);
// The height the bar takes from the top of the window's client area; 0 without a bar.
ZAQUI_EXPORT int GetMenuBarHeight(HWND window);
ZAQUI_EXPORT BOOL DrawMenuBar(HWND window);
