#pragma once

#include "Rect.h"
#include "UiExport.h"

#include <vector>

class QScreen;

// A monitor handle is the Qt screen.
using HMONITOR = QScreen*;

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO
{
    DWORD cbSize = sizeof(MONITORINFO);
    RECT rcMonitor{0, 0, 0, 0};
    RECT rcWork{0, 0, 0, 0};
    DWORD dwFlags = 0;
};

// The monitor a rectangle lies on most (the largest overlap); when it touches none, the nearest one with
// MONITOR_DEFAULTTONEAREST, the primary one with MONITOR_DEFAULTTOPRIMARY, else null.
ZAQUI_EXPORT HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
ZAQUI_EXPORT HMONITOR MonitorFromPoint(POINT point, DWORD flags);
ZAQUI_EXPORT BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
// Every monitor, the primary one first.
ZAQUI_EXPORT std::vector<HMONITOR> EnumDisplayMonitors();

// The choice MonitorFromRect makes among monitor rectangles: the index of the one with the largest overlap, else
// of the nearest one (by the gap between the rectangles); -1 for an empty list.
ZAQUI_EXPORT int NearestRectIndex(const RECT& rect, const std::vector<CRect>& monitors);
