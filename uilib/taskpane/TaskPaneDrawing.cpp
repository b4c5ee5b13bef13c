/*
 * Makes the pane's one shared font on first request, and fills rectangles with a vertical gradient
 * between two colours.
 */
#include "TaskPaneDrawing.h"

#include "Color.h"

namespace {

struct FontChoice
{
    int pointTenths;
    const char* face;
};

constexpr FontChoice kFontChoices[] = {{85, "Verdana"}, {90, "Segoe UI"}, {80, "Tahoma"}};

// TRIVERTEX channels are 16 bits wide, so each 8-bit component goes into the high byte: 0xF9
// becomes 0xF900. Alpha stays 0.
TRIVERTEX Vertex(LONG x, LONG y, COLORREF color)
{
    return TRIVERTEX{x,
                     y,
                     static_cast<uint16_t>(GetRValue(color) << 8),
                     static_cast<uint16_t>(GetGValue(color) << 8),
                     static_cast<uint16_t>(GetBValue(color) << 8),
                     0};
}

CFont* MakeTaskPaneFont()
{
    auto* font = new CFont;
    // Sizes are in tenths of a point, as CreatePointFont takes them. The first choice that can be
    // made ends the loop.
    for (const FontChoice& choice : kFontChoices)
        if (font->CreatePointFont(choice.pointTenths, QString::fromLatin1(choice.face)))
            break;
    return font;
}

} // namespace

CFont& TaskPaneFont()
{
    // Never deleted: fonts outlive the last window, as stock objects do.
    static CFont* const font = MakeTaskPaneFont();
    return *font;
}

void DrawVerticalGradient(CDC* dc, const CRect& rect, COLORREF bottom, COLORREF top)
{
    const TRIVERTEX vertices[] = {Vertex(rect.left, rect.top, top), Vertex(rect.right, rect.bottom, bottom)};
    const GRADIENT_RECT mesh{0, 1};
    dc->GradientFill(vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
}
