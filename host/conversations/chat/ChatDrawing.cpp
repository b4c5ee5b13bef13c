/*
 * GDI helpers for the tab strip: a two-vertex vertical gradient fill, and a hollow rounded frame
 * that restores the pen and brush it replaced.
 */
#include "ChatDrawing.h"

#include "Brush.h"
#include "Color.h"
#include "Pen.h"

namespace {

TRIVERTEX Vertex(LONG x, LONG y, COLORREF color)
{
    // TRIVERTEX channels are 16 bits, so each 8-bit component moves to the high byte: 0xAA becomes
    // 0xAA00. Alpha stays 0.
    return TRIVERTEX{x,
                     y,
                     static_cast<uint16_t>(GetRValue(color) << 8),
                     static_cast<uint16_t>(GetGValue(color) << 8),
                     static_cast<uint16_t>(GetBValue(color) << 8),
                     0};
}

} // namespace

void FillVerticalGradient(CDC* dc, const CRect& rect, COLORREF top, COLORREF bottom)
{
    const TRIVERTEX vertices[] = {Vertex(rect.left, rect.top, top), Vertex(rect.right, rect.bottom, bottom)};
    // One rectangle from vertex 0 at the top-left to vertex 1 at the bottom-right.
    const GRADIENT_RECT mesh{0, 1};
    dc->GradientFill(vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
}

void FrameRoundRect(CDC* dc, const CRect& rect, int rounding, COLORREF color)
{
    CPen pen(PS_SOLID, 1, color);
    CPen* previousPen = dc->SelectObject(&pen);
    // A hollow brush makes RoundRect draw only the outline.
    CGdiObject* previousBrush = dc->SelectStockObject(HOLLOW_BRUSH);
    dc->RoundRect(&rect, CPoint(rounding, rounding));
    // The previous brush is restored only when it casts to a CBrush.
    if (auto* brush = dynamic_cast<CBrush*>(previousBrush))
        dc->SelectObject(brush);
    dc->SelectObject(previousPen);
}
