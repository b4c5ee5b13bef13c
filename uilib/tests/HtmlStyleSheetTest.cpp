/*
 * Checks how the HTML style sheet parses colour strings, lengths in each unit, CSS declarations
 * applied to an HTML_STYLE, whole sheet text stored as selector rules, and entities. Length
 * conversion and declarations take a metrics object. Here that is a fake with a 13-pixel font, so
 * em and ex sizes are fixed and every expected pixel count can be worked out by hand. The
 * table-driven checks stream the input text after a failure, so the failing case is named.
 */
#include "FakeMetrics.h"

#include "UIHtmlStyleSheet.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
// Default passed to ParseColor; a case that expects it means the text was rejected.
constexpr COLORREF kKeep = RGB(1, 2, 3);

// Metrics with a 13-pixel font selected, so "em" and "ex" are 13 pixels.
CFakeMetrics Metrics13()
{
    CFakeMetrics metrics;
    metrics.SelectFont(UIMarkupFont{13, 400, false, false, false, QString()});
    return metrics;
}

} // namespace

TEST(HtmlStyleSheet, ParsesColoursAsHexNamesOrColorRefNumbers)
{
    const CUIHtmlStyleSheet sheet;
    struct Case
    {
        const char* text;
        COLORREF color;
    };
    // A number is read as a COLORREF, whose low byte is red: 0xff and 255 give red, while 0xff0000
    // gives blue. Names match case-sensitively, so "Red" fails. Only the six-digit hex form is
    // taken, so "#f00", a lone "#" or non-hex digits keep the default.
    const Case cases[] = {
        {"#FF0000", kRed},
        {"#00ff80", RGB(0, 255, 128)},
        {"red", kRed},
        {"0xff", kRed},
        {"255", kRed},
        {"0xff0000", RGB(0, 0, 255)},
        {"Red", kKeep},
        {"#f00", kKeep},
        {"#", kKeep},
        {"#GG0000", kKeep},
        {"", kKeep},
        {"nosuchcolour", kKeep},
        {"orange", RGB(0xff, 0xa5, 0x00)},
        {"lightgrey", RGB(0xd3, 0xd3, 0xd3)},
        {"crimson", RGB(0xdc, 0x14, 0x3c)},
        {"cyan", RGB(0x00, 0xff, 0xff)},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(sheet.ParseColor(QLatin1String(entry.text), kKeep), entry.color) << entry.text;
    // System colour names resolve through the application palette, so the expected value is read
    // from it.
    EXPECT_EQ(sheet.ParseColor(QStringLiteral("infobackground"), kKeep),
              ColorRefFromQColor(QGuiApplication::palette().color(QPalette::Active, QPalette::ToolTipBase)));
    EXPECT_NE(sheet.ParseColor(QStringLiteral("windowtext"), kKeep), kKeep);
}

TEST(HtmlStyleSheet, ConvertsLengthsInEveryUnit)
{
    const CFakeMetrics metrics = Metrics13();
    struct Case
    {
        const char* text;
        int defaultValue;
        bool smallNumbers;
        int pixels;
    };
    // Worked values, with 96 pixels to the inch and truncation: 65% of 13 is 8.45, giving 8; 10pt
    // is 13.3, giving 13; 1pc is 12pt, giving 16; 1cm is 37.8, giving 37. A sign is dropped, "0x"
    // reads hex and a leading 0 reads octal. With smallNumbers, 1, 3 and 7 come from a size table
    // while 8 and 9 stay as they are. Empty text gives the default, but unreadable text gives 0.
    const Case cases[] = {
        {"", 7, false, 7},      {"50%", 20, false, 10}, {"65%", 13, false, 8}, {"125%", 8, false, 10},
        {"10px", 0, false, 10}, {"2em", 0, false, 26},  {"2ex", 0, false, 26}, {"1in", 0, false, 96},
        {"10pt", 0, false, 13}, {"1pt", 0, false, 1},   {"1pc", 0, false, 16}, {"1cm", 0, false, 37},
        {"10mm", 0, false, 37}, {"-5px", 0, false, 5},  {"+5px", 0, false, 5}, {"0x10", 0, false, 16},
        {"010", 0, false, 8},   {"3", 0, true, 12},     {"3", 0, false, 3},    {"1", 0, true, 8},
        {"7", 0, true, 36},     {"8", 0, true, 8},      {"9", 0, true, 9},     {"abc", 5, false, 0},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(CUIHtmlStyleSheet::ConvertLength(QLatin1String(entry.text), entry.defaultValue, entry.smallNumbers,
                                                   metrics),
                  entry.pixels)
            << entry.text;
    }
}

TEST(HtmlStyleSheet, DeclarationsSetTheStyle)
{
    const CUIHtmlStyleSheet sheet;
    const CFakeMetrics metrics = Metrics13();
    HTML_STYLE style;
    // Names and values are lower-cased before use, so "COLOR: RED" matches and the face name is
    // stored in lower case. "bolder" gives weight 900, and "oblique" sets italic.
    sheet.ParseCssDeclarations(QStringLiteral("COLOR: RED; Font-Family: \"Courier New\"; font-weight: bolder; "
                                              "font-style: oblique; text-decoration: underline, overline"),
                               style, metrics);
    EXPECT_EQ(style.textColor, kRed) << "declarations are lower-cased, values too";
    EXPECT_EQ(style.faceName, QStringLiteral("courier new"));
    EXPECT_EQ(style.fontWeight, 900);
    EXPECT_TRUE(style.italic);
    EXPECT_TRUE(style.underline);
    EXPECT_TRUE(style.overline);
    EXPECT_FALSE(style.strikeOut);

    // "none" clears both decorations set above. A border style with no width gets width 1, and a
    // background colour switches the background mode to opaque.
    sheet.ParseCssDeclarations(QStringLiteral("text-decoration: none; border-style: dashed; background-color: #102030;"
                                              " margin: 5px; padding: 3px; text-align: center; vertical-align: top"),
                               style, metrics);
    EXPECT_FALSE(style.underline);
    EXPECT_FALSE(style.overline);
    EXPECT_EQ(style.borderStyle, HTML_STYLE::BorderDashed);
    EXPECT_EQ(style.borderWidth, 1) << "a style without a width gets width 1";
    EXPECT_EQ(style.bkMode, HTML_STYLE::BkOpaque);
    EXPECT_EQ(style.bkColor, RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(style.cellPadding, 5) << "\"margin\" is the cell padding";
    EXPECT_EQ(style.cellSpacing, 3) << "\"padding\" is the cell spacing";
    EXPECT_EQ(style.horzAlign, HTML_STYLE::AlignCenter);
    EXPECT_EQ(style.vertAlign, HTML_STYLE::VAlignTop);

    // A call only overwrites what it names, so fields from the earlier calls carry over. "thick"
    // is 125% of the current width 1, truncated back to 1.
    sheet.ParseCssDeclarations(QStringLiteral("border-width: thick; text-align: justify; font-weight: 600"), style,
                               metrics);
    EXPECT_EQ(style.borderWidth, 1) << "125% of 1";
    EXPECT_EQ(style.horzAlign, HTML_STYLE::AlignCenter) << "an unknown keyword keeps the value";
    EXPECT_EQ(style.fontWeight, 600);
    // "size: 0" clears both the border width and the border style.
    sheet.ParseCssDeclarations(QStringLiteral("size: 0; background-color: transparent"), style, metrics);
    EXPECT_EQ(style.borderWidth, 0);
    EXPECT_EQ(style.borderStyle, HTML_STYLE::BorderNone);
    EXPECT_EQ(style.bkMode, HTML_STYLE::BkTransparent);
}

TEST(HtmlStyleSheet, SheetTextStoresSingleWordSelectors)
{
    CUIHtmlStyleSheet sheet;
    // A fresh sheet already holds the default styles, among them a rule for "a:hover".
    EXPECT_TRUE(sheet.GetTextStyle(QStringLiteral("a:hover")).has_value());
    EXPECT_EQ(sheet.GetCssStyles(), CUIHtmlStyleSheet::DefaultCssStyles());

    // Each rule is stored under the single word before its brace, lower-cased. "h1, h2" keeps only
    // "h1," and loses "h2", "TD" becomes "td", and a rule with an empty body is not stored.
    const QString text = QStringLiteral("h1, h2 {color:red}\r\nTD {color:blue} empty {} .x {font-size: 3}");
    sheet.SetCssStyles(text);
    EXPECT_EQ(sheet.GetCssStyles(), text);
    EXPECT_EQ(sheet.GetTextStyle(QStringLiteral("h1,")), QStringLiteral("color:red"));
    EXPECT_FALSE(sheet.GetTextStyle(QStringLiteral("h2")).has_value());
    EXPECT_FALSE(sheet.GetTextStyle(QStringLiteral("h1")).has_value());
    EXPECT_EQ(sheet.GetTextStyle(QStringLiteral("td")), QStringLiteral("color:blue"));
    EXPECT_FALSE(sheet.GetTextStyle(QStringLiteral("empty")).has_value());
    EXPECT_FALSE(sheet.GetTextStyle(QStringLiteral("a:hover")).has_value()) << "a new sheet replaces the old one";

    HTML_STYLE style;
    // Lookup lower-cases as well, so ".X" finds ".x". font-size reads its number through the
    // small-number table, so 3 becomes 12.
    sheet.ApplyTextStyle(QStringLiteral(".X"), style, Metrics13());
    EXPECT_EQ(style.fontHeight, 12) << "font-size uses the small-number table";
    // An unknown selector leaves the style as it was.
    sheet.ApplyTextStyle(QStringLiteral("nothing"), style, Metrics13());
    EXPECT_EQ(style.fontHeight, 12);

    // Empty text restores the default sheet rather than leaving no rules.
    sheet.SetCssStyles(QString());
    EXPECT_EQ(sheet.GetCssStyles(), CUIHtmlStyleSheet::DefaultCssStyles());
}

TEST(HtmlStyleSheet, EntitiesAreReplacedOneAfterTheOtherInNameOrder)
{
    CUIHtmlStyleSheet sheet;
    // Entities are replaced one name at a time in alphabetical order, each in one pass.
    // "&amp;amp;" becomes "&amp;" and is not read again, since amp is already done. "&amp;lt;"
    // becomes "&lt;" before lt comes up, and "&lt;" yields "<<".
    EXPECT_EQ(sheet.ReplaceEntities(QStringLiteral("&amp;amp;")), QStringLiteral("&amp;"));
    EXPECT_EQ(sheet.ReplaceEntities(QStringLiteral("&amp;lt;")), QStringLiteral("<<"));
    EXPECT_EQ(sheet.ReplaceEntities(QStringLiteral("&lt;b&gt;&nbsp;&quot;&apos;")), QStringLiteral("<<b> \"'"));
    EXPECT_EQ(sheet.ReplaceEntities(QStringLiteral("&euro;&pound;&copy;&reg;&trade;&bull;&para;&iquest;")),
              QString::fromUtf16(u"\u20AC\u00A3\u00A9\u00AE\u2122\u2022\u00B6\u00BF"));
    // Added entities join the table. Matching is case-sensitive, so "&AMP;" stays as it is.
    sheet.SetEntity(QStringLiteral("&smile;"), QStringLiteral(":)"));
    EXPECT_EQ(sheet.ReplaceEntities(QStringLiteral("&smile;&AMP;")), QStringLiteral(":)&AMP;"));
}
