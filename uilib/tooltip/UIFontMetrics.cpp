#include "UIFontMetrics.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kProbePixelSize = 100;

} // namespace

CUIFontMetrics::CUIFontMetrics() : m_device(1, 1, QImage::Format_ARGB32)
{
    SelectFont(UIMarkupFont{});
}

void CUIFontMetrics::SelectFont(const UIMarkupFont& font)
{
    if (m_metrics.has_value() && font == m_selected)
        return;
    m_selected = font;
    m_font = MakeFont(font);
    m_metrics.emplace(m_font, &m_device);
}

int CUIFontMetrics::TextWidth(const QString& text) const
{
    return m_metrics->horizontalAdvance(text);
}

int CUIFontMetrics::Ascent() const
{
    return m_metrics->ascent();
}

int CUIFontMetrics::Height() const
{
    return m_metrics->ascent() + m_metrics->descent();
}

QFont CUIFontMetrics::PaintFont() const
{
    return m_font;
}

QFont CUIFontMetrics::MakeFont(const UIMarkupFont& font) const
{
    QFont result(font.face);
    result.setPixelSize(PixelSize(font.face, font.height));
    result.setWeight(static_cast<QFont::Weight>(font.weight <= 0 ? 400 : std::clamp(font.weight, 1, 1000)));
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeOut);
    return result;
}

// The pixel size (em) of the face whose ascent plus descent is `height`; a negative height is the em itself.
int CUIFontMetrics::PixelSize(const QString& face, int height) const
{
    if (height < 0)
        return -height;
    if (height == 0)
        height = kDefaultCellHeight;
    auto found = m_cellRatios.find(face);
    if (found == m_cellRatios.end()) {
        QFont probe(face);
        probe.setPixelSize(kProbePixelSize);
        const QFontMetricsF metrics(probe, &m_device);
        const double cell = metrics.ascent() + metrics.descent();
        found = m_cellRatios.insert(face, cell > 0 ? kProbePixelSize / cell : 1.0);
    }
    return std::max(1, static_cast<int>(std::lround(height * found.value())));
}
