#pragma once

#include "GdiObject.h"

#include <QImage>

class CDC;

struct BITMAP
{
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    void* bmBits = nullptr;
};

// A 32-bit bitmap. Its pixels are premultiplied 0xAARRGGBB values, the form per-pixel alpha blending takes; bitmaps
// made for the screen start opaque black.
class ZAQUI_EXPORT CBitmap : public CGdiObject
{
public:
    CBitmap() = default;

    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // A bitmap from 32-bit 0xAARRGGBB rows (or black when `bits` is null); other depths are refused.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    BOOL CreateFromImage(const QImage& image);
    // A bitmap resource ("BITMAP") of the module that the resource chain finds for `id`.
    BOOL LoadBitmap(UINT id);
    int GetBitmap(BITMAP* info) const;

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

private:
    void Clear() override { m_image = QImage(); }

    QImage m_image;
};

using HBITMAP = CBitmap*;
