/*
 * Holds the markup's style sheet: named CSS-like rules, colour names and character entities, and
 * turns declaration text into changes on an HTML_STYLE. The constructor fills the entity table,
 * then the colour table from fixed keywords and the current palette, then parses the built-in
 * rules. SetCssStyles splits sheet text into selector and declaration strings, stored under the
 * lowercased selector. ApplyTextStyle later looks one up and runs ParseCssDeclarations, which
 * lowercases the text, splits it into property and value pairs and hands each to ApplyDeclaration.
 * The static parsers turn one value into a number, keeping the caller's current value for words
 * they do not know, and ConvertLength clamps every length to plus or minus kMaxLength.
 */
#include "UIHtmlStyleSheet.h"

#include "UIMarkupMetrics.h"
#include "UIMarkupNumbers.h"
#include "UIMarkupChars.h"

#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// When a font size is read with small numbers allowed, a bare 1 to 7 picks a pixel height from
// here by position, so "3" gives 12 and "7" gives 36; 0, and 8 upward, stay plain numbers.
constexpr std::array<int, 7> kSmallNumberHeights = {8, 10, 12, 14, 18, 24, 36};

// The colour names whose values are the CSS colour keywords of the same names.
const char* const kFixedColorNames[] = {"aqua",
                                        "black",
                                        "blue",
                                        "brown",
                                        "cyan",
                                        "gold",
                                        "gray",
                                        "green",
                                        "magenta",
                                        "maroon",
                                        "navy",
                                        "olive",
                                        "orange",
                                        "pink",
                                        "purple",
                                        "red",
                                        "silver",
                                        "snow",
                                        "violet",
                                        "white",
                                        "yellow",
                                        "aliceblue",
                                        "antiquewhite",
                                        "aquamarine",
                                        "azure",
                                        "beige",
                                        "bisque",
                                        "blanchedalmond",
                                        "blueviolet",
                                        "burlywood",
                                        "cadetblue",
                                        "chartreuse",
                                        "chocolate",
                                        "coral",
                                        "cornflowerblue",
                                        "cornsilk",
                                        "crimson",
                                        "darkblue",
                                        "darkcyan",
                                        "darkgoldenrod",
                                        "darkgray",
                                        "darkgreen",
                                        "darkkhaki",
                                        "darkmagenta",
                                        "darkolivegreen",
                                        "darkorange",
                                        "darkorchid",
                                        "darkred",
                                        "darksalmon",
                                        "darkseagreen",
                                        "darkslateblue",
                                        "darkslategray",
                                        "darkturquoise",
                                        "darkviolet",
                                        "deeppink",
                                        "deepskyblue",
                                        "dimgray",
                                        "dodgerblue",
                                        "firebrick",
                                        "floralwhite",
                                        "forestgreen",
                                        "fuchsia",
                                        "gainsboro",
                                        "ghostwhite",
                                        "goldenrod",
                                        "greenyellow",
                                        "honeydew",
                                        "hotpink",
                                        "indianred",
                                        "indigo",
                                        "ivory",
                                        "khaki",
                                        "lavender",
                                        "lavenderblush",
                                        "lawngreen",
                                        "lemonchiffon",
                                        "lightblue",
                                        "lightcoral",
                                        "lightcyan",
                                        "lightgoldenrodyellow",
                                        "lightgreen",
                                        "lightgrey",
                                        "lightpink",
                                        "lightsalmon",
                                        "lightseagreen",
                                        "lightskyblue",
                                        "lightslategray",
                                        "lightsteelblue",
                                        "lightyellow",
                                        "lime",
                                        "limegreen",
                                        "linen",
                                        "mediumaquamarine",
                                        "mediumblue",
                                        "mediumorchid",
                                        "mediumpurple",
                                        "mediumseagreen",
                                        "mediumslateblue",
                                        "mediumspringgreen",
                                        "mediumturquoise",
                                        "mediumvioletred",
                                        "midnightblue",
                                        "mintcream",
                                        "mistyrose",
                                        "moccasin",
                                        "navajowhite",
                                        "oldlace",
                                        "olivedrab",
                                        "orangered",
                                        "orchid",
                                        "palegoldenrod",
                                        "palegreen",
                                        "paleturquoise",
                                        "palevioletred",
                                        "papayawhip",
                                        "peachpuff",
                                        "peru",
                                        "plum",
                                        "powderblue",
                                        "rosybrown",
                                        "royalblue",
                                        "saddlebrown",
                                        "salmon",
                                        "sandybrown",
                                        "seagreen",
                                        "seashell",
                                        "sienna",
                                        "skyblue",
                                        "slateblue",
                                        "slategray",
                                        "springgreen",
                                        "steelblue",
                                        "tan",
                                        "teal",
                                        "thistle",
                                        "tomato",
                                        "turquoise",
                                        "wheat",
                                        "whitesmoke",
                                        "yellowgreen"};

