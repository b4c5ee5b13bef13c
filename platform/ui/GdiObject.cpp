/*
 * Hands out the process's stock pens, brushes and GUI font. Each one is made by a function-local
 * static and never freed, and every request for its number returns the same pointer. The three
 * font numbers share one 8-point object, and unknown numbers give null.
 */
#include "GdiObject.h"

#include "Brush.h"
#include "Color.h"
#include "Font.h"
#include "Pen.h"

namespace {

CBrush* StockBrush(COLORREF color)
{
    auto* brush = new CBrush;
    brush->CreateSolidBrush(color);
    return brush;
}

CBrush* HollowBrush()
{
    auto* brush = new CBrush;
    brush->CreateHollowBrush();
    return brush;
}

// With no device context CreatePointFont converts at 96 dpi, so 80 tenths of a point come to about
// 10.7 pixels.
CFont* GuiFont()
{
    auto* font = new CFont;
    font->CreatePointFont(80, QStringLiteral("MS Shell Dlg"));
    return font;
}

} // namespace

HGDIOBJ GetStockObject(int object)
{
    // Created on first use and kept for the life of the process, as stock objects are.
    static CBrush* const white = StockBrush(RGB(255, 255, 255));
    static CBrush* const lightGray = StockBrush(RGB(192, 192, 192));
    static CBrush* const gray = StockBrush(RGB(128, 128, 128));
    static CBrush* const darkGray = StockBrush(RGB(64, 64, 64));
    static CBrush* const black = StockBrush(RGB(0, 0, 0));
    static CBrush* const hollow = HollowBrush();
    static CPen* const whitePen = new CPen(PS_SOLID, 1, RGB(255, 255, 255));
    static CPen* const blackPen = new CPen(PS_SOLID, 1, RGB(0, 0, 0));
    static CPen* const nullPen = new CPen(PS_NULL, 1, 0);
    static CFont* const guiFont = GuiFont();
    // Every static above is built on the first call, whatever number that call asks for, so the
    // first request for a brush also creates the font.
    switch (object) {
    case WHITE_BRUSH:
        return white;
    case LTGRAY_BRUSH:
        return lightGray;
    case GRAY_BRUSH:
        return gray;
    case DKGRAY_BRUSH:
        return darkGray;
    case BLACK_BRUSH:
        return black;
    case NULL_BRUSH:
        return hollow;
    case WHITE_PEN:
        return whitePen;
    case BLACK_PEN:
        return blackPen;
    case NULL_PEN:
        return nullPen;
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
        return guiFont;
    default:
        return nullptr;
    }
}
