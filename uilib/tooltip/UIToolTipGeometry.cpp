/*
 * Works out where a rich tool-tip window goes and what shape it has, without touching any window.
 * GetTooltipDirection adds the anchor band to the body and flips the preferred side or end when
 * the window would leave the screen. It then sets the anchor point inside the window and clamps it
 * so the window stays on the screen. GetTooltipRgn takes that direction and anchor and builds the
 * window's region from the rounded body, made by RoundRectRegion, joined with the anchor triangle.
 */
#include "UIToolTipGeometry.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// The side bits pick which window edge faces the point (below: top edge, above: bottom, right:
// left edge, left: right edge). The end bits pick where along that edge the anchor sits, and end
// value 0x03 is not a direction.
constexpr UINT kSideMask = 0x30;
constexpr UINT kSideBelow = 0x00;
constexpr UINT kSideAbove = 0x10;
constexpr UINT kSideRight = 0x20;
constexpr UINT kSideLeft = 0x30;
constexpr UINT kEndMask = 0x03;
constexpr UINT kEndNear = 0x00;
constexpr UINT kEndFar = 0x01;
constexpr UINT kEndCentre = 0x02;

bool IsVerticalSide(UINT direction)
{
    return (direction & kSideRight) == 0;
}

// Moves the anchor away from a screen edge for a centred anchor along one axis: `at` is the point's coordinate,
// `length` the window's extent and [low, high] the screen along that axis.
int ShiftCentredAnchor(int anchor, int at, int length, int low, int high)
{
    // Example: at 90, length 40, screen 0..100. The right half ends at 110 and the left at 70, so
    // the anchor moves from 20 to 30 and the window spans 60..100. When both halves overflow, the
    // anchor stays centred.
    if (at + length / 2 > high && at - length / 2 >= low)
        return anchor + (at + length / 2 - high);
    if (at + length / 2 <= high && at - length / 2 < low)
        return anchor - (low - (at - length / 2));
    return anchor;
}

// The horizontal check of a body above or below the point, and the vertical check of a body beside it: `at` is the
// point along the anchor's edge, `length` the window's extent along it.
UINT CheckAlongEdge(UINT direction, int at, int length, int margin, int low, int high)
{
    // An overflowing end flips from near to far or far to near, or goes to centre when the other
    // end overflows too. A centred anchor moves to an end when the point is within margin of a
    // screen edge. Example: near, at 90, margin 10, length 50, screen 0..100: 130 > 100 while 50
    // >= 0, so it becomes far.
    switch (direction & kEndMask) {
    case kEndNear:
        if (at - margin + length > high)
            return at + margin - length < low ? direction | kEndCentre : direction ^ 0x01;
        return direction;
    case kEndFar:
        if (at + margin - length < low)
            return at - margin + length > high ? direction ^ 0x03 : direction ^ 0x01;
        return direction;
    default:
        if (margin >= at - low)
            return direction ^ 0x02;
        if (margin >= high - at)
            return direction ^ 0x03;
        return direction;
    }
}

int AnchorAlongEdge(UINT direction, int at, int length, int margin, int low, int high)
{
    switch (direction & kEndMask) {
    case kEndNear:
        return margin;
    case kEndFar:
        return length - margin;
    default:
        return ShiftCentredAnchor(length / 2, at, length, low, high);
    }
}

// Keeps the window's near or far edge on the screen when the anchor sits near an end.
int ClampAnchor(UINT direction, int anchor, int at, int length, int low, int high)
{
    // The far edge lies at at + length - anchor and the near edge at at - anchor. Example: near,
    // at 5, anchor 16, low 0: the near edge would be -11, so the anchor becomes 5.
    if ((direction & kEndMask) == kEndFar)
        return at + length - anchor > high ? at + length - high : anchor;
    return at - anchor < low ? at - low : anchor;
}

// The two ends of the anchor triangle's base along the body's edge.
std::pair<int, int> TriangleBase(UINT direction, int apex, int length, int margin, int baseWidth)
{
    // Near and far bases sit at the margin from the edge's ends, not at the apex, so a clamped
    // anchor slants the triangle. A centred base 7 wide at apex 50 spans 47..54.
    switch (direction & kEndMask) {
    case kEndNear:
        return {margin, margin + baseWidth};
    case kEndFar:
        return {length - margin, length - margin - baseWidth};
    default:
        return {apex - baseWidth / 2, apex + baseWidth - baseWidth / 2};
    }
}

} // namespace

bool CUIToolTipGeometry::IsKnownDirection(UINT direction)
{
    return direction <= kSideLeft + kEndCentre && (direction & ~(kSideMask | kEndMask)) == 0 &&
           (direction & kEndMask) != kEndMask;
}