// Pairs a system colour name with the palette group and role its value is read from.
struct SystemColorName
{
    const char* name;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The system colour names, read from the application's palette: the palette role nearest to each system colour.
const SystemColorName kSystemColorNames[] = {
    {"activeborder", QPalette::Active, QPalette::Mid},
    {"activecaption", QPalette::Active, QPalette::Highlight},
    {"appworkspace", QPalette::Active, QPalette::Dark},
    {"background", QPalette::Active, QPalette::Dark},
    {"buttonface", QPalette::Active, QPalette::Button},
    {"buttonhighlight", QPalette::Active, QPalette::Light},
    {"buttonshadow", QPalette::Active, QPalette::Dark},
    {"buttontext", QPalette::Active, QPalette::ButtonText},
    {"captiontext", QPalette::Active, QPalette::HighlightedText},
    {"graytext", QPalette::Disabled, QPalette::Text},
    {"highlight", QPalette::Active, QPalette::Highlight},
    {"highlighttext", QPalette::Active, QPalette::HighlightedText},
    {"inactiveborder", QPalette::Inactive, QPalette::Mid},
    {"inactivecaption", QPalette::Inactive, QPalette::Window},
    {"inactivecaptiontext", QPalette::Disabled, QPalette::WindowText},
    {"infobackground", QPalette::Active, QPalette::ToolTipBase},
    {"infotext", QPalette::Active, QPalette::ToolTipText},
    {"menu", QPalette::Active, QPalette::Window},
    {"menutext", QPalette::Active, QPalette::WindowText},
    {"scrollbar", QPalette::Active, QPalette::Mid},
    {"threeddarkshadow", QPalette::Active, QPalette::Shadow},
    {"threedface", QPalette::Active, QPalette::Button},
    {"threedhighlight", QPalette::Active, QPalette::Light},
    {"threedlightshadow", QPalette::Active, QPalette::Midlight},
    {"threedshadow", QPalette::Active, QPalette::Dark},
    {"window", QPalette::Active, QPalette::Base},
    {"windowframe", QPalette::Active, QPalette::Shadow},
    {"windowtext", QPalette::Active, QPalette::Text},
};

// Built-in rules, one per line. Joined with line breaks they form the text SetCssStyles parses at
// construction, and a null text passed to SetCssStyles brings them back. Selectors such as
// "a:link" are kept whole, since a selector only ends at a blank or an opening brace.
const char* const kDefaultCssLines[] = {
    "body {font-size: 10pt; color:black; font-family:Verdana}",
    "p {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}",
    "h1 {font-size: 14pt; color:black; font-family:Verdana; font-weight:bold}",
    "h2 {font-size: 13pt; color:#ff9900; font-family:Verdana; font-weight:bold}",
    "h3 {font-size: 12pt; color:#ff9900; font-family:Arial; font-weight:bold}",
    "h4 {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}",
    "h5 {font-size: 9pt; color:#ff9900; font-family:Verdana; font-weight:bold}",
    "h6 {font-size: 65%; color:#626262; font-family:Verdana; font-weight:normal}",
    "pre {font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb}",
    "code {color:#990000; font-family:Arial}",
    "a:link {text-decoration:none; color:blue}",
    "a:hover {text-decoration:underline; color:blue}",
    "sub {font-size:65%; vertical-align:bottom}",
    "sup {font-size:65%; vertical-align:top}",
    "big {font-size:125%}",
    "small {font-size:75%}",
    ".cpp-comment {color:green; font-style:italic}",
    "td {text-align:left; vertical-align:middle}",
};

// One entity name, with its ampersand and semicolon, and the text that replaces it.
struct Entity
{
    const char16_t* name;
    const char16_t* text;
};

// Loaded by InitEntities through SetEntity, so SetEntity can later add names or replace these
// replacements.
const Entity kEntities[] = {
    {u"&amp;", u"&"},       {u"&apos;", u"'"},       {u"&bull;", u"\u2022"},   {u"&copy;", u"\u00A9"},
    {u"&euro;", u"\u20AC"}, {u"&gt;", u">"},         {u"&iquest;", u"\u00BF"}, {u"&lt;", u"<<"},
    {u"&nbsp;", u" "},      {u"&para;", u"\u00B6"},  {u"&pound;", u"\u00A3"},  {u"&quot;", u"\""},
    {u"&reg;", u"\u00AE"},  {u"&trade;", u"\u2122"},
};

// Returns the index of the first character that can start a name at or after i, or text.size()
// when there is none, which callers take as the end of input.
qsizetype SkipToNameStart(const QString& text, qsizetype i)
{
    while (i < text.size() && !uimarkup::IsNameStart(text[i]))
        ++i;
    return i;
}

// True when every character is a decimal or hexadecimal digit in either case. An empty view is
// true, so ParseColor checks for a length of six first.
bool IsHexDigits(QStringView text)
{
    for (QChar c : text) {
        if (!c.isDigit() && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
            return false;
    }
    return true;
}

// Returns the number paired with the first word equal to value, comparing exactly, or current when
// none matches, so an unknown word leaves the property as it was. Callers decide separately what
// an empty value means.
int Keyword(const QString& value, int current, std::initializer_list<std::pair<const char*, int>> keywords)
{
    for (const auto& [word, number] : keywords) {
        if (value == QLatin1String(word))
            return number;
    }
    return current;
}

// The length of a unit, in pixels at the metrics' resolution, times n; nothing for an unknown unit.
std::optional<long long> UnitLength(QStringView unit, long long n, const CUIMarkupMetrics& metrics)
{
    // Lengths are integer products of n. pt and pc divide after multiplying, so 10pt at 96 dpi
    // gives 960 / 72 = 13. cm and mm go through inches per unit as a double and are truncated. ex
    // and em both use the metrics' Height().
    const long long dpi = metrics.LogPixelsY();
    if (unit == u"px")
        return n;
    if (unit == u"ex" || unit == u"em")
        return n * metrics.Height();
    if (unit == u"in")
        return n * dpi;
    if (unit == u"cm")
        return static_cast<long long>(n * dpi * 0.39370078740157477);
    if (unit == u"mm")
        return static_cast<long long>(n * dpi * 0.03937007874015748);
    if (unit == u"pt")
        return n * dpi / 72;
    if (unit == u"pc")
        return n * dpi / 6;
    return std::nullopt;
}

} // namespace

// Each table starts from its built-in contents. The three steps do not read each other's tables,
// since rules are stored as text and parsed only when applied.
CUIHtmlStyleSheet::CUIHtmlStyleSheet()
{
    InitEntities();
    InitColors();
    SetDefaultCssStyles();
}

// Fixed names go through QColor's parser of the SVG colour keywords. System names are read from
// the application palette once, here, so a later palette change shows only in a newly built sheet;
// with no QGuiApplication a default QPalette is used. Both sets share one table, so SetColorName
// can override either.
void CUIHtmlStyleSheet::InitColors()
{
    for (const char* name : kFixedColorNames)
        m_colors.insert(QLatin1String(name), ColorRefFromQColor(QColor(QLatin1String(name))));
    const QPalette palette = qGuiApp != nullptr ? QGuiApplication::palette() : QPalette();
    for (const SystemColorName& entry : kSystemColorNames)
        m_colors.insert(QLatin1String(entry.name), ColorRefFromQColor(palette.color(entry.group, entry.role)));
}

void CUIHtmlStyleSheet::InitEntities()
{
    for (const Entity& entity : kEntities)
        SetEntity(QString::fromUtf16(entity.name), QString::fromUtf16(entity.text));
}

// Each rule ends with a carriage return and line feed, which SetCssStyles skips while seeking the
// next selector.
QString CUIHtmlStyleSheet::DefaultCssStyles()
{
    QString text;
    for (const char* line : kDefaultCssLines)
        text += QLatin1String(line) + QStringLiteral("\r\n");
    return text;
}

void CUIHtmlStyleSheet::SetDefaultCssStyles()
{
    SetCssStyles(DefaultCssStyles());
}

// A null string restores the built-in rules, while an empty but non-null one clears every rule.
// Parsing takes each selector up to a blank or '{', then the text up to the first '}' after it,
// with no nesting. The loop stops at the first selector without both braces, keeping the rules
// already read. Rules with empty declarations are not stored, and a repeated selector replaces the
// earlier one, so two "td" rules leave only the second.
void CUIHtmlStyleSheet::SetCssStyles(const QString& text)
{
    if (text.isNull()) {
        SetDefaultCssStyles();
        return;
    }
    m_styles.clear();
    m_cssText = text;
    qsizetype i = 0;
    while (true) {
        i = SkipToNameStart(text, i);
        qsizetype end = i;
        while (end < text.size() && !uimarkup::IsBlank(text[end]) && text[end] != u'{')
            ++end;
        const QString selector = text.mid(i, end - i);
        // Reached when only non-name text remains, which ends the sheet.
        if (selector.isEmpty())
            return;
        const qsizetype open = text.indexOf(u'{', end);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open + 1);
        if (open < 0 || close < 0)
            return;
        const QString declarations = text.mid(open + 1, close - open - 1);
        if (!declarations.isEmpty())
            SetTextStyle(selector, declarations);
        i = close + 1;
    }
}

