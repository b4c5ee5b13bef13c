#pragma once

#include "Bitmap.h"
#include "DC.h"
#include "UiExport.h"

#include <QIcon>

// An icon handle is a heap QIcon that its owner frees with DestroyIcon; the image store and the image library hand
// out icons as QIcon too. An icon's own size is the largest size its pictures have (32 by 32 for one without any).
using HICON = QIcon*;

struct ICONINFO
{
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    // A mask of the icon's size: white (1) where the icon is transparent, black (0) where its colour shows.
    HBITMAP hbmMask = nullptr;
    // The icon's pixels, alpha included.
    HBITMAP hbmColor = nullptr;
};

// DrawState flags for icons.
constexpr UINT DST_ICON = 0x0003;
constexpr UINT DSS_NORMAL = 0x0000;
constexpr UINT DSS_DISABLED = 0x0020;

// Fills `info` with two new bitmaps the caller owns (and deletes) and the hot spot, the icon's middle.
ZAQUI_EXPORT BOOL GetIconInfo(HICON icon, ICONINFO* info);
// An icon from a colour bitmap, transparent where the mask is white or the colour's alpha is 0; the bitmaps stay
// the caller's. Null without a colour bitmap.
ZAQUI_EXPORT HICON CreateIconIndirect(const ICONINFO* info);
ZAQUI_EXPORT HICON CreateIconFromImage(const QImage& image);
ZAQUI_EXPORT BOOL DestroyIcon(HICON icon);
ZAQUI_EXPORT CSize GetIconSize(HICON icon);
// Draws the icon at (x, y) scaled to cx by cy (its own size for 0).
ZAQUI_EXPORT BOOL DrawIconEx(CDC* dc, int x, int y, HICON icon, int cx, int cy);
// Draws an icon (DST_ICON) normally or with the system's disabled look (DSS_DISABLED).
ZAQUI_EXPORT BOOL DrawState(CDC* dc, POINT point, SIZE size, HICON icon, UINT flags);
