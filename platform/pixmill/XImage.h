#pragma once

#include "PixmillExport.h"

#include "DC.h"
#include "Resources.h"

#include <QImage>
#include <QString>

class QPainter;

constexpr DWORD CXIMAGE_FORMAT_UNKNOWN = 0;
constexpr DWORD CXIMAGE_FORMAT_PNG = 4;

// An image of the image library: a decoded picture with its alpha channel (32-bit 0xAARRGGBB pixels), loaded from a
// file or a module's picture resource, drawn into a device context at its own size or scaled (smoothly when asked).
// An empty image is not valid.
class PIXMILL_EXPORT CxImage
{
public:
    CxImage() = default;
    explicit CxImage(const QImage& image) : m_image(image.convertToFormat(QImage::Format_ARGB32)) {}
    CxImage(const CxImage& other) = default;
    CxImage& operator=(const CxImage& other) = default;
    virtual ~CxImage() = default;

    // Decodes the file at `path` as `type`; false leaves the image empty.
    bool Load(const QString& path, DWORD type = CXIMAGE_FORMAT_PNG);
    // A picture resource of a module ("PNG" by default).
    bool LoadResource(HINSTANCE module, UINT id, const QString& resourceType = RT_PNG);
    // The resource at the Qt resource path `resource` (as sys/Resource.h FindResource answers it).
    bool LoadResource(const QString& resource, DWORD type = CXIMAGE_FORMAT_PNG);

    bool IsValid() const { return !m_image.isNull(); }
    void Destroy() { m_image = QImage(); }
    // Frees the further frames of an animated picture; a decoded PNG has only its first.
    void DestroyFrames() {}
    long GetWidth() const { return m_image.width(); }
    long GetHeight() const { return m_image.height(); }

    // Draws at (x, y); a width or height of -1 takes the image's own.
    bool Draw(CDC* dc, long x, long y, long width = -1, long height = -1, const RECT* clip = nullptr,
              bool smooth = false) const;
    bool Draw(QPainter* painter, long x, long y, long width = -1, long height = -1, bool smooth = false) const;

    const QImage& Image() const { return m_image; }

private:
    bool Decode(const QByteArray& data, DWORD type);

    QImage m_image;
};