// Selectors are lowercased on storage and on lookup, so "TD" and "td" name the same rule.
void CUIHtmlStyleSheet::SetTextStyle(const QString& selector, const QString& declarations)
{
    m_styles.insert(selector.toLower(), declarations);
}

// Returns nothing when the selector has no rule, which ApplyTextStyle treats as no change.
std::optional<QString> CUIHtmlStyleSheet::GetTextStyle(const QString& selector) const
{
    const auto found = m_styles.constFind(selector.toLower());
    if (found == m_styles.cend())
        return std::nullopt;
    return found.value();
}

// Only the properties named in the rule change; the rest of style keeps what the caller passed in,
// so applying "body" then "h1" layers h1 over body.
void CUIHtmlStyleSheet::ApplyTextStyle(const QString& selector, HTML_STYLE& style,
                                       const CUIMarkupMetrics& metrics) const
{
    if (const std::optional<QString> declarations = GetTextStyle(selector))
        ParseCssDeclarations(*declarations, style, metrics);
}

void CUIHtmlStyleSheet::ParseCssDeclarations(const QString& declarations, HTML_STYLE& style,
                                             const CUIMarkupMetrics& metrics) const
{
    // The whole text is lowercased first, values included, so a font family such as "Verdana" is
    // stored as "verdana" and colour names match the lowercase table.
    const QString text = declarations.toLower();
    qsizetype i = 0;
    while (true) {
        i = SkipToNameStart(text, i);
        if (i >= text.size())
            return;
        qsizetype end = i;
        while (end < text.size() && !uimarkup::IsBlank(text[end]) && text[end] != u':')
            ++end;
        const QString property = text.mid(i, end - i);
        i = end;
        while (i < text.size() && uimarkup::IsBlank(text[i]))
            ++i;
        // A word not followed by a colon is dropped, and the scan resumes after it at the next
        // name start.
        if (i >= text.size() || text[i] != u':')
            continue;
        ++i;
        // Semicolons right after the colon are skipped too, so "color:;red" reads the value "red".
        while (i < text.size() && (uimarkup::IsBlank(text[i]) || text[i] == u';'))
            ++i;
        QString value;
        // A quoted value runs to the closing quote and may hold semicolons. With no closing quote
        // the value is empty and the rest of the text is consumed.
        if (i < text.size() && text[i] == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 1);
            if (close >= 0)
                value = text.mid(i + 1, close - i - 1);
            i = close < 0 ? text.size() : close + 1;
        } else {
            // An unquoted value runs to the next semicolon or the end, so "font-size: 10pt;
            // color:black" gives "10pt" and then "black".
            qsizetype stop = text.indexOf(u';', i);
            if (stop < 0)
                stop = text.size();
            value = text.mid(i, stop - i);
            i = stop;
        }
        ApplyDeclaration(property, value, style, metrics);
    }
}

