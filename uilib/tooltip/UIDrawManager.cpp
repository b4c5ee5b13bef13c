/*
 * Paints backgrounds, frames and pictures with Qt, doing pixel operations as read-modify-write: it
 * copies the target QImage's pixels under an area, combines them with masks or sources, and writes
 * the result back with Source composition. Backgrounds are solid fills, 64-band gradients, or
 * shades whose palette and indices are built in m_dib with NextRandom and then drawn. PaintIcon
 * and PaintBitmap make a colour image, a mask and a shadow mask with MakeEffectImage, which also
 * sets m_hasAlpha, and PaintEffectPicture uses that flag to choose blending or masking. Those
 * pixel steps paint nothing unless the painter targets a QImage under at most a translation.
 */
#include "UIDrawManager.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QTransform>

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint32_t kRgbMask = 0x00FFFFFF;
constexpr std::uint32_t kAlphaMask = 0xFF000000;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = 0;
// Each gradient is drawn as 64 solid bands, whatever its length.
constexpr int kGradientBands = 64;
constexpr int kMetalStrokes = 200;
// NextRandom yields values 0..32767.
constexpr int kRandMax = 32767;
// Either shadow style makes the shadow a dimming of the target through a mask; without them the
// shadow is the picture painted again at the offset.
constexpr unsigned kShadowStyles = CUIDrawManager::ImgShadow | CUIDrawManager::ImgShadowBlur;

// Shift 0 is the low byte: red in a COLORREF, blue in an ARGB pixel; Compose packs the same order
// with a zero top byte.
int Channel(std::uint32_t color, int shift)
{
    return static_cast<int>((color >> shift) & 0xFF);
}

std::uint32_t Compose(int low, int middle, int high)
{
    return static_cast<std::uint32_t>((low & 0xFF) | ((middle & 0xFF) << 8) | ((high & 0xFF) << 16));
}

// Reads the pixels of the painter's image under `area` (pixels beyond the image read as 0). Fails unless the painter
// paints on a QImage moved at most by a translation.
bool ReadTarget(QPainter& dc, const QRect& area, QImage& pixels)
{
    QPaintDevice* device = dc.device();
    // Only a painter on a QImage qualifies; on widgets or pixmaps every read-modify-write step
    // paints nothing.
    if (!dc.isActive() || device == nullptr || device->devType() != QInternal::Image)
        return false;
    const QTransform transform = dc.deviceTransform();
    // Rotation or scaling is refused because the logical area would no longer map to a rectangle
    // of device pixels.
    if (transform.type() > QTransform::TxTranslate)
        return false;
    // The translation moves the logical area onto image pixels; WriteTarget draws back at the
    // logical point, which the same translation maps to the same place.
    const QPoint offset(qRound(transform.dx()), qRound(transform.dy()));
    const auto* image = static_cast<const QImage*>(device);
    pixels = image->copy(area.translated(offset)).convertToFormat(QImage::Format_ARGB32);
    return !pixels.isNull();
}

// Puts computed pixels back in place, within the painter's clip.
void WriteTarget(QPainter& dc, const QPoint& at, const QImage& pixels)
{
    dc.save();
    // Source mode replaces the pixels, alpha included, since they already hold the combined
    // result; blending them over the target would apply it twice.
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(at, pixels);
    dc.restore();
}

// A width x height 32-bit copy of the top-left part of a picture, as a 32-bit device-independent copy of it holds it:
// a picture without an alpha channel gets alpha 0, and what the picture does not cover is 0.
QImage ToDibPixels(const QImage& bitmap, int width, int height)
{
    if (bitmap.isNull() || !CUIDrawManager::IsPictureSize(width, height))
        return {};
    QImage out(width, height, QImage::Format_ARGB32);
    out.fill(0);
    const QImage source = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Converting an opaque picture to ARGB32 gives alpha 255, which this mask clears to 0;
    // pictures with alpha keep theirs.
    const std::uint32_t keep = bitmap.hasAlphaChannel() ? 0xFFFFFFFF : kRgbMask;
    // Only the overlap is copied; the rest keeps the 0 from the fill.
    const int rows = std::min(height, source.height());
    const int columns = std::min(width, source.width());
    for (int y = 0; y < rows; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
        auto* to = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < columns; ++x)
            to[x] = from[x] & keep;
    }
    return out;
}

// An icon's two bitmaps: colours (black where it is transparent) and a mask (white where it is transparent).
void SplitIcon(const QImage& icon, QImage& colors, QImage& mask)
{
    colors = ToDibPixels(icon, icon.width(), icon.height());
    mask = QImage(icon.size(), QImage::Format_ARGB32);
    mask.fill(0);
    // Without alpha the mask stays all 0, so every pixel counts as opaque.
    if (!icon.hasAlphaChannel())
        return;
    const QImage source = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < icon.height(); ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
        auto* color = reinterpret_cast<std::uint32_t*>(colors.scanLine(y));
        auto* bits = reinterpret_cast<std::uint32_t*>(mask.scanLine(y));
        for (int x = 0; x < icon.width(); ++x) {
            // Only fully transparent pixels (alpha 0) enter the mask; partly transparent ones
            // count as opaque.
            if ((from[x] & kAlphaMask) != 0)
                continue;
            color[x] = 0;
            bits[x] = kRgbMask;
        }
    }
}

