#pragma once

#include "PixmillExport.h"

#include "DC.h"
#include "Resources.h"

#include <QImage>
#include <QString>

constexpr DWORD CXIMAGE_FORMAT_PNG = 4;

// An image of the image library: loaded from a file or a module's picture resource, drawn into a device context
// at its own size or scaled (smoothly when asked), with its alpha channel.
class PIXMILL_EXPORT CxImage
{
public:
    CxImage() = default;
    explicit CxImage(const QImage& image) : m_image(image) {}
    CxImage(const CxImage& other) = default;
    CxImage& operator=(const CxImage& other) = default;
    virtual ~CxImage() = default;

    bool Load(const QString& path, DWORD type = CXIMAGE_FORMAT_PNG);
    // A picture resource of a module ("PNG" by default).
    bool LoadResource(HINSTANCE module, UINT id, const QString& resourceType = RT_PNG);
    bool IsValid() const { return !m_image.isNull(); }
    void Destroy() { m_image = QImage(); }
    long GetWidth() const { return m_image.width(); }
    long GetHeight() const { return m_image.height(); }
    // Draws at (x, y); a width or height of -1 takes the image's own.
    bool Draw(CDC* dc, long x, long y, long width = -1, long height = -1, const RECT* clip = nullptr,
              bool smooth = false) const;

    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};