// Unknown properties are ignored. Lengths are read against the current value, so percentages are
// relative to it: font-size "65%" on a height of 16 yields 65 percent of 16.
void CUIHtmlStyleSheet::ApplyDeclaration(const QString& property, const QString& value, HTML_STYLE& style,
                                         const CUIMarkupMetrics& metrics) const
{
    if (property == u"font-size") {
        // Small numbers are allowed only here, so font-size "2" gives a height of 10 from the size
        // table.
        style.fontHeight = ConvertLength(value, style.fontHeight, true, metrics);
    } else if (property == u"font-family") {
        if (!value.isEmpty())
            style.faceName = value;
    } else if (property == u"font-style") {
        // Any other word leaves italic unchanged.
        if (value.isEmpty() || value == u"normal")
            style.italic = false;
        else if (value == u"italic" || value == u"oblique")
            style.italic = true;
    } else if (property == u"font-weight") {
        style.fontWeight = ParseFontWeight(value);
    } else if (property == u"text-align") {
        // An empty value resets to left. "justify" is not among the words, so it keeps the current
        // alignment.
        style.horzAlign = value.isEmpty() ? HTML_STYLE::AlignLeft
                                          : Keyword(value, style.horzAlign,
                                                    {{"left", HTML_STYLE::AlignLeft},
                                                     {"center", HTML_STYLE::AlignCenter},
                                                     {"right", HTML_STYLE::AlignRight}});
    } else if (property == u"text-transform") {
        style.textTransform = value.isEmpty() ? HTML_STYLE::TransformNone
                                              : Keyword(value, style.textTransform,
                                                        {{"none", HTML_STYLE::TransformNone},
                                                         {"uppercase", HTML_STYLE::TransformUpper},
                                                         {"lowercase", HTML_STYLE::TransformLower},
                                                         {"capitalize", HTML_STYLE::TransformCapitalize}});
    } else if (property == u"color") {
        style.textColor = ParseColor(value, style.textColor);
    } else if (property == u"background-color") {
        if (value.isEmpty() || value == u"transparent") {
            style.bkMode = HTML_STYLE::BkTransparent;
        } else {
            style.bkMode = HTML_STYLE::BkOpaque;
            style.bkColor = ParseColor(value, style.bkColor);
        }
    } else if (property == u"text-decoration") {
        // Words are split on spaces and commas and applied in order. "none" clears all three flags
        // and later words set them again, so "none underline" ends with only underline.
        const QStringList words = value.split(QRegularExpression(QStringLiteral("[ ,]")), Qt::SkipEmptyParts);
        if (words.isEmpty())
            style.underline = style.strikeOut = style.overline = false;
        for (const QString& word : words) {
            if (word == u"none")
                style.underline = style.strikeOut = style.overline = false;
            else if (word == u"underline")
                style.underline = true;
            else if (word == u"line-through")
                style.strikeOut = true;
            else if (word == u"overline")
                style.overline = true;
        }
    } else if (property == u"vertical-align") {
        style.vertAlign = ParseVerticalAlign(value, style.vertAlign);
    } else if (property == u"border-color") {
        // One colour sets both the light and the dark border colours.
        style.borderColorLight = ParseColor(value, style.borderColorLight);
        style.borderColorDark = ParseColor(value, style.borderColorDark);
    } else if (property == u"border-width" || property == u"size") {
        // Width and style are kept in step: a width of 0 turns the border off, and a non-zero
        // width on a border that was off makes it solid.
        style.borderWidth = ParseBorderWidth(value, style.borderWidth, metrics);
        if (style.borderWidth == 0)
            style.borderStyle = HTML_STYLE::BorderNone;
        else if (style.borderStyle == HTML_STYLE::BorderNone)
            style.borderStyle = HTML_STYLE::BorderSolid;
    } else if (property == u"border-style") {
        // Turning on a style with no width gives it width 1, so this branch never leaves a visible
        // style at width 0.
        style.borderStyle = ParseBorderStyle(value, style.borderStyle);
        if (style.borderStyle != HTML_STYLE::BorderNone && style.borderWidth == 0)
            style.borderWidth = 1;
    } else if (property == u"margin") {
        style.cellPadding = ConvertLength(value, style.cellPadding, false, metrics);
    } else if (property == u"padding") {
        style.cellSpacing = ConvertLength(value, style.cellSpacing, false, metrics);
    }
}

