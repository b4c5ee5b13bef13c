#pragma once

#include "CeXDib.h"
#include "Color.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>

class QPainter;

// Paints what the rich tool-tip and its markup need beyond plain painter calls: background effects (gradients and
// shades), lines and framed rectangles, bitmaps and icons with colour transforms, drop shadows, per-pixel and
// percentage blending and tiled copies. Pictures are Format_ARGB32 images (0xAARRGGBB); a picture without an alpha
// channel counts as having alpha 0 everywhere and is drawn through its mask, as a 32-bit copy of a plain bitmap is.
// Operations that read what they draw over (shadows, blends, masked bitmaps) need a painter on a QImage moved at
// most by a translation; on any other target they draw nothing. Colour channels combine; the alpha of the target
// pixels is kept. User-interface thread only.
class CUIDrawManager
{
public:
    enum ImageStyle : unsigned
    {
        ImgGray = 0x0001,
        ImgDarker = 0x0002,
        ImgLighter = 0x0004,
        ImgColor = 0x0008,
        ImgShadow = 0x0100,
        ImgShadowBlur = 0x0200,
        ImgInvert = 0x8000,
    };

    enum BackgroundEffect
    {
        EffectSolid = 0,
        EffectHGradient = 1,
        EffectVGradient = 2,
        EffectHCGradient = 3,
        EffectVCGradient = 4,
        Effect3HGradient = 5,
        Effect3VGradient = 6,
        EffectNoise = 7,
        EffectDiagShade = 8,
        EffectHShade = 9,
        EffectVShade = 10,
        EffectHBump = 11,
        EffectVBump = 12,
        EffectSoftBump = 13,
        EffectHardBump = 14,
        EffectMetal = 15,
    };

    enum FrameStyle
    {
        FrameNone = 0,
        FrameSolid = 1,
        FrameDash = 2,
        FrameDot = 3,
        FrameDashDot = 4,
        FrameDashDotDot = 5,
        FrameDouble = 6,
    };

    // Pictures are made in memory only up to this many pixels; larger ones are not drawn.
    static constexpr long long kMaxPicturePixels = 1LL << 24;
    static bool IsPictureSize(int width, int height)
    {
        return width > 0 && height > 0 && static_cast<long long>(width) * height <= kMaxPicturePixels;
    }

    CUIDrawManager() = default;
    virtual ~CUIDrawManager() = default;

    void PaintBackground(QPainter& dc, int effect, const QRect& rect, COLORREF begin, COLORREF middle, COLORREF end,
                         int granularity, int colouring);
    void PaintGradient(QPainter& dc, const QRect& rect, COLORREF from, COLORREF to, bool horizontal);

    void StrokeLine(QPainter& dc, int x1, int y1, int x2, int y2, COLORREF color, int width);
    void StrokeFrame(QPainter& dc, int left, int top, int right, int bottom, COLORREF topLeft, COLORREF bottomRight,
                     int style, int width);
    void StrokeFrame(QPainter& dc, const QRect& rect, COLORREF topLeft, COLORREF bottomRight, int style, int width);

    void PaintIcon(QPainter& dc, int x, int y, int width, int height, const QImage& icon, unsigned styles, bool shadow,
                   int shadowDx, int shadowDy, int blurWidth, int blurHeight, COLORREF color);
    void PaintBitmap(QPainter& dc, int x, int y, int width, int height, const QImage& bitmap, bool useMask,
                     COLORREF maskColor, unsigned styles, bool shadow, int shadowDx, int shadowDy, int blurWidth,
                     int blurHeight, COLORREF color);
    void PaintListImage(QPainter& dc, int x, int y, int width, int height, const QImage& strip, int index,
                        int itemWidth, int itemHeight, bool useMask, COLORREF maskColor, unsigned styles, bool shadow,
                        int shadowDx, int shadowDy, int blurWidth, int blurHeight, COLORREF color);
    // Dims what lies under the mask: white in the mask means no shadow.
    void PaintDropShadow(QPainter& dc, int x, int y, int width, int height, const QImage& mask, bool blur,
                         int blurWidth, int blurHeight);

    // Source over destination at `opacity` percent (100 or more copies).
    void BlendPercent(QPainter& dc, int x, int y, int width, int height, const QImage& source, int sourceX, int sourceY,
                      int opacity);
    // Source over destination by the source's alpha bytes.
    void BlendPerPixel(QPainter& dc, int x, int y, int width, int height, const QImage& source);
    // Copies tiles of the source area (sourceX, sourceY, tileWidth, tileHeight) over the area, cut at its edges.
    void TileCopy(QPainter& dc, int x, int y, int width, int height, const QImage& source, int sourceX, int sourceY,
                  int tileWidth, int tileHeight);

    // A width x height ARGB32 copy of the bitmap with the styles applied to every pixel (see ImageStyle).
    QImage MakeEffectImage(const QImage& bitmap, int width, int height, unsigned styles, bool useMask,
                           COLORREF maskColor, COLORREF color);
    static QImage ResizeIcon(const QImage& icon, int width, int height);
    static QSize MeasureIcon(const QImage& icon);
    static QSize MeasureBitmap(const QImage& bitmap);

    // Whether the last picture MakeEffectImage saw had a nonzero alpha byte.
    bool HasAlpha() const { return m_hasAlpha; }

    // Colour operations on the three low bytes (COLORREF or pixel order alike); the high byte of the result is 0.
    static std::uint32_t MixColor(std::uint32_t a, double fraction, std::uint32_t b);
    static std::uint32_t BrightenColor(std::uint32_t color);
    static std::uint32_t DimColor(std::uint32_t color, double factor);
    static std::uint32_t NegateColor(std::uint32_t color);
    // The luma of a 0xAARRGGBB pixel repeated in all three channels.
    static std::uint32_t LumaColor(std::uint32_t pixel);

private:
    void PaintShade(int effect, int width, int height, int granularity, int colouring, COLORREF begin, COLORREF middle,
                    COLORREF end);
    void FillShadeIndices(int effect, int width, int height, int granularity);
    void FillHardBumpEdges(int width, int height, int granularity);
    void FillMetalStrokes(int width, int height, int granularity);
    int NextRandom();
    void PaintMaskedImage(QPainter& dc, int x, int y, const QImage& mask, const QImage& image);
    void PaintEffectPicture(QPainter& dc, int x, int y, int width, int height, const QImage& mask, const QImage& image,
                            const QImage& shadowMask, unsigned styles, bool shadow, int shadowDx, int shadowDy,
                            int blurWidth, int blurHeight);

    CCeXDib m_dib;
    bool m_hasAlpha = false;
    std::uint32_t m_randomState = 1;
};
