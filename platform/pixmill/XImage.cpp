#include "XImage.h"

#include <QPainter>

bool CxImage::Load(const QString& path, DWORD)
{
    QImage image;
    if (!image.load(path)) {
        m_image = QImage();
        return false;
    }
    m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}

bool CxImage::LoadResource(HINSTANCE module, UINT id, const QString& resourceType)
{
    QImage image;
    if (!image.loadFromData(LoadResourceData(module, resourceType, id))) {
        m_image = QImage();
        return false;
    }
    m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}

bool CxImage::Draw(CDC* dc, long x, long y, long width, long height, const RECT* clip, bool smooth) const
{
    if (!IsValid() || dc == nullptr)
        return false;
    QPainter* painter = dc->Painter();
    if (painter == nullptr)
        return false;
    const QRect target(x, y, width < 0 ? m_image.width() : width, height < 0 ? m_image.height() : height);
    if (clip != nullptr)
        painter->setClipRect(CRect(*clip).ToQRect(), Qt::IntersectClip);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter->drawImage(target, m_image);
    return true;
}
