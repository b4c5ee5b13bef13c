/*
 * Checks CUIDrawManager's drawing helpers by painting into small ARGB32 images through a QPainter
 * and reading single pixels back. The tests cover COLORREF colour arithmetic, banded gradients,
 * shaded and noise backgrounds, bitmaps drawn through a mask or by their alpha, image styles and
 * drop shadows, icons, image-list frames, tiling, percentage blending and frames. The drawing
 * tests start from a Canvas, fill source pictures with Picture, and end the painter before reading
 * pixels back. They compare exact qRgb values, or grey levels through Grey. Expected numbers are
 * worked from truncating per-channel formulas, so a change in rounding changes them.
 */
#include "UIDrawManager.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <gtest/gtest.h>

namespace {

// COLORREF values are laid out as 0x00BBGGRR, so these constants and the hexadecimal colours below
// read blue first, unlike the 0xAARRGGBB QRgb values the images return.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(100, 100, 100);
constexpr COLORREF kRedRef = RGB(255, 0, 0);
constexpr COLORREF kBlueRef = RGB(0, 0, 255);
constexpr COLORREF kShadow = RGB(127, 127, 127);

// Target image: ARGB32 with an opaque fill, so pixel() returns 0xFFRRGGBB and untouched pixels
// compare equal to the fill colour, white by default.
QImage Canvas(int width, int height, QRgb color = qRgb(255, 255, 255))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Source image: the default RGB32 carries no alpha, which the bitmap tests rely on to get the mask
// path; pass Format_ARGB32 to get drawing by alpha.
QImage Picture(int width, int height, QRgb color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

// Grey level 0 to 255 of one pixel; for the grey-only gradients and shades it equals each channel.
int Grey(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

} // namespace

TEST(DrawManager, ColourOperationsWorkPerChannelAndTruncate)
{
    // Red 255 alone gives 76, about 0.299 of 255 truncated, in every channel.
    EXPECT_EQ(CUIDrawManager::LumaColor(0x00FF0000), 0x004C4C4Cu) << "76 in each channel";
    // Blue 0.4 · 200 + 0.6 · 100 = 140 (0x8C), green 0.4 · 100 + 0.6 · 50 = 70 (0x46), red 0.4 ·
    // 50 + 0.6 · 150 = 110 (0x6E).
    EXPECT_EQ(CUIDrawManager::MixColor(0x00C86432, 0.4, 0x00643296), 0x008C466Eu) << "0.4 x source + 0.6 x destination";
    // 200 · 0.75 = 150 (0x96); a factor of 1.0 or a negative one returns the colour unchanged.
    EXPECT_EQ(CUIDrawManager::DimColor(0x00C8C8C8, 0.75), 0x00969696u);
    EXPECT_EQ(CUIDrawManager::DimColor(0x00C8C8C8, 1.0), 0x00C8C8C8u);
    EXPECT_EQ(CUIDrawManager::DimColor(0x00C8C8C8, -0.5), 0x00C8C8C8u);
    // Each channel is multiplied by 1.25 and capped at 255: red 16 → 20, green 220 → 275 → 255,
    // blue 200 → 250.
    EXPECT_EQ(CUIDrawManager::BrightenColor(0x00C8DC10), 0x00FAFF14u);
    // Each channel becomes 255 minus itself and the top byte is cleared: 0x56 → 0xA9, 0x34 → 0xCB,
    // 0x12 → 0xED.
    EXPECT_EQ(CUIDrawManager::NegateColor(0xFF123456), 0x00EDCBA9u);
}

TEST(DrawManager, GradientFillsSixtyFourBandsAndSkipsEmptyOnes)
{
    CUIDrawManager manager;
    QImage image = Canvas(32, 32);
    QPainter painter(&image);
    // The expected values fit band k covering k · size / 64 up to (k + 1) · size / 64 in integer
    // division, coloured (a · (64 − k) + b · k) / 64 with later bands painted over earlier ones.
    // At a width of 32, band 1 covers pixel 0 with 255 / 64 = 3, and pixel 15 is band 31 with 31 ·
    // 255 / 64 = 123.
    manager.PaintGradient(painter, QRect(0, 0, 32, 4), kBlack, kWhite, true);
    // At a height of 24 from y 8, bands 0 and 1 are empty and band 2 covers the first row: 2 · 255
    // / 64 = 7. The bottom row is band 63: 63 · 255 / 64 = 251.
    manager.PaintGradient(painter, QRect(0, 8, 4, 24), kBlack, kWhite, false);
    painter.end();
    EXPECT_EQ(Grey(image, 0, 0), 3) << "band 0 is empty; band 1 covers the first pixel";
    EXPECT_EQ(Grey(image, 15, 0), 123);
    EXPECT_EQ(Grey(image, 31, 0), 251) << "the last band is (a + 63 b) / 64, not b";
    EXPECT_EQ(Grey(image, 0, 8), 7);
    EXPECT_EQ(Grey(image, 0, 31), 251);
}

TEST(DrawManager, SplitGradientsRunThroughTheirMiddleColour)
{
    struct Case
    {
        int effect;
        bool horizontal;
        int first, middle, last;
    };
    // Begin black, middle grey 100 and end white over 64 pixels. The centre gradients are
    // mirrored, 3 at both edges and 251 at pixel 31. The three-colour ones climb 1 → 98 → 252,
    // passing near the grey at the centre.
    const Case cases[] = {
        {CUIDrawManager::EffectHCGradient, true, 3, 251, 3},
        {CUIDrawManager::EffectVCGradient, false, 3, 251, 3},
        {CUIDrawManager::Effect3HGradient, true, 1, 98, 252},
        {CUIDrawManager::Effect3VGradient, false, 1, 98, 252},
    };
    CUIDrawManager manager;
    for (const Case& entry : cases) {
        // The red canvas makes any pixel the effect leaves unpainted read back red and fail the
        // exact grey checks.
        QImage image = Canvas(64, 64, qRgb(255, 0, 0));
        QPainter painter(&image);
        manager.PaintBackground(painter, entry.effect, image.rect(), kBlack, kGrey, kWhite, 0, 0);
        painter.end();
        const auto at = [&](int position) {
            return entry.horizontal ? Grey(image, position, 10) : Grey(image, 10, position);
        };
        EXPECT_EQ(at(0), entry.first) << entry.effect;
        EXPECT_EQ(at(31), entry.middle) << entry.effect;
        EXPECT_EQ(at(63), entry.last) << entry.effect;
    }
}

TEST(DrawManager, ShadesUseTheirPaletteFromEndToBeginColour)
{
    CUIDrawManager manager;
    QImage noise = Canvas(50, 50);
    QPainter painter(&noise);
    // Begin white, middle grey 100, end black. At granularity 0 nearly every pixel takes palette
    // entry 128: (127 · 100 + 255) / 128 = 12955 / 128 = 101.
    manager.PaintBackground(painter, CUIDrawManager::EffectNoise, noise.rect(), kWhite, kGrey, kBlack, 0, 0);
    painter.end();
    int middle = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x)
            middle += noise.pixel(x, y) == qRgb(101, 101, 101) ? 1 : 0;
    }
    EXPECT_GE(middle, 2490) << "granularity 0 gives index 128, (127 x middle + begin) / 128, almost everywhere";

