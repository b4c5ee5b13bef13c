#pragma once

#include "MultiMon.h"

// One monitor of the desktop.
class CMonitor
{
public:
    CMonitor() = default;
    explicit CMonitor(HMONITOR monitor) : m_hMonitor(monitor) {}

    // The monitor nearest to a rectangle (the one it overlaps most).
    static CMonitor GetNearestMonitor(const RECT& rect);

    BOOL IsPrimary() const;
    // The full rectangle, and the part left free of panels and docks; empty for a null monitor.
    void GetMonitorRect(LPRECT rect) const;
    void GetWorkAreaRect(LPRECT rect) const;

    HMONITOR m_hMonitor = nullptr;
};
