/*
 * Checks that the device-context layer draws onto a QImage by GDI's pixel rules. Canvas makes a
 * premultiplied ARGB image filled with one colour, CreateImageDC binds a CDC to it, and At
 * converts back to plain ARGB to read a COLORREF, so results can be checked through the DC's
 * GetPixel or directly on the image. The tests cover fills and frames, rectangles, origin and
 * clipping, memory contexts and blits, blending and gradients, text layout, and information
 * contexts.
 */
#include "Color.h"
#include "DC.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

QImage Canvas(int width, int height, COLORREF fill)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColorFromColorRef(fill));
    return image;
}

// Converts to non-premultiplied ARGB before reading, so a pixel that is not fully opaque reads as
// its straight colour.
COLORREF At(const QImage& image, int x, int y)
{
    return ColorRefFromArgb(image.convertToFormat(QImage::Format_ARGB32).pixel(x, y));
}

} // namespace

TEST(DC, FillsAndFramesLandOnThePixelsGdiPaints)
{
    QImage image = Canvas(20, 20, kWhite);
    CDC dc;
    ASSERT_TRUE(dc.CreateImageDC(&image));
    // The rectangle (2, 3, 6, 8) covers x 2..5 and y 3..7, because the right and bottom edges are
    // exclusive.
    const CRect fill(2, 3, 6, 8);
    dc.FillSolidRect(&fill, kRed);
    EXPECT_EQ(dc.GetBkColor(), kRed) << "FillSolidRect leaves its colour as the background colour";
    EXPECT_EQ(dc.GetPixel(2, 3), kRed);
    EXPECT_EQ(dc.GetPixel(5, 7), kRed);
    EXPECT_EQ(dc.GetPixel(6, 7), kWhite) << "the right edge is outside";
    EXPECT_EQ(dc.GetPixel(5, 8), kWhite) << "the bottom edge is outside";

    // A 6 by 6 frame at (10, 10) spans 10..15; the top and left edges take the first colour, while
    // the right edge, including the top-right pixel (15, 10), takes the second.
    dc.Draw3dRect(10, 10, 6, 6, kBlue, kBlack);
    EXPECT_EQ(At(image, 10, 10), kBlue);
    EXPECT_EQ(At(image, 14, 10), kBlue);
    EXPECT_EQ(At(image, 15, 10), kBlack) << "the top-right corner belongs to the bottom-right colour";
    EXPECT_EQ(At(image, 15, 15), kBlack);
    EXPECT_EQ(At(image, 10, 15), kBlack);
    EXPECT_EQ(At(image, 12, 12), kWhite);

    CPen pen(PS_SOLID, 1, kBlue);
    dc.SelectObject(&pen);
    // A line from (0, 19) to (5, 19) paints x 0..4 only.
    dc.MoveTo(0, 19);
    dc.LineTo(5, 19);
    EXPECT_EQ(At(image, 4, 19), kBlue);
    EXPECT_EQ(At(image, 5, 19), kWhite) << "a line ends before its last point";
}

TEST(DC, RectangleDrawsItsOutlineInsideAndTheBrushWithin)
{
    QImage image = Canvas(10, 10, kWhite);
    CDC dc;
    dc.CreateImageDC(&image);
    CPen pen(PS_SOLID, 1, kBlack);
    CBrush brush(kRed);
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    // The outline falls on x and y 1 and 5 in the pen colour, the brush fills 2..4, and 6 lies
    // outside.
    dc.Rectangle(1, 1, 6, 6);
    EXPECT_EQ(At(image, 1, 1), kBlack);
    EXPECT_EQ(At(image, 5, 5), kBlack);
    EXPECT_EQ(At(image, 6, 6), kWhite);
    EXPECT_EQ(At(image, 3, 3), kRed);
}

