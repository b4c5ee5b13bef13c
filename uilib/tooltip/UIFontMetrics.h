#pragma once

#include "UIMarkupMetrics.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>

#include <optional>

// The markup metrics of real fonts, measured on a 96 dpi image so that layouts do not depend on the screen. A face
// name is matched by the font system (fontconfig); a positive height is the font's cell height, as a tool-tip's
// fonts are sized.
class CUIFontMetrics : public CUIMarkupMetrics
{
public:
    CUIFontMetrics();

    void SelectFont(const UIMarkupFont& font) override;
    int TextWidth(const QString& text) const override;
    int Ascent() const override;
    int Height() const override;
    QFont PaintFont() const override;

    // The Qt font for a markup font.
    QFont MakeFont(const UIMarkupFont& font) const;

private:
    const QFontMetrics& Metrics() const;
    int PixelSize(const QString& face, int height) const;

    QImage m_device;
    // Tags select the font again and again; a font already selected is kept. The selected font is made on first use.
    UIMarkupFont m_selected;
    mutable QFont m_font;
    mutable std::optional<QFontMetrics> m_metrics;
    mutable QHash<QString, double> m_cellRatios;
};