    QImage shade = Canvas(40, 40);
    painter.begin(&shade);
    manager.PaintBackground(painter, CUIDrawManager::EffectHShade, shade.rect(), kWhite, kGrey, kBlack, 0, 0);
    painter.end();
    EXPECT_LT(Grey(shade, 20, 39), 10) << "the end colour at the bottom";
    EXPECT_GT(Grey(shade, 20, 0), 240) << "the begin colour towards the top";

    QImage tinted = Canvas(30, 30);
    painter.begin(&tinted);
    // Begin red with a colouring of 100: both probes, one on each side of the diagonal, come out
    // pure red.
    manager.PaintBackground(painter, CUIDrawManager::EffectDiagShade, tinted.rect(), kRedRef, kGrey, kBlack, 20, 100);
    painter.end();
    EXPECT_EQ(tinted.pixel(3, 3), qRgb(255, 0, 0)) << "a colouring of 100 makes every entry the begin colour";
    EXPECT_EQ(tinted.pixel(26, 20), qRgb(255, 0, 0));
}

TEST(DrawManager, BitmapsWithoutAlphaAreDrawnThroughTheirMaskAndWithAlphaByIt)
{
    CUIDrawManager manager;
    QImage masked = Picture(4, 4, qRgb(255, 0, 255));
    QPainter(&masked).fillRect(QRect(1, 1, 2, 2), Qt::red);
    QImage image = Canvas(10, 10);
    QPainter painter(&image);
    // The 4 × 4 magenta picture has a red 2 × 2 centre. With the mask on and magenta as mask
    // colour only the centre is drawn: (2, 2) is the picture's corner and stays white, while (3,
    // 3) is its pixel (1, 1).
    manager.PaintBitmap(painter, 2, 2, 4, 4, masked, true, RGB(255, 0, 255), 0, false, 0, 0, 0, 0, 0);
    // HasAlpha reports on the bitmap drawn last: the RGB32 picture has no alpha, the ARGB32 one
    // does.
    EXPECT_FALSE(manager.HasAlpha());
    manager.PaintBitmap(painter, 6, 6, 4, 4, Picture(4, 4, 0x800000FF, QImage::Format_ARGB32), true, RGB(255, 0, 255),
                        0, false, 0, 0, 0, 0, 0);
    EXPECT_TRUE(manager.HasAlpha());
    painter.end();
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(7, 7), qRgb(127, 127, 255)) << "alpha 128 mixes half and half";

    QImage scaled = Canvas(20, 20);
    painter.begin(&scaled);
    // Drawn 8 × 8 from 4 × 4, each source pixel covers 2 × 2. The red centre lands on 2 to 5, the
    // masked border stays white at (1, 1), and (9, 9) lies outside the box.
    manager.PaintBitmap(painter, 0, 0, 8, 8, masked, true, RGB(255, 0, 255), 0, false, 0, 0, 0, 0, 0);
    painter.end();
    EXPECT_EQ(scaled.pixel(3, 3), qRgb(255, 0, 0)) << "the bitmap is stretched to the size asked for";
    EXPECT_EQ(scaled.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(scaled.pixel(9, 9), qRgb(255, 255, 255));
}

