/*
 * Checks CUIToolTipGeometry. GetTooltipDirection takes a wanted direction, a point, a body size, a
 * screen rectangle and sizes, and returns the direction used, the anchor point inside the tip
 * window, the body's offset in that window and the window size. GetTooltipRgn turns a direction,
 * an anchor and a window size into the window's shape. For each known direction the table also
 * places the window so its anchor lands on the point, and checks it stays inside the screen
 * horizontally.
 */
#include "UIToolTipGeometry.h"

#include <gtest/gtest.h>

namespace {

// Balloon sizes: corners 16 x 16, anchor base 12, depth 16 and margin 16.
constexpr TipSizes kBalloon{16, 16, 12, 12, 12, 16, 16, 0, 0};
// A 1000 x 800 screen. With the 100 x 50 body, a tip above or below is 100 x 66 (16 rows of anchor
// band added), and a tip at the side is 116 x 50.
const CRect kScreen(0, 0, 1000, 800);
const CSize kBody(100, 50);

// One table row: what to ask for (direction, point, screen) and what to expect (chosen direction,
// anchor, body offset, window size).
struct PlacementCase
{
    const char* what;
    UINT direction;
    CPoint point;
    CRect screen;
    UINT chosen;
    CPoint anchor;
    CPoint bodyOffset;
    CSize window;
};

} // namespace

TEST(ToolTipGeometry, ChoosesDirectionAndAnchorAgainstScreenEdges)
{
    // Example: above-left at (500, 400) puts the anchor 16 from the left end on the bottom edge,
    // so the 100 x 66 window spans x 484 to 584 and y 334 to 400. Example: below-left at x 950
    // would end at 1034, so the anchor moves to 100 - 16 = 84 and the window spans 866 to 966. On
    // a 120-wide screen with the point at 60, both ends fail (44 to 144, -24 to 76), and the
    // centred anchor 50 gives 10 to 110. Centred at x 20, the anchor becomes 20 so the window
    // starts at 0.
    const PlacementCase cases[] = {
        {"fits above, anchor near the left end",
         TipDirAboveLeft,
         {500, 400},
         kScreen,
         TipDirAboveLeft,
         {16, 66},
         {0, 0},
         {100, 66}},
        {"10 pixels below the top flips below the point",
         TipDirAboveLeft,
         {500, 10},
         kScreen,
         TipDirBelowLeft,
         {16, 0},
         {0, 16},
         {100, 66}},
        {"near the bottom flips above",
         TipDirBelowLeft,
         {500, 780},
         kScreen,
         TipDirAboveLeft,
         {16, 66},
         {0, 0},
         {100, 66}},
        {"near the right edge the anchor moves to the right end",
         TipDirBelowLeft,
         {950, 400},
         kScreen,
         TipDirBelowRight,
         {84, 0},
         {0, 16},
         {100, 66}},
        {"near the left edge the anchor moves to the left end",
         TipDirBelowRight,
         {50, 400},
         kScreen,
         TipDirBelowLeft,
         {16, 0},
         {0, 16},
         {100, 66}},
        {"neither end fits: centred",
         TipDirBelowLeft,
         {60, 400},
         CRect(0, 0, 120, 800),
         TipDirBelowCenter,
         {50, 0},
         {0, 16},
         {100, 66}},
        {"centred near the left edge: the tip starts at the screen edge",
         TipDirAboveCenter,
         {20, 400},
         kScreen,
         TipDirAboveCenter,
         {20, 66},
         {0, 0},
         {100, 66}},
        {"centred near the right edge: the tip ends at the screen edge",
         TipDirAboveCenter,
         {980, 400},
         kScreen,
         TipDirAboveCenter,
         {80, 66},
         {0, 0},
         {100, 66}},
        {"centred within the margin of the left edge: near end, clamped",
         TipDirBelowCenter,
         {10, 400},
         kScreen,
         TipDirBelowLeft,
         {10, 0},
         {0, 16},
         {100, 66}},
        {"right of the point, too near the right edge: left of it",
         TipDirRightTop,
         {950, 400},
         kScreen,
         TipDirLeftTop,
         {116, 16},
         {0, 0},
         {116, 50}},
        {"left of the point, too near the left edge: right of it",
         TipDirLeftTop,
         {50, 400},
         kScreen,
         TipDirRightTop,
         {0, 16},
         {16, 0},
         {116, 50}},
        {"side anchor near the top end, too near the top: the other end",
         TipDirRightBottom,
         {500, 20},
         kScreen,
         TipDirRightTop,
         {0, 16},
         {16, 0},
         {116, 50}},
        {"centred side anchor near the bottom: far end, clamped",
         TipDirRightCenter,
         {500, 790},
         kScreen,
         TipDirRightBottom,
         {0, 40},
         {16, 0},
         {116, 50}},
        {"a screen that does not start at 0",
         TipDirAboveLeft,
         {-900, -590},
         CRect(-1000, -600, 0, 0),
         TipDirBelowLeft,
         {16, 0},
         {0, 16},
         {100, 66}},
        {"unknown direction: as given, no anchor", 0x05, {500, 400}, kScreen, 0x05, {0, 0}, {0, 0}, {100, 50}},
    };
    // The placement is compared field by field, and the message names the case that failed.
    for (const PlacementCase& c : cases) {
        const UITipPlacement placement =
            CUIToolTipGeometry::GetTooltipDirection(c.direction, c.point, kBody, c.screen, kBalloon);
        EXPECT_EQ(placement.direction, c.chosen) << c.what;
        EXPECT_EQ(placement.anchor, c.anchor)
            << c.what << ": anchor " << placement.anchor.x << "," << placement.anchor.y;
        EXPECT_EQ(placement.bodyOffset, c.bodyOffset) << c.what;
        EXPECT_EQ(placement.window, c.window) << c.what;
        // An unknown direction has no anchor to place by, so the screen check is skipped for it.
        if (!CUIToolTipGeometry::IsKnownDirection(c.direction))
            continue;
        // The window's top-left corner is the point minus the anchor. Only its left and right
        // edges are checked against the screen.
        const CRect window(CPoint(c.point.x - placement.anchor.x, c.point.y - placement.anchor.y), placement.window);
        EXPECT_GE(window.left, c.screen.left) << c.what;
        EXPECT_LE(window.right, c.screen.right) << c.what;
    }
}

