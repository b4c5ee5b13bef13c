/*
 * Loads PNG data into a 32-bit ARGB image from a file, a module resource or a named path, and
 * draws it through a QPainter. Every loader ends in Decode, which empties the image first, so a
 * failed load leaves it empty.
 */
#include "XImage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

bool CxImage::Load(const QString& path, DWORD type)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Destroy();
        return false;
    }
    return Decode(file.readAll(), type);
}

bool CxImage::LoadResource(HINSTANCE module, UINT id, const QString& resourceType)
{
    // Resource data is always decoded as PNG; empty data fails in Decode.
    return Decode(LoadResourceData(module, resourceType, id), CXIMAGE_FORMAT_PNG);
}

bool CxImage::LoadResource(const QString& resource, DWORD type)
{
    if (resource.isEmpty()) {
        Destroy();
        return false;
    }
    // A named resource is read as a file path through Load.
    return Load(resource, type);
}

bool CxImage::Decode(const QByteArray& data, DWORD type)
{
    Destroy();
    if (type != CXIMAGE_FORMAT_PNG || data.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(data);
    // Only the PNG reader: Qt would otherwise load every image plug-in to ask each whether it knows the data.
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return false;
    m_image = decoded.convertToFormat(QImage::Format_ARGB32);
    return true;
}

bool CxImage::Draw(CDC* dc, long x, long y, long width, long height, const RECT* clip, bool smooth) const
{
    if (dc == nullptr || dc->Painter() == nullptr)
        return false;
    QPainter* painter = dc->Painter();
    if (clip != nullptr)
        painter->setClipRect(CRect(*clip).ToQRect(), Qt::IntersectClip);
    return Draw(painter, x, y, width, height, smooth);
}

bool CxImage::Draw(QPainter* painter, long x, long y, long width, long height, bool smooth) const
{
    if (painter == nullptr || !IsValid())
        return false;
    // A negative width or height takes the image's own: for example, width -1 on a 40-pixel-wide
    // image draws it 40 pixels wide.
    const QRect target(x, y, width < 0 ? m_image.width() : width, height < 0 ? m_image.height() : height);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter->drawImage(target, m_image);
    return true;
}