UITipPlacement CUIToolTipGeometry::GetTooltipDirection(UINT direction, const CPoint& point, const CSize& body,
                                                       const CRect& screen, const TipSizes& sizes)
{
    UITipPlacement placement;
    placement.direction = direction;
    placement.window = body;
    if (!IsKnownDirection(direction))
        return placement;

    const int depth = sizes[TipSizeAnchorHeight];
    const int margin = sizes[TipSizeAnchorMargin];
    if (IsVerticalSide(direction))
        placement.window.cy += depth;
    else
        placement.window.cx += depth;
    const int w = placement.window.cx;
    const int h = placement.window.cy;
    const int x = point.x;
    const int y = point.y;
    const int L = screen.left;
    const int T = screen.top;
    const int R = screen.right;
    const int B = screen.bottom;

    // The along-edge axis is settled first. Each side test then flips at most once and is not
    // checked again.
    UINT d = direction;
    if (IsVerticalSide(d))
        d = CheckAlongEdge(d, x, w, margin, L, R);
    else if ((d & kSideMask) == kSideRight ? x + w > R : x - w < L)
        d ^= kSideAbove;

    if (!IsVerticalSide(d))
        d = CheckAlongEdge(d, y, h, margin, T, B);
    else if ((d & kSideMask) == kSideBelow ? y + h > B : y - h < T)
        d ^= kSideAbove;

    CPoint anchor;
    switch (d & kSideMask) {
    case kSideBelow:
    case kSideAbove:
        anchor.y = (d & kSideMask) == kSideBelow ? 0 : h;
        anchor.x = ClampAnchor(d, AnchorAlongEdge(d, x, w, margin, L, R), x, w, L, R);
        break;
    default:
        anchor.x = (d & kSideMask) == kSideRight ? 0 : w;
        anchor.y = ClampAnchor(d, AnchorAlongEdge(d, y, h, margin, T, B), y, h, T, B);
        break;
    }
    placement.direction = d;
    placement.anchor = anchor;
    // Only a band at the window's top or left pushes the body; above and left keep bodyOffset as
    // constructed.
    if ((d & kSideMask) == kSideBelow)
        placement.bodyOffset = CPoint(0, depth);
    else if ((d & kSideMask) == kSideRight)
        placement.bodyOffset = CPoint(depth, 0);
    return placement;
}

QRegion CUIToolTipGeometry::GetTooltipRgn(UINT direction, const CPoint& anchor, int width, int height,
                                          const TipSizes& sizes)
{
    const int depth = sizes[TipSizeAnchorHeight];
    const int margin = sizes[TipSizeAnchorMargin];
    const int baseWidth = sizes[TipSizeAnchorWidth];
    CRect bodyRect(0, 0, width, height);
    const bool known = IsKnownDirection(direction);
    if (known) {
        switch (direction & kSideMask) {
        case kSideBelow:
            bodyRect.top = depth;
            break;
        case kSideAbove:
            bodyRect.bottom = height - depth;
            break;
        case kSideRight:
            bodyRect.left = depth;
            break;
        default:
            bodyRect.right = width - depth;
            break;
        }
    }
    // RoundRectRegion excludes right and bottom, so one is added to keep the body's last column
    // and row.
    QRegion region = RoundRectRegion(CRect(bodyRect.left, bodyRect.top, bodyRect.right + 1, bodyRect.bottom + 1),
                                     sizes[TipSizeRoundX], sizes[TipSizeRoundY]);
    if (!known || baseWidth == 0 || depth == 0)
        return region;

    QPolygon triangle;
    triangle << QPoint(anchor.x, anchor.y);
    if (IsVerticalSide(direction)) {
        const int edge = (direction & kSideMask) == kSideBelow ? bodyRect.top : bodyRect.bottom;
        const auto [from, to] = TriangleBase(direction, anchor.x, width, margin, baseWidth);
        triangle << QPoint(from, edge) << QPoint(to, edge);
    } else {
        const int edge = (direction & kSideMask) == kSideRight ? bodyRect.left : bodyRect.right;
        const auto [from, to] = TriangleBase(direction, anchor.y, height, margin, baseWidth);
        triangle << QPoint(edge, from) << QPoint(edge, to);
    }
    return region.united(QRegion(triangle, Qt::OddEvenFill));
}

QRegion CUIToolTipGeometry::RoundRectRegion(const CRect& rect, int ellipseWidth, int ellipseHeight)
{
    if (rect.IsRectEmpty())
        return {};
    const double rx = std::min(ellipseWidth, rect.Width()) / 2.0;
    const double ry = std::min(ellipseHeight, rect.Height()) / 2.0;
    if (rx < 1.0 || ry < 1.0)
        return QRegion(rect.ToQRect());
    QRegion region;
    // Builds the region one pixel row at a time. dy is the row centre's normalised depth into a
    // corner band, and the inset is how far the ellipse pulls in there. Example: rx = ry = 4: row
    // 0 has centre 0.5, dy 0.875 and inset round(4 × (1 − √0.234)) = 2, while middle rows get
    // inset 0.
    for (int y = rect.top; y < rect.bottom; ++y) {
        const double centre = y + 0.5;
        double dy = 0.0;
        if (centre < rect.top + ry)
            dy = (rect.top + ry - centre) / ry;
        else if (centre > rect.bottom - ry)
            dy = (centre - (rect.bottom - ry)) / ry;
        const int inset = static_cast<int>(std::lround(rx * (1.0 - std::sqrt(std::max(0.0, 1.0 - dy * dy)))));
        region += QRect(rect.left + inset, y, rect.Width() - 2 * inset, 1);
    }
    return region;
}
