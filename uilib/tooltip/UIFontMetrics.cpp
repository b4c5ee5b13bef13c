#include "UIFontMetrics.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kProbePixelSize = 100;

} // namespace

CUIFontMetrics::CUIFontMetrics() : m_device(1, 1, QImage::Format_ARGB32) {}

void CUIFontMetrics::SelectFont(const UIMarkupFont& font)
{
    if (font == m_selected)
        return;
    m_selected = font;
    m_metrics.reset();
}

int CUIFontMetrics::TextWidth(const QString& text) const
{
    return Metrics().horizontalAdvance(text);
}

int CUIFontMetrics::Ascent() const
{
    return Metrics().ascent();
}

int CUIFontMetrics::Height() const
{
    const QFontMetrics& metrics = Metrics();
    return metrics.ascent() + metrics.descent();
}

QFont CUIFontMetrics::PaintFont() const
{
    Metrics();
    return m_font;
}

// The selected font (the markup's default until a tag selects another) is made when first measured or painted with:
// a tip made with its window may never be shown, and making a font loads it.
const QFontMetrics& CUIFontMetrics::Metrics() const
{
    if (!m_metrics.has_value()) {
        m_font = MakeFont(m_selected);
        m_metrics.emplace(m_font, &m_device);
    }
    return *m_metrics;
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
