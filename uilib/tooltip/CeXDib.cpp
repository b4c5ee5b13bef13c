/*
 * Keeps an 8-bit indexed picture as a byte vector of bottom-up, padded rows plus a 256-colour
 * palette, and paints it through Qt. Create must run first: it sizes and zeroes the indices and
 * blackens the palette, and palette edits are dropped while no pixels exist. Draw turns the stored
 * rows back into a top-down indexed QImage.
 */
#include "CeXDib.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

std::uint8_t* CCeXDib::Create(int width, int height)
{
    Release();
    if (width <= 0 || height <= 0)
        return nullptr;
    m_width = width;
    m_height = height;
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives (40 + 31) / 32 = 2 words, a
    // stride of 8.
    m_stride = ((width * 8 + 31) / 32) * 4;
    m_palette.fill(qRgb(0, 0, 0));
    m_pixels.assign(static_cast<size_t>(m_stride) * static_cast<size_t>(height), 0);
    return m_pixels.data();
}

void CCeXDib::Release()
{
    m_width = 0;
    m_height = 0;
    m_stride = 0;
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    m_section = QImage();
}

void CCeXDib::SetPaletteEntry(int index, int red, int green, int blue)
{
    if (index < 0 || index >= kPaletteEntries || m_pixels.empty())
        return;
    m_palette[static_cast<size_t>(index)] = qRgb(red, green, blue);
}

void CCeXDib::TintPalette(COLORREF color, int percent)
{
    const int p = std::min(percent, 100);
    const auto tint = [p](int target, int entry) { return (target * p + entry * (100 - p)) / 100; };
    for (QRgb& entry : m_palette) {
        entry = qRgb(tint(GetRValue(color), qRed(entry)), tint(GetGValue(color), qGreen(entry)),
                     tint(GetBValue(color), qBlue(entry)));
    }
}

void CCeXDib::SetPixelIndex(int x, int y, std::uint8_t index)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    // Stored rows run bottom-up, so the top row, y = 0, lands in the last stored row.
    m_pixels[static_cast<size_t>(m_height - 1 - y) * static_cast<size_t>(m_stride) + static_cast<size_t>(x)] = index;
}

void CCeXDib::ClearPixels()
{
    std::fill(m_pixels.begin(), m_pixels.end(), std::uint8_t{0});
}

void CCeXDib::Draw(QPainter& dc, int x, int y)
{
    if (m_pixels.empty())
        return;
    // The cached image is rebuilt only when the size changes; its colour table and pixels are
    // refreshed on every draw.
    if (m_section.size() != QSize(m_width, m_height))
        m_section = QImage(m_width, m_height, QImage::Format_Indexed8);
    m_section.setColorTable(QList<QRgb>(m_palette.begin(), m_palette.end()));
    for (int row = 0; row < m_height; ++row) {
        const std::uint8_t* stored = m_pixels.data() + static_cast<size_t>(m_height - 1 - row) * m_stride;
        // Only width bytes per row are copied, which drops the stride padding.
        std::memcpy(m_section.scanLine(row), stored, static_cast<size_t>(m_width));
    }
    dc.drawImage(x, y, m_section);
}
