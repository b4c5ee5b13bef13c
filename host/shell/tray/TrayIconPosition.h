#pragma once

#include "Rect.h"
#include "WinDef.h"

// Where a tray icon is drawn on the screen. Only a tray host that embeds the icon (X11) tells its place; hosts that
// draw the icon themselves tell nothing, which counts as not found.
class CTrayIconPosition
{
public:
    CTrayIconPosition() = default;
    CTrayIconPosition(HWND owner, UINT id) : m_hOwner(owner), m_nID(id) {}

    void Set(HWND owner, UINT id)
    {
        m_hOwner = owner;
        m_nID = id;
    }

    // 1 with the icon's rectangle and a point 6 pixels inside its top-left corner; 0 when the place is unknown, with a
    // 40 x 20 rectangle at the bottom-right corner of the primary screen; -1 without a window or with uID -1.
    int GetIconRect(CRect* rect, CPoint* point) const;

private:
    HWND m_hOwner = nullptr;
    UINT m_nID = static_cast<UINT>(-1);
};
