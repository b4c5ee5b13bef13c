#pragma once

#include "Monitor.h"

#include <memory>
#include <vector>

// The monitors of the desktop, the primary one first; the list owns them.
class CMonitors
{
public:
    CMonitors();
    ~CMonitors();

    int GetCount() const { return static_cast<int>(m_monitors.size()); }
    CMonitor* GetMonitor(int index) const;

    // Moves the rectangle, keeping its size, into the monitor nearest to it so that as much of it as fits is on
    // that monitor, its left and top edges first; answers 1.
    static int FitRect(LPRECT rect);
    // The same among the given monitor rectangles.
    static int FitRect(LPRECT rect, const std::vector<CRect>& monitors);
    // Moves the rectangle, keeping its size, into one monitor rectangle.
    static void FitRectInto(LPRECT rect, const RECT& monitor);

private:
    std::vector<std::unique_ptr<CMonitor>> m_monitors;
};
