#pragma once

#include "Color.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

// An 8-bit palette picture in memory, rows stored bottom-up with a 4-byte aligned stride, that the shade effects fill
// index by index and then draw.
class CCeXDib
{
public:
    static constexpr int kPaletteEntries = 256;

    CCeXDib() = default;
    virtual ~CCeXDib() = default;

    // A picture of width x height indices, all 0, with a black palette; the pixels, or null for an empty size.
    std::uint8_t* Create(int width, int height);
    void Release();

    void SetPaletteEntry(int index, int red, int green, int blue);
    // Every entry becomes (colour x p + entry x (100 - p)) / 100 per channel, p = min(percent, 100).
    void TintPalette(COLORREF color, int percent);

    int GetStride() const { return m_stride; }
    // The first stored row, which is the bottom row of the picture.
    std::uint8_t* GetPixels() { return m_pixels.empty() ? nullptr : m_pixels.data(); }

    // y counts from the top; positions outside the picture are ignored.
    void SetPixelIndex(int x, int y, std::uint8_t index);
    void ClearPixels();

    // Copies the whole picture to (x, y).
    void Draw(QPainter& dc, int x, int y);

private:
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    std::array<QRgb, kPaletteEntries> m_palette{};
    std::vector<std::uint8_t> m_pixels;
    QImage m_section;
};
