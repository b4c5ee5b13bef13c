#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

class QPainter;

// Image formats the loaders take.
enum : uint32_t
{
    CXIMAGE_FORMAT_UNKNOWN = 0,
    CXIMAGE_FORMAT_PNG = 4,
};

// A decoded picture with its alpha channel (32-bit 0xAARRGGBB pixels). An empty image is not valid.
class CxImage
{
public:
    CxImage() = default;

    // Decodes the file at `path` as `imageType`; false leaves the image empty.
    bool Load(const QString& path, uint32_t imageType);
    // Decodes the resource found with FindResource (sys/Resource.h) as `imageType`; false leaves the image empty.
    bool LoadResource(const QString& resource, uint32_t imageType);

    bool IsValid() const { return !m_image.isNull(); }
    int32_t GetWidth() const { return m_image.width(); }
    int32_t GetHeight() const { return m_image.height(); }

    // Frees the picture; the image is empty afterwards.
    void Destroy() { m_image = QImage(); }
    // Frees the further frames of an animated picture; a decoded PNG has only its first.
    void DestroyFrames() {}

    // Draws the picture with its top left corner at (x, y), scaled to cx by cy when they are given (-1: own size).
    void Draw(QPainter* dc, int32_t x, int32_t y, int32_t cx = -1, int32_t cy = -1) const;

    const QImage& Image() const { return m_image; }

private:
    bool Decode(const QString& path, uint32_t imageType);

    QImage m_image;
};