// The colours of a picture with its alpha ignored, so that scaling keeps the colours of transparent pixels.
QImage Opaque(const QImage& picture)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] |= kAlphaMask;
    }
    // RGB32 reports no alpha channel, so ToDibPixels later gives the scaled mask alpha 0.
    return out.convertToFormat(QImage::Format_RGB32);
}

int MakeOdd(int size)
{
    // Negative sizes become 1 and even ones grow by one: -3 gives 1, 4 gives 5, 7 stays 7; an odd
    // box has a centre pixel.
    size = std::max(size, 0);
    return size % 2 == 0 ? size + 1 : size;
}

// Box sums of size `span` along a line of values, values beyond the line counting as `outside`.
std::vector<int> BoxSums(const std::vector<int>& values, int span, int outside)
{
    const int count = static_cast<int>(values.size());
    const int half = span / 2;
    // The prefix runs over the line padded by half a box on each side; 64-bit running sums keep
    // long lines from overflowing.
    std::vector<long long> prefix(static_cast<size_t>(count + span), 0);
    for (int i = 0; i < count + span - 1; ++i) {
        const int source = i - half;
        const int value = source >= 0 && source < count ? values[static_cast<size_t>(source)] : outside;
        prefix[static_cast<size_t>(i + 1)] = prefix[static_cast<size_t>(i)] + value;
    }
    std::vector<int> sums(static_cast<size_t>(count));
    // sums[i] covers padded[i .. i + span - 1], that is values[i - half .. i + half] for an odd
    // span. Example: values {10, 20, 30}, span 3, outside 255 pad to {255, 10, 20, 30, 255} and
    // give {285, 60, 305}.
    for (int i = 0; i < count; ++i)
        sums[static_cast<size_t>(i)] =
            static_cast<int>(prefix[static_cast<size_t>(i + span)] - prefix[static_cast<size_t>(i)]);
    return sums;
}