TEST(ToolTipGeometry, PlainTipHasNoAnchorBand)
{
    // Sizes with no corners, no anchor band, and margins 3 and 1, the same as
    // SetDefaultSizes(FALSE) gives a tool-tip.
    constexpr TipSizes plain{0, 0, 3, 1, 0, 0, 0, 0, 0};
    const UITipPlacement placement =
        CUIToolTipGeometry::GetTooltipDirection(TipDirAboveLeft, CPoint(500, 400), kBody, kScreen, plain);
    EXPECT_EQ(placement.window, kBody);
    // With no band, the window is the body itself, and the anchor for above-left sits at its
    // bottom-left corner.
    EXPECT_EQ(placement.anchor, CPoint(0, 50));
    const QRegion region = CUIToolTipGeometry::GetTooltipRgn(placement.direction, placement.anchor, 100, 50, plain);
    EXPECT_TRUE(region.contains(QRect(0, 0, 100, 50))) << "square corners, no triangle";
}

TEST(ToolTipGeometry, RegionIsRoundedBodyAndAnchorTriangle)
{
    // Body below the point with the anchor near the left end: band 16 high, triangle (16,0) (16,16) (28,16).
    const QRegion below = CUIToolTipGeometry::GetTooltipRgn(TipDirBelowLeft, CPoint(16, 0), 100, 66, kBalloon);
    EXPECT_TRUE(below.contains(QPoint(50, 40))) << "body";
    EXPECT_FALSE(below.contains(QPoint(0, 16))) << "rounded corner";
    EXPECT_FALSE(below.contains(QPoint(99, 65))) << "rounded corner";
    EXPECT_TRUE(below.contains(QPoint(0, 40))) << "straight edge";
    // At row 4 the triangle spans x 16 to 19 (16 + 12 * 4 / 16), so (17, 4) is inside and (25, 4)
    // is not.
    EXPECT_TRUE(below.contains(QPoint(17, 4))) << "triangle";
    EXPECT_FALSE(below.contains(QPoint(25, 4))) << "beside the triangle";
    EXPECT_FALSE(below.contains(QPoint(60, 8))) << "anchor band outside the triangle";

    // Body left of the point with the anchor centred on its right edge: base from apex - 6 to apex + 6.
    const QRegion left = CUIToolTipGeometry::GetTooltipRgn(TipDirLeftCenter, CPoint(116, 25), 116, 50, kBalloon);
    EXPECT_TRUE(left.contains(QPoint(101, 25)));
    EXPECT_TRUE(left.contains(QPoint(112, 25)));
    // Row 15 is above the base and (110, 45) is below the triangle, so both fall in the empty
    // band.
    EXPECT_FALSE(left.contains(QPoint(105, 15)));
    EXPECT_FALSE(left.contains(QPoint(110, 45)));

    // An unknown direction: the whole rounded rectangle, no triangle.
    const QRegion plain = CUIToolTipGeometry::GetTooltipRgn(0x05, CPoint(0, 0), 100, 50, kBalloon);
    // (50, 2) lies on the straight top edge, while the corner point (0, 0) is cut by the rounding.
    EXPECT_TRUE(plain.contains(QPoint(50, 2)));
    EXPECT_FALSE(plain.contains(QPoint(0, 0)));
}
