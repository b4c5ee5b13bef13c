#pragma once

#include "Icon.h"
#include "UiExport.h"
#include "WinDef.h"

// Icons in the desktop's notification area, one QSystemTrayIcon each, keyed by (window, uID). The tip is the icon's
// tool tip, a balloon is a tray message. A click comes back to the window as its callback message, posted with wParam
// the uID and lParam WM_LBUTTONUP (left), WM_RBUTTONUP (right, also for the context-menu key) or WM_LBUTTONDBLCLK
// then WM_LBUTTONUP (the second click of a double click); when the cursor moves onto or over an icon whose place the
// tray host tells, WM_MOUSEMOVE follows (the cursor is polled every 200 ms). Without a tray host the icons are kept and
// nothing shows. User-interface thread only.

constexpr DWORD NIM_ADD = 0x0;
constexpr DWORD NIM_MODIFY = 0x1;
constexpr DWORD NIM_DELETE = 0x2;

constexpr UINT NIF_MESSAGE = 0x01;
constexpr UINT NIF_ICON = 0x02;
constexpr UINT NIF_TIP = 0x04;
constexpr UINT NIF_INFO = 0x10;

constexpr DWORD NIIF_USER = 0x4;

struct NOTIFYICONDATAW
{
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    char16_t szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    char16_t szInfo[256];
    UINT uVersion;
    char16_t szInfoTitle[64];
    DWORD dwInfoFlags;
};

struct NOTIFYICONIDENTIFIER
{
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
};

// NIM_ADD fails for a (window, uID) already added, NIM_MODIFY and NIM_DELETE for one not added.
ZAQUI_EXPORT BOOL Shell_NotifyIconW(DWORD message, const NOTIFYICONDATAW* data);
// The icon's rectangle on the screen: only X11 trays embedding the icon tell it. FALSE when it is not known.
ZAQUI_EXPORT BOOL Shell_NotifyIconGetRect(const NOTIFYICONIDENTIFIER* identifier, RECT* rect);