// Accepts "#rrggbb" with exactly six hex digits, so "#ff9900" gives RGB(255, 153, 0); any other
// length after "#" returns defaultColor. Text starting with a digit is read as a number and used
// directly as the COLORREF. Anything else is looked up as a colour name, in exact case, falling
// back to defaultColor.
COLORREF CUIHtmlStyleSheet::ParseColor(const QString& text, COLORREF defaultColor) const
{
    if (text.isEmpty())
        return defaultColor;
    if (text.startsWith(u'#')) {
        const QStringView digits = QStringView(text).mid(1);
        if (digits.size() != 6 || !IsHexDigits(digits))
            return defaultColor;
        const auto channel = [&](int at) { return digits.mid(at, 2).toInt(nullptr, 16); };
        return RGB(channel(0), channel(2), channel(4));
    }
    if (text[0].isDigit())
        return static_cast<COLORREF>(uimarkup::ReadNumber(text));
    return m_colors.value(text, defaultColor);
}

// Adds a name or replaces an existing one, including the fixed and system names.
void CUIHtmlStyleSheet::SetColorName(const QString& name, COLORREF color)
{
    m_colors.insert(name, color);
}

// Adds an entity or replaces the text of an existing one.
void CUIHtmlStyleSheet::SetEntity(const QString& name, const QString& text)
{
    m_entities[name] = text;
}

