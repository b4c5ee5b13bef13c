#pragma once

#include "DC.h"

// Fills a rectangle with a vertical gradient from `top` at its top edge to `bottom` at its bottom edge.
void FillVerticalGradient(CDC* dc, const CRect& rect, COLORREF top, COLORREF bottom);
// Frames a rectangle with rounded corners in a 1-pixel pen of `color`, leaving its inside as it is.
void FrameRoundRect(CDC* dc, const CRect& rect, int rounding, COLORREF color);