TEST(DC, WindowOriginMovesLogicalCoordinatesAndClippingNarrowsDrawing)
{
    QImage image = Canvas(20, 20, kWhite);
    CDC dc;
    dc.CreateImageDC(&image);
    // With the origin at (10, 10), logical (10, 10) is device (0, 0), so the 2 by 2 fill covers
    // device pixels 0..1.
    dc.SetWindowOrg(10, 10);
    dc.FillSolidRect(10, 10, 2, 2, kRed);
    EXPECT_EQ(At(image, 0, 0), kRed);
    EXPECT_EQ(At(image, 1, 1), kRed);
    EXPECT_EQ(At(image, 2, 2), kWhite);

    CRect box;
    dc.GetClipBox(&box);
    // The 20 by 20 image seen through the shifted origin spans logical 10..30.
    EXPECT_EQ(box, CRect(10, 10, 30, 30)) << "the clip box is in logical units";

    dc.SetWindowOrg(0, 0);
    // Excludes x 5..9 over the full height, so the blue fill skips that band.
    dc.ExcludeClipRect(5, 0, 10, 20);
    const CRect all(0, 0, 20, 20);
    dc.FillSolidRect(&all, kBlue);
    EXPECT_EQ(At(image, 4, 4), kBlue);
    EXPECT_EQ(At(image, 7, 4), kWhite);
    EXPECT_EQ(At(image, 12, 4), kBlue);

    // SaveDC keeps the current clip; the 1 by 1 intersection lets only (0, 0) turn black, and
    // RestoreDC(-1) brings back the most recently saved state.
    dc.SaveDC();
    dc.IntersectClipRect(0, 0, 1, 1);
    dc.FillSolidRect(&all, kBlack);
    dc.RestoreDC(-1);
    EXPECT_EQ(At(image, 0, 0), kBlack);
    EXPECT_EQ(At(image, 4, 4), kBlue) << "restoring brings the earlier clipping back";
}

TEST(DC, MemoryContextsBlitTheirBitmapToTheTarget)
{
    QImage image = Canvas(10, 10, kWhite);
    CDC target;
    target.CreateImageDC(&image);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&target));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&target, 4, 4));
    // Selecting returns the bitmap that was there before, which is selected again at the end and
    // must hand back this bitmap.
    CBitmap* previous = memory.SelectObject(&bitmap);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(memory.GetPixel(0, 0), kBlack) << "a new screen bitmap is black";
    memory.FillSolidRect(1, 1, 2, 2, kRed);
    // Copies the 4 by 4 memory bitmap to (5, 5): memory (0, 0) is black at (5, 5), red (1, 1)
    // lands at (6, 6), and (9, 9) is outside the 5..8 copy.
    target.BitBlt(5, 5, 4, 4, &memory, 0, 0, SRCCOPY);
    EXPECT_EQ(At(image, 5, 5), kBlack);
    EXPECT_EQ(At(image, 6, 6), kRed);
    EXPECT_EQ(At(image, 9, 9), kWhite);
    EXPECT_EQ(memory.SelectObject(previous), &bitmap);
    EXPECT_EQ(bitmap.Image().pixel(1, 1), 0xFFFF0000u) << "pixels are 0xAARRGGBB";
}

