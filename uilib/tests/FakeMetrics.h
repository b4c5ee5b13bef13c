#pragma once

#include "UIMarkupMetrics.h"

#include <QString>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

// Fixed-pitch metrics that make layouts easy to work out by hand: a character is height / 2 pixels wide (one more
// from weight 700), the ascent is 3/4 of the height. Every measured text is logged with the font it was measured in.
class CFakeMetrics : public CUIMarkupMetrics
{
public:
    using Log = std::vector<std::pair<QString, UIMarkupFont>>;

    explicit CFakeMetrics(std::shared_ptr<Log> log = std::make_shared<Log>()) : m_log(std::move(log)) {}

    void SelectFont(const UIMarkupFont& font) override { m_font = font; }
    int TextWidth(const QString& text) const override
    {
        m_log->emplace_back(text, m_font);
        return static_cast<int>(text.size()) * CharWidth();
    }
    int Ascent() const override { return Height() * 3 / 4; }
    int Height() const override { return m_font.height == 0 ? 16 : std::abs(m_font.height); }
    QFont PaintFont() const override { return QFont(); }

    int CharWidth() const { return Height() / 2 + (m_font.weight >= 700 ? 1 : 0); }

private:
    UIMarkupFont m_font;
    std::shared_ptr<Log> m_log;
};
