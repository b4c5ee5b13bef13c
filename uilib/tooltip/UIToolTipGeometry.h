#pragma once

#include "UIToolTipInfo.h"

#include <QRegion>

// Where a tip goes: the direction chosen, the window size with the anchor band, the anchor point relative to the
// window's top-left corner, and how far the body and text move past the anchor band. The window's top-left corner is
// the point minus the anchor.
struct UITipPlacement
{
    UINT direction = 0;
    CSize window;
    CPoint anchor;
    CPoint bodyOffset;
};

// The placement and shape of a tip: pure functions of the preferred direction, the point, the body size, the screen
// and the size table, so that they can be checked against any screen.
class CUIToolTipGeometry
{
public:
    // Whether the direction is one of the twelve the tip knows.
    static bool IsKnownDirection(UINT direction);

    // Keeps the tip on the screen (the whole virtual desktop): flips it to the other side of the point or moves its
    // anchor along the edge when the preferred place does not fit.
    static UITipPlacement GetTooltipDirection(UINT direction, const CPoint& point, const CSize& body,
                                              const CRect& screen, const TipSizes& sizes);

    // The window's shape: the body as a rounded rectangle shortened by the anchor band, joined with the anchor
    // triangle pointing at the anchor point.
    static QRegion GetTooltipRgn(UINT direction, const CPoint& anchor, int width, int height, const TipSizes& sizes);

    // A rounded rectangle from (left, top) to (right, bottom), right and bottom excluded, with the corner ellipse.
    static QRegion RoundRectRegion(const CRect& rect, int ellipseWidth, int ellipseHeight);
};
