#pragma once

#include "UiExport.h"
#include "WinDef.h"

#include <QString>

// System-wide hot keys: a key pressed anywhere on the desktop reaches the window that registered it as WM_HOTKEY
// (wParam the id). On X11 the key is grabbed on the root window (also with Caps Lock and Num Lock down); a key that
// another client holds stays unregistered, and without X11 nothing is grabbed.

using ATOM = uint16_t;

constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;

// Numbers for names, from 0xC000 up; the same name gives the same number until its last reference is deleted.
ZAQUI_EXPORT ATOM GlobalAddAtom(const QString& name);
// 0 when the atom's last reference went.
ZAQUI_EXPORT ATOM GlobalDeleteAtom(ATOM atom);

// `virtualKey` is a letter or digit ('W'). FALSE when the key could not be grabbed.
ZAQUI_EXPORT BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
ZAQUI_EXPORT BOOL UnregisterHotKey(HWND window, int id);
