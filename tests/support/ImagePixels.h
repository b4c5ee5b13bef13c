#pragma once

#include "Color.h"
#include "Rect.h"

#include <QImage>

// A pixel of a painted image as the window layer's colour value.
inline COLORREF PixelAt(const QImage& image, int x, int y)
{
    const QRgb pixel = image.pixel(x, y);
    return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

inline COLORREF PixelAt(const QImage& image, const CPoint& point)
{
    return PixelAt(image, point.x, point.y);
}

// An image of one colour.
inline QImage Filled(int width, int height, QRgb color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(color);
    return image;
}
