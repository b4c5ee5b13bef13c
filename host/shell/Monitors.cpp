/*
 * Owns one CMonitor per enumerated display and moves rectangles onto monitors by clamping their
 * position while keeping their size.
 */
#include "Monitors.h"

CMonitors::CMonitors()
{
    for (HMONITOR monitor : EnumDisplayMonitors())
        m_monitors.push_back(std::make_unique<CMonitor>(monitor));
}

CMonitors::~CMonitors() = default;

CMonitor* CMonitors::GetMonitor(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_monitors[static_cast<size_t>(index)].get();
}

void CMonitors::FitRectInto(LPRECT rect, const RECT& monitor)
{
    const CRect old(*rect);
    const int width = old.Width();
    const int height = old.Height();
    // The right edge is clamped first, then the left edge wins. With a monitor from 0 to 1000, a
    // rectangle from 900 to 1200 (width 300) gets left 700. A rectangle 1200 wide gets left 0 and
    // overhangs on the right.
    const int left = std::max<int>(monitor.left, std::min<int>(monitor.right - width, old.left));
    const int top = std::max<int>(monitor.top, std::min<int>(monitor.bottom - height, old.top));
    *rect = CRect(left, top, left + width, top + height);
}

int CMonitors::FitRect(LPRECT rect, const std::vector<CRect>& monitors)
{
    const int nearest = NearestRectIndex(*rect, monitors);
    if (nearest >= 0)
        FitRectInto(rect, monitors[static_cast<size_t>(nearest)]);
    // Answers 1 whether or not a nearest rectangle was found and the rectangle moved.
    return 1;
}

int CMonitors::FitRect(LPRECT rect)
{
    RECT monitor;
    CMonitor::GetNearestMonitor(*rect).GetMonitorRect(&monitor);
    if (!CRect(monitor).IsRectEmpty())
        FitRectInto(rect, monitor);
    return 1;
}
