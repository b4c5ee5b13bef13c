/*
 * Holds images of one cell size as premultiplied ARGB QImages. Create fixes the cell size and
 * flags once, or copies another created list. Add slices a bitmap into cells and appends them, and
 * Draw paints one cell through a CDC's painter. DeleteImageList empties the list and returns it to
 * the uncreated state, so Create may run again.
 */
#include "ImageList.h"

#include "Bitmap.h"
#include "Color.h"
#include "DC.h"
#include "System.h"

#include <QPainter>

namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
constexpr qreal kSelectedBlend = 0.5;

// Sets to 0 every pixel exactly equal to the mask colour, so that pixel becomes fully transparent.
// It expects a 32-bit format, which Add provides by converting to Format_ARGB32 first.
QImage WithoutMaskColour(QImage image, COLORREF mask)
{
    const QRgb maskPixel = ArgbFromColorRef(mask);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == maskPixel)
                line[x] = 0;
    }
    return image;
}

} // namespace

BOOL CImageList::Create(int cx, int cy, UINT flags, int, int)
{
    // A second Create without DeleteImageList fails, as does a cell size of zero or less.
    if (m_bCreated || cx <= 0 || cy <= 0)
        return FALSE;
    m_size = CSize(cx, cy);
    m_flags = flags;
    m_bCreated = true;
    return TRUE;
}

BOOL CImageList::Create(const CImageList* source)
{
    if (m_bCreated || source == nullptr || !source->m_bCreated)
        return FALSE;
    m_size = source->m_size;
    m_flags = source->m_flags;
    m_bkColor = source->m_bkColor;
    m_images = source->m_images;
    m_bCreated = true;
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_bCreated)
        return FALSE;
    m_images.clear();
    m_bkColor = CLR_NONE;
    m_bCreated = false;
    return TRUE;
}

int CImageList::Add(const CBitmap* bitmap, COLORREF mask)
{
    // A bitmap narrower than one cell adds nothing and answers -1; its height is not checked.
    if (!m_bCreated || bitmap == nullptr || bitmap->GetSafeHandle() == nullptr || bitmap->Width() < m_size.cx)
        return -1;
    QImage source = bitmap->Image().convertToFormat(QImage::Format_ARGB32);
    if ((m_flags & ILC_MASK) && mask != CLR_NONE)
        source = WithoutMaskColour(source, mask);
    const int first = GetImageCount();
    // A 100-wide bitmap with 32-wide cells gives cells at x 0, 32 and 64, so three images, and the
    // last 4 columns are dropped.
    for (int x = 0; x + m_size.cx <= source.width(); x += m_size.cx) {
        QImage image(m_size.cx, m_size.cy, kFormat);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Source mode copies the pixels, alpha included, over the transparent fill; rows below a
        // bitmap shorter than the cell stay transparent.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), source, QRect(x, 0, m_size.cx, m_size.cy));
        painter.end();
        m_images.push_back(image);
    }
    return first;
}

QImage CImageList::GetImage(int index) const
{
    return index >= 0 && index < GetImageCount() ? m_images[static_cast<size_t>(index)] : QImage();
}

COLORREF CImageList::SetBkColor(COLORREF color)
{
    const COLORREF previous = m_bkColor;
    m_bkColor = color;
    return previous;
}

BOOL CImageList::Draw(CDC* dc, int index, POINT point, UINT style)
{
    QPainter* painter = dc != nullptr ? dc->Painter() : nullptr;
    if (painter == nullptr || index < 0 || index >= GetImageCount())
        return FALSE;
    const QRect cell(point.x, point.y, m_size.cx, m_size.cy);
    if (!(style & ILD_TRANSPARENT) && m_bkColor != CLR_NONE)
        painter->fillRect(cell, QColorFromColorRef(m_bkColor));
    // A copy, so the selection tint leaves the stored image unchanged.
    QImage image = m_images[static_cast<size_t>(index)];
    if (style & ILD_SELECTED) {
        QPainter blend(&image);
        // SourceAtop tints only where the image already has alpha, so transparent pixels stay
        // transparent.
        blend.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        blend.setOpacity(kSelectedBlend);
        blend.fillRect(image.rect(), QColorFromColorRef(GetSysColor(COLOR_HIGHLIGHT)));
    }
    painter->drawImage(cell.topLeft(), image);
    return TRUE;
}
