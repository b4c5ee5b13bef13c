#pragma once

#include <QColor>
#include <QRgb>

#include <cstdint>

// Colours of the tool-tip and its markup are COLORREF values (0x00BBGGRR); image pixels are 0xAARRGGBB (QImage's
// Format_ARGB32). These helpers stay inside the tool-tip's files.
namespace uicolor {

using ColorRef = std::uint32_t;

constexpr ColorRef MakeColorRef(int red, int green, int blue)
{
    return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

constexpr int RedOf(ColorRef color)
{
    return static_cast<int>(color & 0xFF);
}

constexpr int GreenOf(ColorRef color)
{
    return static_cast<int>((color >> 8) & 0xFF);
}

constexpr int BlueOf(ColorRef color)
{
    return static_cast<int>((color >> 16) & 0xFF);
}

// The colour in pixel order with alpha 0: ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF).
constexpr std::uint32_t ToPixel(ColorRef color)
{
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

inline QColor ToQColor(ColorRef color)
{
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

inline ColorRef FromQColor(const QColor& color)
{
    return MakeColorRef(color.red(), color.green(), color.blue());
}

} // namespace uicolor