TEST(DC, AlphaTransparentAndGradientFills)
{
    QImage source = Canvas(4, 4, kRed);
    source.setPixelColor(0, 0, QColor(255, 0, 255));
    CDC from;
    from.CreateImageDC(&source);

    QImage image = Canvas(8, 8, kBlue);
    CDC dc;
    dc.CreateImageDC(&image);
    BLENDFUNCTION half;
    // A constant alpha of 128 mixes red over blue about half and half, giving roughly 128 red and
    // 127 blue.
    half.SourceConstantAlpha = 128;
    dc.AlphaBlend(0, 0, 4, 4, &from, 0, 0, 4, 4, half);
    const COLORREF mixed = dc.GetPixel(1, 1);
    EXPECT_NEAR(GetRValue(mixed), 128, 2);
    EXPECT_NEAR(GetBValue(mixed), 127, 2);

    // Copies into the lower right quarter; the key colour at source (0, 0) is skipped, while other
    // red pixels are copied.
    dc.TransparentBlt(4, 4, 4, 4, &from, 0, 0, 4, 4, RGB(255, 0, 255));
    EXPECT_EQ(dc.GetPixel(4, 4), kBlue) << "the key colour lets the target show";
    EXPECT_EQ(dc.GetPixel(5, 5), kRed);

    // Vertex 0 at (0, 8) has 0xE000 in each channel and vertex 1 at (8, 0) has 0xFF00, and the
    // vertical fill blends between them from bottom to top.
    const TRIVERTEX vertices[] = {{0, 8, 0xE000, 0xE000, 0xE000, 0}, {8, 0, 0xFF00, 0xFF00, 0xFF00, 0}};
    const GRADIENT_RECT rect{0, 1};
    ASSERT_TRUE(dc.GradientFill(vertices, 2, &rect, 1, GRADIENT_FILL_RECT_V));
    EXPECT_NEAR(GetRValue(dc.GetPixel(3, 7)), 0xE0 + 2, 3) << "the first vertex's colour lies on its own edge";
    EXPECT_NEAR(GetRValue(dc.GetPixel(3, 0)), 0xFF - 2, 3);
}

TEST(DC, DrawTextMeasuresAndPaintsWithTheSelectedFontAndColours)
{
    QImage image = Canvas(200, 40, kWhite);
    CDC dc;
    dc.CreateImageDC(&image);
    CFont font;
    font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, QStringLiteral("Verdana"));
    dc.SelectObject(&font);
    const CSize extent = dc.GetTextExtent(QStringLiteral("Xjq"));
    CRect measured(10, 5, 10, 5);
    // DT_CALCRECT grows an empty rectangle to the text size and returns its height.
    const int height = dc.DrawText(QStringLiteral("Xjq"), &measured, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(height, extent.cy);
    EXPECT_EQ(measured, CRect(10, 5, 10 + extent.cx, 5 + extent.cy));
    CRect centred(10, 5, 100, 35);
    dc.DrawText(QStringLiteral("Xjq"), &centred, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
    // In a box 30 pixels high the line starts 15 - cy / 2 below the top; for example, cy = 14
    // gives a bottom of 5 + 15 - 7 + 14 = 27.
    EXPECT_EQ(centred, CRect(10, 5, 10 + extent.cx, 5 + 15 - extent.cy / 2 + extent.cy))
        << "a centred line ends where it is drawn";
    CRect bottom(10, 5, 100, 35);
    dc.DrawText(QStringLiteral("Xjq"), &bottom, DT_SINGLELINE | DT_BOTTOM | DT_CALCRECT);
    // For DT_BOTTOM, the bottom stays at the box's 35.
    EXPECT_EQ(bottom, CRect(10, 5, 10 + extent.cx, 35));

    dc.SetTextColor(kRed);
    dc.SetBkMode(TRANSPARENT);
    CRect box(0, 0, 200, 40);
    dc.DrawText(QStringLiteral("WWW"), &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    int red = 0;
    // On white, a pixel with green below 128 can only come from the red text.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (GetGValue(At(image, x, y)) < 128)
                ++red;
    EXPECT_GT(red, 10);
    EXPECT_EQ(At(image, 0, 0), kWhite) << "a transparent background leaves the rest";

    CRect narrow(0, 0, 30, 20);
    CRect elided = narrow;
    // The rectangle is only 30 pixels wide, too narrow for the caption.
    dc.DrawText(QStringLiteral("a long caption that does not fit"), &elided,
                DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(elided.Width(), 30) << "an end ellipsis keeps the text inside";
}

TEST(DC, InformationContextsMeasureButDrawNothing)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateInfoDC(nullptr));
    // An information context with no device reports 96 dots per inch and still measures text.
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);
    EXPECT_GT(dc.GetTextExtent(QStringLiteral("x")).cx, 0);
    EXPECT_EQ(dc.Painter(), nullptr);
    // There is no painter behind this fill, so the call has nothing to draw on; the test only
    // needs it to return.
    dc.FillSolidRect(0, 0, 5, 5, kRed);
}