// Each entity is replaced across the whole text in turn, so text produced by one replacement can
// be matched again by an entity handled later.
QString CUIHtmlStyleSheet::ReplaceEntities(QString text) const
{
    for (const auto& [name, replacement] : m_entities)
        text.replace(name, replacement);
    return text;
}

// The clamp keeps every length within plus or minus kMaxLength, whatever the unit conversion
// produced.
int CUIHtmlStyleSheet::ConvertLength(const QString& text, int defaultValue, bool smallNumbers,
                                     const CUIMarkupMetrics& metrics)
{
    return std::clamp(ReadLength(text, defaultValue, smallNumbers, metrics), -kMaxLength, kMaxLength);
}

// A trailing '%' scales defaultValue, so "125%" of 16 gives 20. Otherwise a leading sign is
// dropped, so "-4px" reads as 4. The last two characters choose a unit, so "12pt" at 96 dpi gives
// 16. Text without a known unit is read as a plain number, subject to the small-number table when
// smallNumbers is set.
int CUIHtmlStyleSheet::ReadLength(const QString& text, int defaultValue, bool smallNumbers,
                                  const CUIMarkupMetrics& metrics)
{
    if (text.isEmpty())
        return defaultValue;
    if (text.endsWith(u'%'))
        return uimarkup::MulDiv(defaultValue, uimarkup::LeadingNumber(text.chopped(1)), 100);
    QString number = text;
    if (number.startsWith(u'+') || number.startsWith(u'-'))
        number.remove(0, 1);
    const long long n = uimarkup::LeadingNumber(number);
    if (const std::optional<long long> length = UnitLength(QStringView(number).right(2), n, metrics))
        return uimarkup::ClampToInt(*length);
    const int value = uimarkup::ReadNumber(number);
    if (smallNumbers && value >= 1 && value <= static_cast<int>(kSmallNumberHeights.size()))
        return kSmallNumberHeights[static_cast<size_t>(value - 1)];
    return value;
}

