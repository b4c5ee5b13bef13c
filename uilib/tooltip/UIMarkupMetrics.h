#pragma once

#include <QFont>
#include <QString>

// The font the markup asks for, as a style describes it: the height in pixels (positive: the cell height of the
// font, ascent plus descent; negative: the character height), the weight (100 to 900), the flags and the face name.
struct UIMarkupFont
{
    int height = 16;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face;

    bool operator==(const UIMarkupFont&) const = default;
};

// What the markup layout needs of a device: a selected font, the widths of texts in it and its vertical metrics, at a
// fixed 96 pixels per inch. The layout is a function of the text and these answers alone, so tests can give it
// metrics of their own.
class CUIMarkupMetrics
{
public:
    static constexpr int kLogPixelsY = 96;

    virtual ~CUIMarkupMetrics() = default;

    virtual void SelectFont(const UIMarkupFont& font) = 0;
    // The advance of the text in the selected font.
    virtual int TextWidth(const QString& text) const = 0;
    // The selected font's ascent and height (ascent plus descent).
    virtual int Ascent() const = 0;
    virtual int Height() const = 0;
    // The selected font for painting.
    virtual QFont PaintFont() const = 0;

    int LogPixelsY() const { return kLogPixelsY; }
};
