/*
 * Finds monitors, which are QScreens. MonitorFromRect turns each screen's geometry into a CRect
 * and lets NearestRectIndex pick by largest overlap, else by smallest gap; it then applies the
 * flags when nothing overlaps. MonitorFromPoint asks with a one-pixel rectangle, and
 * EnumDisplayMonitors puts the primary screen first.
 */
#include "MultiMon.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdint>
#include <limits>

namespace {

int64_t OverlapArea(const CRect& a, const CRect& b)
{
    CRect overlap;
    if (!overlap.IntersectRect(a, b))
        return 0;
    // A 64-bit product, so large rectangles cannot overflow int.
    return static_cast<int64_t>(overlap.Width()) * overlap.Height();
}

// The squared distance between two rectangles that do not overlap.
int64_t GapSquared(const CRect& a, const CRect& b)
{
    // Each axis takes the positive gap on either side, or 0 where the ranges overlap. For example,
    // a = (0,0,10,10) and b = (13,14,20,20) give dx 3, dy 4 and 25.
    const int64_t dx =
        std::max<int64_t>({0, static_cast<int64_t>(b.left) - a.right, static_cast<int64_t>(a.left) - b.right});
    const int64_t dy =
        std::max<int64_t>({0, static_cast<int64_t>(b.top) - a.bottom, static_cast<int64_t>(a.top) - b.bottom});
    return dx * dx + dy * dy;
}

std::vector<CRect> ScreenRects(const std::vector<HMONITOR>& screens)
{
    std::vector<CRect> rects;
    for (const QScreen* screen : screens)
        rects.push_back(CRect::FromQRect(screen->geometry()));
    return rects;
}

} // namespace

int NearestRectIndex(const RECT& rect, const std::vector<CRect>& monitors)
{
    int best = -1;
    int64_t bestArea = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const int64_t area = OverlapArea(CRect(rect), monitors[i]);
        // Strictly larger, so ties keep the earlier monitor, which puts the primary one first from
        // EnumDisplayMonitors.
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0)
        return best;
    // No overlap anywhere; with an empty list this loop never runs and -1 comes back.
    int64_t bestGap = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < monitors.size(); ++i) {
        const int64_t gap = GapSquared(CRect(rect), monitors[i]);
        if (gap < bestGap) {
            bestGap = gap;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::vector<HMONITOR> EnumDisplayMonitors()
{
    std::vector<HMONITOR> monitors;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr)
        monitors.push_back(primary);
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            monitors.push_back(screen);
    return monitors;
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags)
{
    if (rect == nullptr)
        return nullptr;
    const std::vector<HMONITOR> monitors = EnumDisplayMonitors();
    const std::vector<CRect> rects = ScreenRects(monitors);
    const int nearest = NearestRectIndex(*rect, rects);
    if (nearest < 0)
        return nullptr;
    // Any overlap returns that monitor, whatever the flags.
    if (OverlapArea(CRect(*rect), rects[static_cast<size_t>(nearest)]) > 0 || flags == MONITOR_DEFAULTTONEAREST)
        return monitors[static_cast<size_t>(nearest)];
    // The list is not empty here, so front() is the first monitor.
    return flags == MONITOR_DEFAULTTOPRIMARY ? monitors.front() : nullptr;
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags)
{
    const RECT rect{point.x, point.y, point.x + 1, point.y + 1};
    return MonitorFromRect(&rect, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info)
{
    if (monitor == nullptr || info == nullptr)
        return FALSE;
    info->rcMonitor = CRect::FromQRect(monitor->geometry());
    info->rcWork = CRect::FromQRect(monitor->availableGeometry());
    info->dwFlags = monitor == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
