/*
 * Treats icon handles as heap-allocated QIcon objects. An icon's size comes from the largest
 * pixmap size the icon reports. Icons are split into color and mask bitmaps and rebuilt from them,
 * and drawing goes through the device context's QPainter. Handles made by CreateIconFromImage and
 * CreateIconIndirect are freed by DestroyIcon, and the bitmaps GetIconInfo hands out belong to the
 * caller.
 */
#include "Icon.h"

#include "System.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// Converted to 32-bit ARGB so that each pixel's alpha can be read.
QImage IconImage(HICON icon, const CSize& size)
{
    return icon->pixmap(QSize(size.cx, size.cy)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

CSize GetIconSize(HICON icon)
{
    if (icon == nullptr || icon->isNull())
        return CSize(0, 0);
    // An icon that reports no fixed sizes, such as a scalable one, gets the system icon size.
    QSize largest;
    for (const QSize& size : icon->availableSizes())
        if (size.width() * size.height() > largest.width() * largest.height())
            largest = size;
    if (largest.isEmpty())
        return CSize(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    return CSize(largest.width(), largest.height());
}

BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    if (icon == nullptr || icon->isNull() || info == nullptr)
        return FALSE;
    const CSize size = GetIconSize(icon);
    // The pixmap QIcon returns may be smaller than the size asked for, so it is drawn onto a
    // transparent canvas of exactly that size.
    QImage color(size.cx, size.cy, QImage::Format_ARGB32);
    color.fill(Qt::transparent);
    {
        QPainter painter(&color);
        painter.drawImage(0, 0, IconImage(icon, size));
    }
    QImage mask(color.size(), QImage::Format_ARGB32);
    // A pixel with alpha 0 becomes white (0xFFFFFFFF) in the mask, and a pixel with alpha 1 or
    // more becomes black (0xFF000000).
    for (int y = 0; y < color.height(); ++y)
        for (int x = 0; x < color.width(); ++x)
            mask.setPixel(x, y, qAlpha(color.pixel(x, y)) == 0 ? 0xFFFFFFFF : 0xFF000000);
    auto colorBitmap = std::make_unique<CBitmap>();
    auto maskBitmap = std::make_unique<CBitmap>();
    // On failure the unique_ptrs free both bitmaps and info is left untouched.
    if (!colorBitmap->CreateFromImage(color) || !maskBitmap->CreateFromImage(mask))
        return FALSE;
    info->fIcon = TRUE;
    // The hot spot is the centre: a 32 by 32 icon gives (16, 16).
    info->xHotspot = static_cast<DWORD>(size.cx / 2);
    info->yHotspot = static_cast<DWORD>(size.cy / 2);
    // Ownership of both bitmaps passes to the caller.
    info->hbmColor = colorBitmap.release();
    info->hbmMask = maskBitmap.release();
    return TRUE;
}

HICON CreateIconIndirect(const ICONINFO* info)
{
    if (info == nullptr || info->hbmColor == nullptr || info->hbmColor->GetSafeHandle() == nullptr)
        return nullptr;
    QImage image = info->hbmColor->Image().convertToFormat(QImage::Format_ARGB32);
    // Where the mask is light (gray 128 or more), the pixel becomes fully transparent; when the
    // sizes differ, only the overlapping area is masked.
    if (info->hbmMask != nullptr && info->hbmMask->GetSafeHandle() != nullptr) {
        const QImage mask = info->hbmMask->Image().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < std::min(image.height(), mask.height()); ++y)
            for (int x = 0; x < std::min(image.width(), mask.width()); ++x)
                if (qGray(mask.pixel(x, y)) >= 128)
                    image.setPixel(x, y, 0);
    }
    return CreateIconFromImage(image);
}

HICON CreateIconFromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    // The new QIcon is freed by DestroyIcon.
    return new QIcon(QPixmap::fromImage(image));
}

BOOL DestroyIcon(HICON icon)
{
    if (icon == nullptr)
        return FALSE;
    delete icon;
    return TRUE;
}

BOOL DrawIconEx(CDC* dc, int x, int y, HICON icon, int cx, int cy)
{
    if (dc == nullptr || icon == nullptr || dc->Painter() == nullptr)
        return FALSE;
    const CSize own = GetIconSize(icon);
    // A width or height of 0 or less means the icon's own size in that direction.
    const CSize size(cx > 0 ? cx : own.cx, cy > 0 ? cy : own.cy);
    dc->Painter()->drawImage(QRect(x, y, size.cx, size.cy), IconImage(icon, size));
    return TRUE;
}

BOOL DrawState(CDC* dc, POINT point, SIZE size, HICON icon, UINT flags)
{
    // The low four bits of flags give the drawing type, and only DST_ICON is handled; DSS_DISABLED
    // draws with Qt's disabled mode.
    if ((flags & 0xF) != DST_ICON || dc == nullptr || icon == nullptr || dc->Painter() == nullptr)
        return FALSE;
    const CSize own = GetIconSize(icon);
    const QSize target(size.cx > 0 ? size.cx : own.cx, size.cy > 0 ? size.cy : own.cy);
    const QIcon::Mode mode = (flags & DSS_DISABLED) ? QIcon::Disabled : QIcon::Normal;
    dc->Painter()->drawPixmap(QRect(QPoint(point.x, point.y), target), icon->pixmap(target, mode));
    return TRUE;
}