// Known effect words map to fixed codes, with "transparent" as -1. Any other non-empty text is
// read as a length, so a numeric code can be given directly: "3" gives 3. Empty text keeps
// current.
int CUIHtmlStyleSheet::ParseBackgroundEffect(const QString& text, int current, const CUIMarkupMetrics& metrics)
{
    if (text.isEmpty())
        return current;
    static const std::pair<const char*, int> kEffects[] = {
        {"transparent", -1}, {"solid", 0},      {"hgradient", 1},  {"vgradient", 2}, {"hcgradient", 3},
        {"vcgradient", 4},   {"3hgradient", 5}, {"3vgradient", 6}, {"noise", 7},     {"diagshade", 8},
        {"hshade", 9},       {"vshade", 10},    {"hbump", 11},     {"vbump", 12},    {"softbump", 13},
        {"hardbump", 14},    {"metal", 15},
    };
    for (const auto& [word, number] : kEffects) {
        if (text == QLatin1String(word))
            return number;
    }
    return ConvertLength(text, current, false, metrics);
}

// Scales the current width for the size words: with a current width of 4, "thin" gives 75 percent
// of it and "thick" 125 percent, that is 3 and 5. "medium" keeps it, and anything else is read as
// a length.
int CUIHtmlStyleSheet::ParseBorderWidth(const QString& text, int current, const CUIMarkupMetrics& metrics)
{
    if (text == u"thin")
        return uimarkup::MulDiv(current, 75, 100);
    if (text == u"thick")
        return uimarkup::MulDiv(current, 125, 100);
    if (text == u"medium")
        return current;
    return ConvertLength(text, current, false, metrics);
}

// Empty text turns the border off; an unknown word keeps current.
int CUIHtmlStyleSheet::ParseBorderStyle(const QString& text, int current)
{
    if (text.isEmpty())
        return HTML_STYLE::BorderNone;
    return Keyword(text, current,
                   {{"none", HTML_STYLE::BorderNone},
                    {"solid", HTML_STYLE::BorderSolid},
                    {"dotted", HTML_STYLE::BorderDotted},
                    {"dashed", HTML_STYLE::BorderDashed},
                    {"double", HTML_STYLE::BorderDouble}});
}

// Empty text resets to baseline. "vcenter" is accepted as another name for middle, and unknown
// words keep current.
int CUIHtmlStyleSheet::ParseVerticalAlign(const QString& text, int current)
{
    if (text.isEmpty())
        return HTML_STYLE::VAlignBaseline;
    return Keyword(text, current,
                   {{"baseline", HTML_STYLE::VAlignBaseline},
                    {"middle", HTML_STYLE::VAlignMiddle},
                    {"vcenter", HTML_STYLE::VAlignMiddle},
                    {"top", HTML_STYLE::VAlignTop},
                    {"bottom", HTML_STYLE::VAlignBottom}});
}

// Words map to fixed weights: normal 400, bold 700, bolder 900 and lighter 100. Other text is read
// for its leading number, so "600" gives 600. Unlike the other parsers, this one has no current
// value to keep.
int CUIHtmlStyleSheet::ParseFontWeight(const QString& text)
{
    if (text.isEmpty() || text == u"normal")
        return 400;
    if (text == u"bold")
        return 700;
    if (text == u"bolder")
        return 900;
    if (text == u"lighter")
        return 100;
    return uimarkup::LeadingNumber(text);
}