TEST(DrawManager, ImageStylesTransformEveryPixel)
{
    struct Case
    {
        unsigned styles;
        QRgb result;
    };
    // One picture of (200, 100, 40) drawn over black. Grey is 0.299 · 200 + 0.587 · 100 + 0.114 ·
    // 40 = 123.06 → 123. Darker multiplies by 0.75 and lighter by 1.25. ImgColor replaces every
    // pixel with the last argument's colour. Invert is 255 minus each channel, and combined with
    // grey it inverts the grey: 255 − 123 = 132.
    const Case cases[] = {
        {0, qRgb(200, 100, 40)},
        {CUIDrawManager::ImgGray, qRgb(123, 123, 123)},
        {CUIDrawManager::ImgDarker, qRgb(150, 75, 30)},
        {CUIDrawManager::ImgLighter, qRgb(250, 125, 50)},
        {CUIDrawManager::ImgColor, qRgb(0, 255, 0)},
        {CUIDrawManager::ImgInvert, qRgb(55, 155, 215)},
        {CUIDrawManager::ImgGray | CUIDrawManager::ImgInvert, qRgb(132, 132, 132)},
    };
    CUIDrawManager manager;
    for (const Case& entry : cases) {
        QImage image = Canvas(4, 4, qRgb(0, 0, 0));
        QPainter painter(&image);
        // Mask and shadow flag are off, so only the styles change the pixels.
        manager.PaintBitmap(painter, 0, 0, 4, 4, Picture(4, 4, qRgb(200, 100, 40)), false, 0, entry.styles, false, 0, 0,
                            0, 0, RGB(0, 255, 0));
        painter.end();
        EXPECT_EQ(image.pixel(1, 1), entry.result) << entry.styles;
    }
}

