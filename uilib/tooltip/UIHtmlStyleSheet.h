#pragma once

#include "Color.h"
#include "UIHtmlStyle.h"

#include <QHash>
#include <QString>

#include <map>
#include <optional>

class CUIMarkupMetrics;

// The markup's style sheet with its declarations, the colour names, the named entities and the length units.
// Selectors are kept lower-cased; colour names and entities match exactly, with case.
class CUIHtmlStyleSheet
{
public:
    // Fills the colour table (system colours are read now) and the entities, and sets the default style sheet.
    CUIHtmlStyleSheet();

    // Empties the sheet, keeps a copy of the text and parses it; a null text sets the default sheet.
    void SetCssStyles(const QString& text);
    void SetDefaultCssStyles();
    const QString& GetCssStyles() const { return m_cssText; }
    static QString DefaultCssStyles();

    void SetTextStyle(const QString& selector, const QString& declarations);
    std::optional<QString> GetTextStyle(const QString& selector) const;
    // Parses the declarations stored under the selector into the style; an unknown selector changes nothing.
    void ApplyTextStyle(const QString& selector, HTML_STYLE& style, const CUIMarkupMetrics& metrics) const;
    void ParseCssDeclarations(const QString& declarations, HTML_STYLE& style, const CUIMarkupMetrics& metrics) const;

    COLORREF ParseColor(const QString& text, COLORREF defaultColor) const;
    void SetColorName(const QString& name, COLORREF color);
    void SetEntity(const QString& name, const QString& text);
    // Replaces every entity throughout the text, one entity after the other in ascending order of their names.
    QString ReplaceEntities(QString text) const;

    // Lengths are kept within this many pixels either way, so that sums of them stay within int.
    static constexpr int kMaxLength = 1000000;

    // Pixels of a length in the metrics' selected font; the small-number table maps 1 to 7 onto font heights.
    static int ConvertLength(const QString& text, int defaultValue, bool smallNumbers, const CUIMarkupMetrics& metrics);
    static int ParseBackgroundEffect(const QString& text, int current, const CUIMarkupMetrics& metrics);
    static int ParseBorderWidth(const QString& text, int current, const CUIMarkupMetrics& metrics);
    static int ParseBorderStyle(const QString& text, int current);
    static int ParseVerticalAlign(const QString& text, int current);
    static int ParseFontWeight(const QString& text);

private:
    static int ReadLength(const QString& text, int defaultValue, bool smallNumbers, const CUIMarkupMetrics& metrics);
    void InitColors();
    void InitEntities();
    void ApplyDeclaration(const QString& property, const QString& value, HTML_STYLE& style,
                          const CUIMarkupMetrics& metrics) const;

    QHash<QString, QString> m_styles;
    QString m_cssText;
    QHash<QString, COLORREF> m_colors;
    std::map<QString, QString> m_entities;
};
