/*
 * Backs a bitmap object with a QImage in premultiplied ARGB32. Each Create or Load call succeeds
 * only on an object that has not been created yet, and then sets m_bCreated, so any later attempt
 * returns FALSE. GetBitmap reports the size only after creation.
 */
#include "Bitmap.h"

#include "Resources.h"

#include <cstring>

namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

} // namespace

// The device context is ignored.
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    if (m_bCreated)
        return FALSE;
    // GDI answers a zero size with a 1 x 1 bitmap.
    m_image = QImage(width > 0 ? width : 1, height > 0 ? height : 1, kFormat);
    if (m_image.isNull())
        return FALSE;
    // Fills new bitmaps with opaque black.
    m_image.fill(0xFF000000);
    m_bCreated = true;
    return TRUE;
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits)
{
    // Only 32 bits per pixel are accepted, and the plane count is ignored.
    if (m_bCreated || bitsPerPixel != 32 || width <= 0 || height <= 0)
        return FALSE;
    m_image = QImage(width, height, kFormat);
    if (m_image.isNull())
        return FALSE;
    if (bits == nullptr)
        m_image.fill(0xFF000000);
    else
        for (int y = 0; y < height; ++y)
            std::memcpy(m_image.scanLine(y), static_cast<const uint32_t*>(bits) + y * width, width * 4);
    m_bCreated = true;
    return TRUE;
}

BOOL CBitmap::CreateFromImage(const QImage& image)
{
    if (m_bCreated || image.isNull())
        return FALSE;
    // Conversion keeps every bitmap in the same format, whatever the decoded image used.
    m_image = image.convertToFormat(kFormat);
    m_bCreated = true;
    return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT id)
{
    const QByteArray data = LoadResourceData(AfxFindResourceHandle(id, RT_BITMAP), RT_BITMAP, id);
    QImage image;
    // Missing resource data, or data QImage cannot decode, returns FALSE and leaves the bitmap
    // uncreated.
    if (data.isEmpty() || !image.loadFromData(data))
        return FALSE;
    return CreateFromImage(image);
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    if (!m_bCreated || info == nullptr)
        return 0;
    info->bmWidth = m_image.width();
    info->bmHeight = m_image.height();
    // For this format, a row of width 10 reports 40 bytes.
    info->bmWidthBytes = static_cast<LONG>(m_image.bytesPerLine());
    // The pixels are not exposed through bmBits.
    info->bmBits = nullptr;
    return sizeof(BITMAP);
}