TEST(DrawManager, DropShadowsDimWhatLiesBeneath)
{
    CUIDrawManager manager;
    const QImage red = Picture(10, 10, qRgb(255, 0, 0));
    QImage hard = Canvas(30, 30);
    QPainter painter(&hard);
    // The picture covers 5 to 14 and its shadow, offset by 4, covers 9 to 18. Pixels at 16 and 18
    // are shadowed to 127 over white, and 19 is past the shadow.
    manager.PaintBitmap(painter, 5, 5, 10, 10, red, false, 0, CUIDrawManager::ImgShadow, true, 4, 4, 7, 7, kShadow);
    painter.end();
    EXPECT_EQ(hard.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(hard.pixel(16, 16), qRgb(127, 127, 127));
    EXPECT_EQ(hard.pixel(18, 18), qRgb(127, 127, 127));
    EXPECT_EQ(hard.pixel(19, 19), qRgb(255, 255, 255));

    QImage blurred = Canvas(30, 30);
    painter.begin(&blurred);
    // The blurred shadow is lighter than flat 127 at (16, 16) and darker further inside, so (15,
    // 15) reads darker than (17, 17). Pixel 19 is still untouched.
    manager.PaintBitmap(painter, 5, 5, 10, 10, red, false, 0, CUIDrawManager::ImgShadowBlur, true, 4, 4, 7, 7, kShadow);
    painter.end();
    EXPECT_GT(Grey(blurred, 16, 16), 127);
    EXPECT_LT(Grey(blurred, 16, 16), 255);
    EXPECT_LT(Grey(blurred, 15, 15), Grey(blurred, 17, 17)) << "the blur fades towards the edge";
    EXPECT_EQ(blurred.pixel(19, 19), qRgb(255, 255, 255));

    QImage doubled = Canvas(30, 30);
    painter.begin(&doubled);
    // With style 0 and the shadow flag set, the offset copy is the red picture itself and reaches
    // (17, 17).
    manager.PaintBitmap(painter, 5, 5, 10, 10, red, false, 0, 0, true, 4, 4, 7, 7, kShadow);
    painter.end();
    EXPECT_EQ(doubled.pixel(17, 17), qRgb(255, 0, 0)) << "without a shadow style the picture itself is the shadow";
}

TEST(DrawManager, IconsAreDrawnByTheirAlphaOrAsASilhouette)
{
    // A transparent 8 × 8 icon with an opaque blue 4 × 4 at (2, 2). Drawn plainly only the blue
    // shows. With ImgColor every opaque pixel takes kRedRef, a red silhouette at (13, 3), while
    // the transparent corners leave the canvas white.
    QImage icon = Picture(8, 8, 0x00000000, QImage::Format_ARGB32);
    QPainter(&icon).fillRect(QRect(2, 2, 4, 4), Qt::blue);
    CUIDrawManager manager;
    QImage image = Canvas(20, 10);
    QPainter painter(&image);
    manager.PaintIcon(painter, 0, 0, 8, 8, icon, 0, false, 0, 0, 0, 0, 0);
    manager.PaintIcon(painter, 10, 0, 8, 8, icon, CUIDrawManager::ImgColor, false, 0, 0, 0, 0, kRedRef);
    painter.end();
    EXPECT_EQ(image.pixel(3, 3), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(13, 3), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(10, 0), qRgb(255, 255, 255));
}

TEST(DrawManager, ListImagesTilesFramesAndBlends)
{
    CUIDrawManager manager;
    QImage strip = Picture(32, 16, qRgb(255, 0, 0));
    QPainter(&strip).fillRect(QRect(16, 0, 16, 16), Qt::green);
    QImage image = Canvas(40, 20);
    QPainter painter(&image);
    // The 32 × 16 strip holds a grid of two 16 × 16 cells in one row, so index 1 is the green
    // right half and index 2 lies past the end.
    manager.PaintListImage(painter, 0, 0, 16, 16, strip, 1, 16, 16, false, 0, 0, false, 0, 0, 0, 0, 0);
    manager.PaintListImage(painter, 20, 0, 16, 16, strip, 2, 16, 16, false, 0, 0, false, 0, 0, 0, 0, 0);
    painter.end();
    EXPECT_EQ(image.pixel(8, 8), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(28, 8), qRgb(255, 255, 255)) << "an index equal to columns x rows draws nothing";

    QImage row(5, 1, QImage::Format_ARGB32);
    for (int x = 0; x < 5; ++x)
        row.setPixel(x, 0, qRgb(x * 10, 0, 0));
    QImage tiled = Canvas(12, 3);
    painter.begin(&tiled);
    // Tiles the 5-pixel row over 12 × 3, with every destination row repeating it. Destination x
    // takes source x mod 5: x 7 → 2 (red 20), x 11 → 1 (red 10).
    manager.TileCopy(painter, 0, 0, 12, 3, row, 0, 0, 5, 1);
    painter.end();
    EXPECT_EQ(tiled.pixel(7, 2), qRgb(20, 0, 0));
    EXPECT_EQ(tiled.pixel(11, 1), qRgb(10, 0, 0)) << "the last tile is cut at the edge";

    QImage blended = Canvas(10, 10, qRgb(100, 100, 100));
    const QImage source = Canvas(10, 10, qRgb(200, 200, 200));
    painter.begin(&blended);
    // Inside the clip, columns 0 to 4: 0.4 · 200 + 0.6 · 100 = 140.
    painter.setClipRegion(QRegion(0, 0, 5, 10));
    manager.BlendPercent(painter, 0, 0, 10, 10, source, 0, 0, 40);
    painter.setClipping(false);
    // The translation by 3 moves the 2 × 2 copy at (5, 5) to device pixels 8 and 9, so (7, 7)
    // keeps its 100.
    painter.translate(3, 3);
    manager.BlendPercent(painter, 5, 5, 2, 2, source, 0, 0, 100);
    painter.end();
    EXPECT_EQ(blended.pixel(2, 2), qRgb(140, 140, 140));
    EXPECT_EQ(blended.pixel(6, 2), qRgb(100, 100, 100)) << "the clip holds";
    EXPECT_EQ(blended.pixel(8, 8), qRgb(200, 200, 200)) << "opacity 100 copies, moved with the painter";
    EXPECT_EQ(blended.pixel(7, 7), qRgb(100, 100, 100));

    QPixmap pixmap(4, 4);
    pixmap.fill(QColor(100, 100, 100));
    painter.begin(&pixmap);
    manager.BlendPercent(painter, 0, 0, 4, 4, source, 0, 0, 40);
    painter.end();
    EXPECT_EQ(pixmap.toImage().pixel(1, 1), qRgb(100, 100, 100)) << "without an image's pixels nothing is blended";
}

TEST(DrawManager, FramesPutTheirColoursOnTheirSides)
{
    CUIDrawManager manager;
    QImage image = Canvas(40, 20);
    QPainter painter(&image);
    // The first colour goes on the left and top, the second on the right and bottom. The far edges
    // at 12 are drawn too, and the interior is left alone. The double frame adds an inner
    // rectangle two pixels in, at x 22 and 34, coloured the same way. FrameNone paints nothing.
    manager.StrokeFrame(painter, 2, 2, 12, 12, kRedRef, kBlueRef, CUIDrawManager::FrameSolid, 1);
    manager.StrokeFrame(painter, 20, 2, 36, 18, kRedRef, kBlueRef, CUIDrawManager::FrameDouble, 1);
    manager.StrokeFrame(painter, 14, 2, 18, 6, kRedRef, kBlueRef, CUIDrawManager::FrameNone, 1);
    painter.end();
    EXPECT_EQ(image.pixel(2, 7), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(7, 2), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(12, 7), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(7, 12), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(7, 7), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(22, 10), qRgb(255, 0, 0)) << "the inner rectangle of a double frame";
    EXPECT_EQ(image.pixel(34, 10), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(14, 4), qRgb(255, 255, 255));
}
