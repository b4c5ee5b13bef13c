#include "ImageList.h"

#include "Color.h"

#include <QPainter>

BOOL CImageList::Create(int cx, int cy, UINT, int, int)
{
    if (IsCreated() || cx <= 0 || cy <= 0)
        return FALSE;
    m_size = CSize(cx, cy);
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    if (!IsCreated())
        return FALSE;
    m_images.clear();
    m_size = CSize();
    return TRUE;
}

int CImageList::Add(const QImage& image)
{
    if (!IsCreated() || image.isNull())
        return -1;
    m_images.push_back(image.scaled(m_size.cx, m_size.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32));
    return GetImageCount() - 1;
}

int CImageList::Add(HICON icon)
{
    if (icon == nullptr || icon->isNull())
        return -1;
    return Add(icon->pixmap(QSize(m_size.cx, m_size.cy)).toImage());
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    if (!IsCreated() || bitmap == nullptr || bitmap->GetSafeHandle() == nullptr)
        return -1;
    QImage strip = bitmap->Image().convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = ArgbFromColorRef(mask);
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if ((strip.pixel(x, y) | 0xFF000000) == transparent)
                strip.setPixel(x, y, 0);
    const int first = GetImageCount();
    for (int left = 0; left + m_size.cx <= strip.width(); left += m_size.cx)
        m_images.push_back(strip.copy(left, 0, m_size.cx, m_size.cy));
    return GetImageCount() > first ? first : -1;
}

BOOL CImageList::GetIconSize(int* cx, int* cy) const
{
    if (!IsCreated() || cx == nullptr || cy == nullptr)
        return FALSE;
    *cx = m_size.cx;
    *cy = m_size.cy;
    return TRUE;
}

HICON CImageList::ExtractIcon(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    return CreateIconFromImage(m_images[static_cast<size_t>(index)]);
}

BOOL CImageList::Draw(CDC* dc, int index, POINT point, UINT) const
{
    if (dc == nullptr || dc->Painter() == nullptr || index < 0 || index >= GetImageCount())
        return FALSE;
    dc->Painter()->drawImage(point.x, point.y, m_images[static_cast<size_t>(index)]);
    return TRUE;
}
