/*
 * Decodes PNG files into 32-bit ARGB QImages and draws them. Both loaders go through Decode, which
 * empties the image first, so any failure leaves it empty.
 */
#include "pixmill/CxImage.h"

#include <QImageReader>
#include <QPainter>

bool CxImage::Load(const QString& path, uint32_t imageType)
{
    return Decode(path, imageType);
}

bool CxImage::LoadResource(const QString& resource, uint32_t imageType)
{
    if (resource.isEmpty()) {
        Destroy();
        return false;
    }
    return Decode(resource, imageType);
}

bool CxImage::Decode(const QString& path, uint32_t imageType)
{
    Destroy();
    if (imageType != CXIMAGE_FORMAT_PNG)
        return false;
    QImageReader reader(path, "png");
    // The reader uses the PNG handler whatever the data looks like, so other formats fail instead
    // of decoding.
    reader.setDecideFormatFromContent(false);
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return false;
    m_image = decoded.convertToFormat(QImage::Format_ARGB32);
    return true;
}

void CxImage::Draw(QPainter* dc, int32_t x, int32_t y, int32_t cx, int32_t cy) const
{
    if (dc == nullptr || !IsValid())
        return;
    const int32_t width = cx < 0 ? GetWidth() : cx;
    const int32_t height = cy < 0 ? GetHeight() : cy;
    dc->drawImage(QRect(x, y, width, height), m_image);
}
