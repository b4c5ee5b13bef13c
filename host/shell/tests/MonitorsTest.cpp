/*
 * Tests CMonitors::FitRect, which moves a rectangle into the monitor it overlaps most, or lies
 * nearest to, without changing its size, first against given monitor lists and then against the
 * desktop's real screens.
 */
#include "Monitors.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// One table case; its name is printed with any failure.
struct FitCase
{
    const char* name;
    std::vector<CRect> monitors;
    CRect rect;
    CRect expected;
};

const CRect kLeft(0, 0, 1280, 800);
const CRect kRight(1280, 0, 2560, 1024);

} // namespace

TEST(MonitorFit, MovesTheRectangleIntoTheNearestMonitorKeepingItsSize)
{
    // For "mostly on the second", the 600×200 rectangle is shifted right 80 to start at kRight's
    // left edge 1280 and up 76 so its bottom meets 1024; a rectangle larger than the monitor keeps
    // its size and is pinned to the top-left corner.
    const std::vector<FitCase> cases = {
        {"inside stays", {kLeft}, CRect(100, 100, 500, 400), CRect(100, 100, 500, 400)},
        {"past the right edge", {kLeft}, CRect(1000, 100, 1400, 400), CRect(880, 100, 1280, 400)},
        {"above and left", {kLeft}, CRect(-50, -20, 350, 280), CRect(0, 0, 400, 300)},
        {"larger than the monitor", {kLeft}, CRect(300, 200, 2000, 1200), CRect(0, 0, 1700, 1000)},
        {"mostly on the second", {kLeft, kRight}, CRect(1200, 900, 1800, 1100), CRect(1280, 824, 1880, 1024)},
        {"mostly on the first", {kLeft, kRight}, CRect(900, 700, 1300, 900), CRect(880, 600, 1280, 800)},
        {"in the gap, nearer the right one",
         {CRect(0, 0, 1000, 800), CRect(1200, 0, 2200, 800)},
         CRect(1150, 100, 1180, 200),
         CRect(1200, 100, 1230, 200)},
        {"far below everything", {kLeft, kRight}, CRect(2000, 3000, 2100, 3050), CRect(2000, 974, 2100, 1024)},
    };
    for (const FitCase& test : cases) {
        CRect rect = test.rect;
        EXPECT_EQ(CMonitors::FitRect(&rect, test.monitors), 1) << test.name;
        EXPECT_EQ(rect, test.expected) << test.name;
    }
}

TEST(MonitorFit, UsesTheScreensOfTheDesktop)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A rectangle 500 px past the primary screen's bottom-right corner is expected to end up
    // pinned to that corner at its 100×50 size.
    CRect rect(screen.right() + 500, screen.bottom() + 500, screen.right() + 600, screen.bottom() + 550);
    CMonitors::FitRect(&rect);
    EXPECT_EQ(rect, CRect(screen.left() + screen.width() - 100, screen.top() + screen.height() - 50,
                          screen.left() + screen.width(), screen.top() + screen.height()));

    const CMonitors monitors;
    ASSERT_GE(monitors.GetCount(), 1);
    EXPECT_TRUE(monitors.GetMonitor(0)->IsPrimary());
    // An index equal to the count is out of range and yields null.
    EXPECT_EQ(monitors.GetMonitor(monitors.GetCount()), nullptr);
    CRect full;
    monitors.GetMonitor(0)->GetMonitorRect(&full);
    EXPECT_EQ(full, CRect::FromQRect(screen));
}
