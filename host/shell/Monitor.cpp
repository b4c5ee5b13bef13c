/*
 * Wraps a monitor handle and reads its primary flag and rectangles through GetMonitorInfo; a
 * failed read gives false or an all-zero rectangle.
 */
#include "Monitor.h"

CMonitor CMonitor::GetNearestMonitor(const RECT& rect)
{
    return CMonitor(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST));
}

BOOL CMonitor::IsPrimary() const
{
    MONITORINFO info;
    return GetMonitorInfo(m_hMonitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
}

void CMonitor::GetMonitorRect(LPRECT rect) const
{
    MONITORINFO info;
    *rect = GetMonitorInfo(m_hMonitor, &info) ? info.rcMonitor : RECT{0, 0, 0, 0};
}

void CMonitor::GetWorkAreaRect(LPRECT rect) const
{
    MONITORINFO info;
    *rect = GetMonitorInfo(m_hMonitor, &info) ? info.rcWork : RECT{0, 0, 0, 0};
}