// The shadow factor of every pixel: the mask's blue byte / 255, averaged over the blur box when blurred.
std::vector<double> ShadowFactors(const QImage& mask, int width, int height, bool blur, int blurWidth, int blurHeight)
{
    // 255 means factor 1, which leaves the target pixel as it is, so anything the mask does not
    // reach casts no shadow.
    std::vector<int> blue(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
    const auto at = [width](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(width) + x; };
    const int bx = blur ? MakeOdd(blurWidth) : 1;
    const int by = blur ? MakeOdd(blurHeight) : 1;
    QImage placed;
    // When blurred, the mask is shrunk by one box and offset by half a box so the blur spreads
    // inside width x height: width 20 and blurWidth 4 give bx 5 and a 15-pixel-wide mask placed
    // from column 2. If the picture is not larger than the box, nothing is placed and every factor
    // stays 1.
    if (!blur)
        placed = ToDibPixels(mask, width, height);
    else if (width - bx > 0 && height - by > 0)
        placed =
            ToDibPixels(Opaque(mask).scaled(width - bx, height - by, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                        width - bx, height - by);
    const int left = blur ? bx / 2 : 0;
    const int top = blur ? by / 2 : 0;
    // Only the low byte, blue in pixel order, of each mask pixel is used.
    for (int y = 0; y < placed.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(placed.constScanLine(y));
        for (int x = 0; x < placed.width(); ++x)
            blue[at(x + left, y + top)] = Channel(row[x], 0);
    }
    std::vector<double> factors(blue.size());
    if (!blur) {
        std::transform(blue.begin(), blue.end(), factors.begin(), [](int value) { return value / 255.0; });
        return factors;
    }
    // The blur is separable: box sums along each row, then box sums of those along each column,
    // divided by the box area and by 255.
    std::vector<int> rowSums(blue.size());
    for (int y = 0; y < height; ++y) {
        const std::vector<int> line(blue.begin() + static_cast<long>(at(0, y)),
                                    blue.begin() + static_cast<long>(at(0, y)) + width);
        const std::vector<int> sums = BoxSums(line, bx, 255);
        std::copy(sums.begin(), sums.end(), rowSums.begin() + static_cast<long>(at(0, y)));
    }
    for (int x = 0; x < width; ++x) {
        std::vector<int> column(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            column[static_cast<size_t>(y)] = rowSums[at(x, y)];
        // Beyond the top and bottom a row sum is that of bx values of 255, hence 255 x bx as the
        // outside value.
        const std::vector<int> sums = BoxSums(column, by, 255 * bx);
        for (int y = 0; y < height; ++y)
            factors[at(x, y)] = sums[static_cast<size_t>(y)] / static_cast<double>(bx * by) / 255.0;
    }
    return factors;
}

Qt::PenStyle PenStyleOfFrame(int style)
{
    // Any other style value, FrameSolid and FrameDouble among them, draws solid lines.
    switch (style) {
    case CUIDrawManager::FrameDash:
        return Qt::DashLine;
    case CUIDrawManager::FrameDot:
        return Qt::DotLine;
    case CUIDrawManager::FrameDashDot:
        return Qt::DashDotLine;
    case CUIDrawManager::FrameDashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

QPen FramePen(COLORREF color, int style, int width)
{
    // Flat caps and mitre joins keep line ends at their points and corners square, with no pixels
    // past the ends.
    QPen pen(QColorFromColorRef(color), width, PenStyleOfFrame(style), Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

COLORREF GradientColor(COLORREF from, COLORREF to, int band)
{
    // Band 0 is exactly from, but the last band, 63, is only 63/64 of the way: from 0 to 255 it
    // gives 251.
    const auto mix = [band](int a, int b) { return (a * (kGradientBands - band) + b * band) / kGradientBands; };
    return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
               mix(GetBValue(from), GetBValue(to)));
}

int Cube(int t)
{
    // Maps -127..127 to about -125..125 (127 cubed / 16384 = 125) while flattening values near 0,
    // which gives the bumps their rounded profile.
    return t * t * t / 16384;
}

} // namespace

void CUIDrawManager::PaintBackground(QPainter& dc, int effect, const QRect& rect, COLORREF begin, COLORREF middle,
                                     COLORREF end, int granularity, int colouring)
{
    const int width = rect.width();
    const int height = rect.height();
    switch (effect) {
    case EffectHGradient:
    case EffectVGradient:
        PaintGradient(dc, rect, begin, end, effect == EffectHGradient);
        return;
    case EffectHCGradient:
    case EffectVCGradient:
    case Effect3HGradient:
    case Effect3VGradient: {
        // The centred gradients run begin to end and back to begin; the three-colour ones run
        // begin to middle to end.
        const bool horizontal = effect == EffectHCGradient || effect == Effect3HGradient;
        const bool centred = effect == EffectHCGradient || effect == EffectVCGradient;
        const COLORREF turn = centred ? end : middle;
        const COLORREF last = centred ? begin : end;
        QRect first = rect;
        QRect second = rect;
        if (horizontal) {
            // An odd extent gives the extra pixel to the second half: width 9 splits into 4 and 5.
            first.setRight(rect.left() + width / 2 - 1);
            second.setLeft(rect.left() + width / 2);
        } else {
            first.setBottom(rect.top() + height / 2 - 1);
            second.setTop(rect.top() + height / 2);
        }
        PaintGradient(dc, first, begin, turn, horizontal);
        PaintGradient(dc, second, turn, last, horizontal);
        return;
    }
    default:
        break;
    }
    // Every effect value from EffectNoise through EffectMetal is a shade built in m_dib; sizes
    // that IsPictureSize rejects paint nothing.
    if (effect >= EffectNoise && effect <= EffectMetal) {
        if (!IsPictureSize(width, height))
            return;
        PaintShade(effect, width, height, granularity, colouring, begin, middle, end);
        m_dib.Draw(dc, rect.left(), rect.top());
        return;
    }
    // Any other effect value fills with begin alone.
    dc.fillRect(rect, QColorFromColorRef(begin));
}

void CUIDrawManager::PaintGradient(QPainter& dc, const QRect& rect, COLORREF from, COLORREF to, bool horizontal)
{
    const int extent = horizontal ? rect.width() : rect.height();
    const int start = horizontal ? rect.left() : rect.top();
    for (int band = 0; band < kGradientBands; ++band) {
        // Integer division makes the bands tile the extent exactly; with fewer than 64 pixels some
        // bands are empty and skipped, so colours step over them: an extent of 32 draws only the
        // odd bands.
        const int first = start + band * extent / kGradientBands;
        const int next = start + (band + 1) * extent / kGradientBands;
        if (next <= first)
            continue;
        const QRect area = horizontal ? QRect(first, rect.top(), next - first, rect.height())
                                      : QRect(rect.left(), first, rect.width(), next - first);
        dc.fillRect(area, QColorFromColorRef(GradientColor(from, to, band)));
    }
}

void CUIDrawManager::StrokeLine(QPainter& dc, int x1, int y1, int x2, int y2, COLORREF color, int width)
{
    if (width < 1)
        return;
    dc.save();
    // Antialiasing is turned off so lines cover whole pixels.
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(FramePen(color, FrameSolid, width));
    dc.drawLine(x1, y1, x2, y2);
    dc.restore();
}

void CUIDrawManager::StrokeFrame(QPainter& dc, int left, int top, int right, int bottom, COLORREF topLeft,
                                 COLORREF bottomRight, int style, int width)
{
    if (style == FrameNone || width < 1)
        return;
    // Pen lines are centred, so moving each side in by half the pen keeps the stroke inside the
    // given edges.
    const int half = width / 2;
    const auto drawSides = [&](int inset) {
        const int l = left + half + inset;
        const int t = top + half + inset;
        const int r = right - half - inset;
        const int b = bottom - half - inset;
        dc.setPen(FramePen(topLeft, style, width));
        // The top-left colour draws the left and top sides and the bottom-right colour the right
        // and bottom sides; drawn second, it owns the two shared corners.
        dc.drawPolyline(QPolygon({QPoint(l, b), QPoint(l, t), QPoint(r, t)}));
        dc.setPen(FramePen(bottomRight, style, width));
        dc.drawPolyline(QPolygon({QPoint(r, t), QPoint(r, b), QPoint(l, b)}));
    };
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setBrush(Qt::NoBrush);
    drawSides(0);
    // A double frame repeats the outline 2 x width further in: width 2 puts the outer lines at
    // left + 1 and the inner ones at left + 5.
    if (style == FrameDouble)
        drawSides(2 * width);
    dc.restore();
}

void CUIDrawManager::StrokeFrame(QPainter& dc, const QRect& rect, COLORREF topLeft, COLORREF bottomRight, int style,
                                 int width)
{
    // Right and bottom are passed one beyond QRect's inclusive right() and bottom(), the edge just
    // outside the rectangle.
    StrokeFrame(dc, rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(), topLeft,
                bottomRight, style, width);
}

void CUIDrawManager::PaintIcon(QPainter& dc, int x, int y, int width, int height, const QImage& icon, unsigned styles,
                               bool shadow, int shadowDx, int shadowDy, int blurWidth, int blurHeight, COLORREF color)
{
    // MakeEffectImage only ever sets m_hasAlpha to true, so it is cleared before the images are
    // made; PaintEffectPicture then reads it.
    m_hasAlpha = false;
    if (icon.isNull() || !IsPictureSize(width, height))
        return;
    // Icons already at the target size are used as they are; others are smoothly scaled.
    const QImage sized = MeasureIcon(icon) == QSize(width, height) ? icon : ResizeIcon(icon, width, height);
    QImage colors;
    QImage mask;
    SplitIcon(sized, colors, mask);
    // With ImgColor the image is made from the mask with white as the mask colour, so the icon
    // becomes a silhouette in color; otherwise it is made from the colours with black as the mask
    // colour.
    const QImage image = (styles & ImgColor) != 0 ? MakeEffectImage(mask, width, height, styles, true, kWhite, color)
                                                  : MakeEffectImage(colors, width, height, styles, true, kBlack, color);
    QImage shadowMask;
    // The shadow mask is only read by PaintDropShadow, so it is made only for the two shadow
    // styles.
    if (shadow && (styles & kShadowStyles) != 0)
        shadowMask = MakeEffectImage(mask, width, height, ImgColor | ImgInvert, true, kWhite, NegateColor(color));
    PaintEffectPicture(dc, x, y, width, height, mask, image, shadowMask, styles, shadow, shadowDx, shadowDy, blurWidth,
                       blurHeight);
}

void CUIDrawManager::PaintBitmap(QPainter& dc, int x, int y, int width, int height, const QImage& bitmap, bool useMask,
                                 COLORREF maskColor, unsigned styles, bool shadow, int shadowDx, int shadowDy,
                                 int blurWidth, int blurHeight, COLORREF color)
{
    m_hasAlpha = false;
    if (bitmap.isNull() || !IsPictureSize(width, height))
        return;
    // Bitmaps are scaled without smoothing, which keeps pixels of the mask colour exact so they
    // still match it afterwards.
    const QImage sized = bitmap.size() == QSize(width, height)
                             ? bitmap
                             : bitmap.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Pixels that do not match the mask colour become white, are inverted to black, and so clear
    // the target under them in PaintMaskedImage; matching pixels end up white and keep the target.
    // Without useMask every pixel is black and the picture replaces the area.
    const QImage mask = MakeEffectImage(sized, width, height, ImgColor | ImgInvert, useMask, maskColor, kWhite);
    const QImage image = MakeEffectImage(sized, width, height, styles, useMask, maskColor, color);
    QImage shadowMask;
    if (shadow && (styles & kShadowStyles) != 0)
        shadowMask =
            MakeEffectImage(sized, width, height, ImgColor | ImgInvert, useMask, maskColor, NegateColor(color));
    PaintEffectPicture(dc, x, y, width, height, mask, image, shadowMask, styles, shadow, shadowDx, shadowDy, blurWidth,
                       blurHeight);
}

void CUIDrawManager::PaintEffectPicture(QPainter& dc, int x, int y, int width, int height, const QImage& mask,
                                        const QImage& image, const QImage& shadowMask, unsigned styles, bool shadow,
                                        int shadowDx, int shadowDy, int blurWidth, int blurHeight)
{
    const auto paint = [&](int left, int top) {
        if (m_hasAlpha)
            BlendPerPixel(dc, left, top, width, height, image);
        else
            PaintMaskedImage(dc, left, top, mask, image);
    };
    // The shadow is painted first so the picture lands on top of it.
    if (shadow) {
        if ((styles & kShadowStyles) != 0)
            PaintDropShadow(dc, x + shadowDx, y + shadowDy, width, height, shadowMask, (styles & ImgShadowBlur) != 0,
                            blurWidth, blurHeight);
        else
            paint(x + shadowDx, y + shadowDy);
    }
    paint(x, y);
}

// The mask ANDed onto the target, then the picture ORed onto it.
void CUIDrawManager::PaintMaskedImage(QPainter& dc, int x, int y, const QImage& mask, const QImage& image)
{
    QImage target;
    // The target read has the image's size, and the mask must be at least that large.
    if (!ReadTarget(dc, QRect(QPoint(x, y), image.size()), target))
        return;
    for (int row = 0; row < target.height(); ++row) {
        auto* to = reinterpret_cast<std::uint32_t*>(target.scanLine(row));
        const auto* bits = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(row));
        const auto* from = reinterpret_cast<const std::uint32_t*>(image.constScanLine(row));
        // The mask's alpha is forced on so the target keeps its own alpha, while the picture adds
        // colour only: a white mask pixel keeps the target under it, a black one leaves just the
        // picture's colour.
        for (int column = 0; column < target.width(); ++column)
            to[column] = (to[column] & (bits[column] | kAlphaMask)) | (from[column] & kRgbMask);
    }
    WriteTarget(dc, QPoint(x, y), target);
}

void CUIDrawManager::PaintListImage(QPainter& dc, int x, int y, int width, int height, const QImage& strip, int index,
                                    int itemWidth, int itemHeight, bool useMask, COLORREF maskColor, unsigned styles,
                                    bool shadow, int shadowDx, int shadowDy, int blurWidth, int blurHeight,
                                    COLORREF color)
{
    if (strip.isNull() || itemWidth <= 0 || itemHeight <= 0 || index < 0)
        return;
    // Cells are numbered row by row, and a partial cell at the right or bottom edge is not
    // counted. Example: a 64 x 40 strip of 16 x 16 cells has 4 columns and 2 rows, and index 5 is
    // column 1, row 1.
    const int columns = strip.width() / itemWidth;
    const int rows = strip.height() / itemHeight;
    if (columns == 0 || rows == 0 || index >= columns * rows)
        return;
    const QImage cell =
        strip.copy(itemWidth * (index % columns), itemHeight * (index / columns), itemWidth, itemHeight);
    // PaintBitmap then scales the cell to width x height.
    PaintBitmap(dc, x, y, width, height, cell, useMask, maskColor, styles, shadow, shadowDx, shadowDy, blurWidth,
                blurHeight, color);
}

void CUIDrawManager::PaintDropShadow(QPainter& dc, int x, int y, int width, int height, const QImage& mask, bool blur,
                                     int blurWidth, int blurHeight)
{
    if (mask.isNull() || !IsPictureSize(width, height))
        return;
    QImage target;
    if (!ReadTarget(dc, QRect(x, y, width, height), target))
        return;
    // Each factor scales the target's colour: 1 leaves it, 0 makes it black, and the target's
    // alpha is kept.
    const std::vector<double> factors = ShadowFactors(mask, width, height, blur, blurWidth, blurHeight);
    for (int row = 0; row < height; ++row) {
        auto* to = reinterpret_cast<std::uint32_t*>(target.scanLine(row));
        for (int column = 0; column < width; ++column) {
            const double factor = factors[static_cast<size_t>(row) * static_cast<size_t>(width) + column];
            to[column] = (to[column] & kAlphaMask) | DimColor(to[column], factor);
        }
    }
    WriteTarget(dc, QPoint(x, y), target);
}

void CUIDrawManager::BlendPercent(QPainter& dc, int x, int y, int width, int height, const QImage& source, int sourceX,
                                  int sourceY, int opacity)
{
    if (source.isNull() || !IsPictureSize(width, height))
        return;
    const QImage area = source.copy(sourceX, sourceY, width, height).convertToFormat(QImage::Format_ARGB32);
    // Full opacity just copies the source, so it needs no readable target and works on any
    // painter.
    if (opacity >= 100) {
        WriteTarget(dc, QPoint(x, y), area);
        return;
    }
    QImage target;
    if (!ReadTarget(dc, QRect(x, y, width, height), target))
        return;
    // Negative opacity counts as 0 and leaves the target as it was. Example: opacity 25 mixes a
    // source channel of 200 with a target of 100 into 200 x 0.25 + 100 x 0.75 = 125.
    const double fraction = std::max(opacity, 0) / 100.0;
    for (int row = 0; row < height; ++row) {
        auto* to = reinterpret_cast<std::uint32_t*>(target.scanLine(row));
        const auto* from = reinterpret_cast<const std::uint32_t*>(area.constScanLine(row));
        for (int column = 0; column < width; ++column)
            to[column] = (to[column] & kAlphaMask) | MixColor(from[column], fraction, to[column]);
    }
    WriteTarget(dc, QPoint(x, y), target);
}

void CUIDrawManager::BlendPerPixel(QPainter& dc, int x, int y, int width, int height, const QImage& source)
{
    if (source.isNull() || !IsPictureSize(width, height))
        return;
    QImage target;
    if (!ReadTarget(dc, QRect(x, y, width, height), target))
        return;
    const QImage pixels = ToDibPixels(source, width, height);
    for (int row = 0; row < height; ++row) {
        auto* to = reinterpret_cast<std::uint32_t*>(target.scanLine(row));
        const auto* from = reinterpret_cast<const std::uint32_t*>(pixels.constScanLine(row));
        for (int column = 0; column < width; ++column) {
            // The source's own alpha is the weight; a source without an alpha channel gets alpha 0
            // from ToDibPixels and so changes nothing.
            const double fraction = Channel(from[column], 24) / 255.0;
            to[column] = (to[column] & kAlphaMask) | MixColor(from[column], fraction, to[column]);
        }
    }
    WriteTarget(dc, QPoint(x, y), target);
}

void CUIDrawManager::TileCopy(QPainter& dc, int x, int y, int width, int height, const QImage& source, int sourceX,
                              int sourceY, int tileWidth, int tileHeight)
{
    if (source.isNull() || tileWidth <= 0 || tileHeight <= 0)
        return;
    dc.save();
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    // Every tile starts from the same source corner; the last column and row of tiles are cut to
    // fit, and a width or height of 0 or less draws no tile.
    for (int left = x; left < x + width; left += tileWidth) {
        for (int top = y; top < y + height; top += tileHeight) {
            const QRect tile(sourceX, sourceY, std::min(tileWidth, x + width - left),
                             std::min(tileHeight, y + height - top));
            dc.drawImage(QPoint(left, top), source, tile);
        }
    }
    dc.restore();
}

QImage CUIDrawManager::MakeEffectImage(const QImage& bitmap, int width, int height, unsigned styles, bool useMask,
                                       COLORREF maskColor, COLORREF color)
{
    QImage out = ToDibPixels(bitmap, width, height);
    if (out.isNull())
        return out;
    const std::uint32_t maskPixel = ArgbFromColorRef(maskColor, 0);
    const std::uint32_t colorPixel = ArgbFromColorRef(color, 0);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            // Any pixel with non-zero alpha raises the flag, masked or not.
            if ((pixel & kAlphaMask) != 0)
                m_hasAlpha = true;
            std::uint32_t result = 0;
            // Pixels equal to the mask colour become 0; the others go through grey, darker and
            // lighter in that order, and ImgColor then replaces whatever those gave with color.
            if (!useMask || pixel != maskPixel) {
                result = pixel & kRgbMask;
                if ((styles & ImgGray) != 0)
                    result = LumaColor(result);
                if ((styles & ImgDarker) != 0)
                    result = DimColor(result, 0.75);
                if ((styles & ImgLighter) != 0)
                    result = BrightenColor(result);
                if ((styles & ImgColor) != 0)
                    result = colorPixel;
            }
            // Inversion applies to masked pixels too, turning their 0 into white, which is how the
            // masks get white where the mask colour was.
            if ((styles & ImgInvert) != 0)
                result = NegateColor(result);
            row[x] = (pixel & kAlphaMask) | (result & kRgbMask);
        }
    }
    return out;
}

QImage CUIDrawManager::ResizeIcon(const QImage& icon, int width, int height)
{
    if (icon.isNull() || !IsPictureSize(width, height))
        return {};
    return icon.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QSize CUIDrawManager::MeasureIcon(const QImage& icon)
{
    return icon.isNull() ? QSize(0, 0) : icon.size();
}

QSize CUIDrawManager::MeasureBitmap(const QImage& bitmap)
{
    return bitmap.isNull() ? QSize(0, 0) : bitmap.size();
}

std::uint32_t CUIDrawManager::MixColor(std::uint32_t a, double fraction, std::uint32_t b)
{
    const auto mix = [&](int shift) {
        // Each channel is a x fraction + b x (1 - fraction), truncated; the result has alpha 0.
        return static_cast<int>(Channel(a, shift) * fraction + Channel(b, shift) * (1.0 - fraction));
    };
    return Compose(mix(0), mix(8), mix(16));
}

std::uint32_t CUIDrawManager::BrightenColor(std::uint32_t color)
{
    // Each channel is multiplied by 1.25 and capped: 100 gives 125, 220 gives 255.
    const auto brighten = [color](int shift) { return std::min(static_cast<int>(Channel(color, shift) * 1.25), 255); };
    return Compose(brighten(0), brighten(8), brighten(16));
}

std::uint32_t CUIDrawManager::DimColor(std::uint32_t color, double factor)
{
    // A factor outside 0..1, or exactly 1, returns the colour unchanged with its alpha dropped.
    if (factor < 0.0 || factor >= 1.0)
        return color & kRgbMask;
    const auto dim = [&](int shift) { return static_cast<int>(Channel(color, shift) * factor); };
    return Compose(dim(0), dim(8), dim(16));
}

std::uint32_t CUIDrawManager::NegateColor(std::uint32_t color)
{
    return (color ^ kRgbMask) & kRgbMask;
}

std::uint32_t CUIDrawManager::LumaColor(std::uint32_t pixel)
{
    // Reads pixel order, red in bits 16-23. Example: 0x00FF0000 gives 0.299 x 255 = 76, so
    // 0x004C4C4C.
    const auto luma =
        static_cast<std::uint32_t>(0.299 * Channel(pixel, 16) + 0.587 * Channel(pixel, 8) + 0.114 * Channel(pixel, 0));
    return 0x010101u * (luma & 0xFF);
}

int CUIDrawManager::NextRandom()
{
    // A linear congruential step; bits 16-30 of the new state are returned, so the sequence
    // depends only on m_randomState.
    m_randomState = m_randomState * 214013u + 2531011u;
    return static_cast<int>((m_randomState >> 16) & kRandMax);
}

void CUIDrawManager::PaintShade(int effect, int width, int height, int granularity, int colouring, COLORREF begin,
                                COLORREF middle, COLORREF end)
{
    if (m_dib.Create(width, height) == nullptr)
        return;
    // Weight 0 gives a, weight 128 gives b.
    const auto blend = [](COLORREF a, COLORREF b, int weight) {
        const auto channel = [&](int from, int to) { return (from * (128 - weight) + to * weight) / 128; };
        return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
                   channel(GetBValue(a), GetBValue(b)));
    };
    const auto setEntry = [this](int index, COLORREF color) {
        m_dib.SetPaletteEntry(index, GetRValue(color), GetGValue(color), GetBValue(color));
    };
    // Entries 0..128 run from end to middle; the second loop writes 128..255 from just past middle
    // to begin, overwriting 128. So index 0 shows end, about 128 middle and 255 begin, before the
    // whole palette is tinted toward begin by colouring percent.
    for (int i = 0; i <= 128; ++i)
        setEntry(i, blend(end, middle, i));
    for (int i = 1; i <= 128; ++i)
        setEntry(127 + i, blend(middle, begin, i));
    m_dib.TintPalette(begin, colouring);
    FillShadeIndices(effect, width, height, granularity);
}

void CUIDrawManager::FillShadeIndices(int effect, int width, int height, int granularity)
{
    const int a = granularity;
    // r = NextRandom() / divisor spans about 0..2 x granularity, so each + r - a adds noise of
    // about plus or minus granularity; with granularity 0 the divisor is 32767 and r is almost
    // always 0.
    const int divisor = kRandMax / std::max(2 * a, 1);
    const int c = (255 - 2 * a) / 2;
    // Metal fills every pixel itself, so it returns before the common loop.
    if (effect == EffectMetal) {
        FillMetalStrokes(width, height, granularity);
        return;
    }
    std::uint8_t* pixels = m_dib.GetPixels();
    const int stride = m_dib.GetStride();
    // Stored row j = 0 is the picture's bottom row, so terms in j grow upward, while terms in
    // width - k grow toward the left.
    for (int j = 0; j < height; ++j) {
        std::uint8_t* row = pixels + static_cast<size_t>(j) * static_cast<size_t>(stride);
        for (int k = 0; k < width; ++k) {
            const int r = NextRandom() / divisor;
            int index = 0;
            switch (effect) {
            case EffectNoise:
                index = 128 + r - a;
                break;
            case EffectDiagShade:
                // c = (255 - 2a) / 2 per axis, so the two terms plus r reach about 255 at the
                // top-left corner.
                index = c * (width - k) / width + j * c / height + r;
                break;
            case EffectHShade:
                index = j * (255 - 2 * a) / height + r;
                break;
            case EffectVShade:
                index = (255 - 2 * a) * (width - k) / width + r;
                break;
            case EffectHBump:
                // j x 255 / height - 127 runs from -127 up to about 127; with granularity 0 the
                // index goes from 3 at the bottom row to about 253 at the top.
                index = Cube(j * 255 / height - 127) * (128 - a) / 128 + 128 + r - a;
                break;
            case EffectVBump:
                index = Cube(255 * (width - k) / width - 127) * (128 - a) / 128 + 128 + r - a;
                break;
            case EffectSoftBump: {
                const int ty = j * 255 / height - 127;
                const int tx = 255 * (width - k) / width - 127;
                int v = (Cube(tx) + Cube(ty)) * (128 - a) / 128 + 128;
                // The summed cubes can leave a..255 - a, so they are clamped there before the
                // noise.
                if (v < a)
                    v = a;
                if (v > 255 - a)
                    v = 255 - a;
                index = v + r - a;
                break;
            }
            case EffectHardBump:
                // Scales by (128 - 2a) / 128, so the bump shrinks twice as fast with granularity
                // as in EffectHBump.
                index = Cube(j * 255 / height - 127) * (64 - a) * 2 / 128 + 128 + r - a;
                break;
            default:
                break;
            }
            row[k] = static_cast<std::uint8_t>(index);
        }
    }
    if (effect == EffectHardBump)
        FillHardBumpEdges(width, height, granularity);
}

// The bright and dark edges of the hard bump. The bend of the edge divides by height x height / 4, which is 0 for a
// picture one pixel high; there the only row is the middle row and the edge does not bend.
void CUIDrawManager::FillHardBumpEdges(int width, int height, int granularity)
{
    const int a = granularity;
    const int divisor = kRandMax / std::max(2 * a, 1);
    // f is the edge band width, a sixth of the width capped at 16; below 6 pixels wide it is 0 and
    // only noise is added.
    const int f = std::min(width / 6, 16);
    const int quarter = height * height / 4;
    std::uint8_t* pixels = m_dib.GetPixels();
    const int stride = m_dib.GetStride();
    for (int j = 0; j < height; ++j) {
        const int yy = j - height / 2;
        // bend grows from 0 in the middle row to about f in the top and bottom rows, so the bands
        // are widest in the middle and vanish at the ends: width 60 gives f = 10 and, in the
        // middle row, edge 20.
        const int bend = quarter > 0 ? f * yy * yy / quarter : 0;
        const int edge = bend + width / 2 - f;
        std::uint8_t* row = pixels + static_cast<size_t>(j) * static_cast<size_t>(stride);
        for (int k = 0; k < width; ++k) {
            const int x = k - width / 2;
            int index = row[k];
            // Right band, x > edge: the index falls toward a at the right side; left band, x <
            // -edge: it falls from 255 - a at column 0. Example, width 60, middle row: columns
            // 51..59 give 115 + a down to 12 + a, and columns 0..9 give 255 - a down to 140 - a.
            if (f > 0 && edge < x)
                index = 128 * (width - k) / f + a;
            else if (f > 0 && x + edge < 0)
                index = (255 - a) - 128 * k / f;
            // Every pixel, inside the bands or not, gets a further noise of about plus or minus
            // granularity.
            index += NextRandom() / divisor - a;
            row[k] = static_cast<std::uint8_t>(index);
        }
    }
}

void CUIDrawManager::FillMetalStrokes(int width, int height, int granularity)
{
    const int a = granularity;
    const int divisor = kRandMax / std::max(2 * a, 1);
    // Indices start at 0 because the strokes set only some pixels.
    m_dib.ClearPixels();
    // Scales a random value to about 0..range.
    const auto scaled = [this](int range) { return NextRandom() / std::max(kRandMax / std::max(range, 1), 1); };
    for (int stroke = 0; stroke < kMetalStrokes; ++stroke) {
        const int x0 = scaled(width);
        const int y0 = scaled(height);
        const int length = scaled(std::min(width, height)) / 2;
        // Stroke indices span 0..40, since 32767 / 819 = 40.
        const auto index = static_cast<std::uint8_t>(NextRandom() / 819);
        for (int i = 0; i < length; ++i) {
            // Each stroke is a pair of diagonals, one from (x0, y0) going down-left and one from
            // (width - x0, y0) going up-right, with y counted from the top; SetPixelIndex drops
            // points outside.
            if (x0 - i > 0 && y0 + i < height)
                m_dib.SetPixelIndex(x0 - i, y0 + i, index);
            if (x0 + i < width && y0 - i > 0)
                m_dib.SetPixelIndex(width - x0 + i, y0 - i, index);
        }
    }
    // 215 leaves room for the strokes: the two gradient terms reach about 2 x intensity = 214 -
    // 2a, noise adds up to about 2a, and a stroke up to 40, so the sum stays near 254.
    const int intensity = (215 - 2 * a) / 2;
    std::uint8_t* pixels = m_dib.GetPixels();
    const int stride = m_dib.GetStride();
    for (int j = 0; j < height; ++j) {
        std::uint8_t* row = pixels + static_cast<size_t>(j) * static_cast<size_t>(stride);
        for (int k = 0; k < width; ++k) {
            const int r = NextRandom() / divisor;
            // The gradient is highest in the left column and, since stored row 0 is the bottom, in
            // the top rows.
            row[k] = static_cast<std::uint8_t>(row[k] + intensity * (width - k) / width + j * intensity / height + r);
        }
    }
}
