/*
 * Checks CUIHtmlDrawer's layout through CFakeMetrics, whose fixed-pitch fonts let each expected
 * size be worked out by hand, and then its drawing with real fonts. The HtmlLayout fixture logs
 * every measured text with its font, and FontOf reads back the newest entry for a word to check
 * weight, italics, height and face after tags, style sheets and transforms. The size table covers
 * breaks, tabs, entities, stray "<", font sizes, rules and wrapping. Further tests check GetLines
 * records, the cost of wrapping long texts, style stack rules and escaping. HtmlDrawing measures
 * ink in real renderings for alignment and justification, and compares sizes with CUIFontMetrics.
 */
#include "FakeMetrics.h"

#include "UIFontMetrics.h"
#include "UIHtmlDrawer.h"
#include "UIToolTip.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The body font of the default style sheet is 10pt, 13 pixels at 96 dpi: with the fake metrics a character is 6
// pixels wide (7 in bold), a line 13 high with ascent 9 and descent 4.
class HtmlLayout : public testing::Test
{
protected:
    HtmlLayout() { drawer.SetMetrics(std::make_unique<CFakeMetrics>(log)); }

    // The font the last measuring of `text` used.
    UIMarkupFont FontOf(const QString& text) const
    {
        for (auto it = log->rbegin(); it != log->rend(); ++it) {
            if (it->first == text)
                return it->second;
        }
        // A word never measured fails the test and yields a default font.
        ADD_FAILURE() << "never measured: " << text.toStdString();
        return {};
    }

    std::shared_ptr<CFakeMetrics::Log> log = std::make_shared<CFakeMetrics::Log>();
    CUIHtmlDrawer drawer;
};

struct SizeCase
{
    const char16_t* text;
    int maxWidth;
    QSize size;
};

// A size is the widest line plus one by the summed line heights plus one: "Hello" is 5 · 6 + 1 =
// 31 by 13 + 1 = 14. Bold adds a pixel per character ("Hi" 2 · 7 + 1 = 15), while "<B>" measures
// as plain. A tab puts "b" at x 32 and <t=2> at x 64: 32 + 6 + 1 = 39, 64 + 6 + 1 = 71. <br=3>
// makes four lines, 4 · 13 + 1 = 53. Font size 3 is 12 pixels and size 9 is 9 pixels.
const SizeCase kSizes[] = {
    {u"", 0, {0, 0}},
    {u"Hello", 0, {31, 14}},
    {u"a\nb", 0, {7, 27}},
    {u"a</br>b", 0, {7, 27}},
    {u"<b>Hi</b>", 0, {15, 14}},
    {u"<B>Hi</B>", 0, {13, 14}},
    {u"a<br=3>b", 0, {7, 53}},
    {u"a\tb", 0, {39, 14}},
    {u"a<t=2>b", 0, {71, 14}},
    {u"<h1>X</h1>", 0, {11, 19}},
    {u"<small>xx</small>", 0, {11, 11}},
    {u"&lt;b&gt;", 0, {19, 14}},
    {u"a<<b", 0, {19, 14}},
    {u"a<b", 0, {7, 14}}, // the unclosed "<" runs into the block's own closing tag
    {u"a<>b", 0, {19, 14}},
    {u"&amp;amp;", 0, {31, 14}},
    {u"<font size=3>x</font>", 0, {7, 13}},
    {u"<font size=24px>x</font>", 0, {13, 25}},
    {u"<font size=9>x</font>", 0, {5, 10}},
    {u"a<font size=24px>B</font>", 0, {19, 25}},
    {u"<hr>", 0, {3, 10}},
    {u"Hello<br><hr size=4>", 0, {32, 26}},
    {u"<b></b>", 0, {1, 1}},
    {u"aaa bbb ccc", 0, {67, 14}},
    {u"aaa bbb ccc", 40, {19, 40}},
    {u"abcdefghij", 40, {37, 27}},
    {u"abc-defghi", 40, {37, 27}},
    {u"<justify>aaa bbb ccc</justify>", 45, {43, 27}},
};

} // namespace

TEST_F(HtmlLayout, MeasuresTextsToTheirSizes)
{
    for (const SizeCase& entry : kSizes) {
        const QString text = QString::fromUtf16(entry.text);
        // Max width 0 leaves lines unwrapped, as "aaa bbb ccc" at 67 shows. At 40 each word takes
        // a line, 19 × 40, and "abcdefghij" breaks after six characters, 37 × 27.
        drawer.SetMaxWidth(entry.maxWidth);
        EXPECT_EQ(drawer.MeasureMarkup(text), entry.size) << text.toStdString() << " at max width " << entry.maxWidth;
    }
}

TEST_F(HtmlLayout, WrappedLinesKeepTheirBreakCharacterAndCountTheirBlanks)
{
    // At 40, "abc-" (24) ends the first line and is marked wrapped. "defghi" (36) ends the text,
    // so its wrapped is 0.
    drawer.SetMaxWidth(40);
    drawer.MeasureMarkup(QStringLiteral("abc-defghi"));
    ASSERT_GE(drawer.GetLines().size(), 2u);
    EXPECT_EQ(drawer.GetLines()[0].width, 24) << "the hyphen stays at the end of the first line";
    EXPECT_EQ(drawer.GetLines()[0].wrapped, 1);
    EXPECT_EQ(drawer.GetLines()[1].width, 36);
    EXPECT_EQ(drawer.GetLines()[1].wrapped, 0);

    // At 45, "aaa bbb" is 42 wide. Its one blank is counted in spaces for justification to widen,
    // and it carries AlignJustify and wrapped 1.
    drawer.SetMaxWidth(45);
    drawer.MeasureMarkup(QStringLiteral("<justify>aaa bbb ccc</justify>"));
    ASSERT_GE(drawer.GetLines().size(), 2u);
    EXPECT_EQ(drawer.GetLines()[0].width, 42);
    EXPECT_EQ(drawer.GetLines()[0].spaces, 1);
    EXPECT_EQ(drawer.GetLines()[0].align, HTML_STYLE::AlignJustify);
    EXPECT_EQ(drawer.GetLines()[0].wrapped, 1);
}

// Wrapping once measured the whole rest of a text for every line, so a long text took time growing with its square.
TEST_F(HtmlLayout, WrappingMeasuresEachLineAFewTimesHoweverLongTheText)
{
    // Ten characters fit a line; a break character stays on its line; the line after the last is empty.
    struct Case
    {
        QString text;
        size_t lines;
        int firstLineWidth;
    };
    // At 60 pixels, 20000 x's make 2000 full lines plus the empty last. In each "abc defgh " chunk
    // the visible "abc defgh" is 54 wide. The punctuation run keeps 11 characters, 66 pixels, per
    // line for its 1000 repeats, then the 9000 y's fill 900 lines: 1000 + 900 + 1 = 1901.
    const Case cases[] = {
        {QString(20000, u'x'), 2001, 60},
        {QStringLiteral("abc defgh ").repeated(2000), 2001, 54},
        {QStringLiteral("ab-cd, e.f;").repeated(1000) + QString(9000, u'y'), 1901, 66},
    };
    // Counts the characters handed to TextWidth since the last call, then clears the log so
    // measuring and drawing are counted apart.
    const auto measuredCharacters = [this] {
        qsizetype count = 0;
        for (const auto& [text, font] : *log)
            count += text.size();
        log->clear();
        return count;
    };
    drawer.SetMaxWidth(60);
    for (const Case& entry : cases) {
        log->clear();
        const QSize size = drawer.MeasureMarkup(entry.text);
        // Eight times the text length allows a few measurings per character however long the text
        // is.
        EXPECT_LE(measuredCharacters(), 8 * entry.text.size()) << entry.text.left(20).toStdString();
        ASSERT_EQ(drawer.GetLines().size(), entry.lines) << entry.text.left(20).toStdString();
        EXPECT_EQ(drawer.GetLines()[0].width, entry.firstLineWidth);
        EXPECT_EQ(drawer.GetLines()[entry.lines / 2].width, entry.firstLineWidth);

        // The image is capped at 100 × 100, while DrawMarkup still gets the full measured
        // rectangle and lays out every line.
        QImage image(size.boundedTo(QSize(100, 100)), QImage::Format_ARGB32);
        QPainter painter(&image);
        drawer.DrawMarkup(painter, QRect(QPoint(0, 0), size));
        EXPECT_LE(measuredCharacters(), 8 * entry.text.size()) << "drawing " << entry.text.left(20).toStdString();
    }
}

TEST_F(HtmlLayout, ClosingTagsRestoreOnlyTheStyleOnTopOfTheStack)
{
    // Each opening tag pushes the style in force, and a closing tag pops it only when it matches
    // the top.
    drawer.MeasureMarkup(QStringLiteral("<b>x<i>y</b>z</i>w"));
    EXPECT_EQ(FontOf(QStringLiteral("x")).weight, 800);
    EXPECT_TRUE(FontOf(QStringLiteral("y")).italic);
    const UIMarkupFont z = FontOf(QStringLiteral("z"));
    EXPECT_EQ(z.weight, 800) << "</b> does not match the top (italic) and is ignored";
    EXPECT_TRUE(z.italic);
    const UIMarkupFont w = FontOf(QStringLiteral("w"));
    EXPECT_EQ(w.weight, 800) << "</i> restores the style from before <i>, which was bold";
    EXPECT_FALSE(w.italic);

    drawer.MeasureMarkup(QStringLiteral("<b><b>x</b></b>y"));
    EXPECT_EQ(FontOf(QStringLiteral("x")).weight, 900);
    EXPECT_EQ(FontOf(QStringLiteral("y")).weight, 400);

    // Two plain characters, 2 · 6 + 1 = 13 by 14: italics never change the fake width, which
    // depends only on height and weight.
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<em>x</i>y")), QSize(13, 14));
    EXPECT_FALSE(FontOf(QStringLiteral("y")).italic) << "</i> closes <em>";
}

TEST_F(HtmlLayout, FontTagsAndStyleSheetTagsSetTheFont)
{
    // 10pt is 13 pixels at 96 dpi. "bi-u" turns on italics and leaves underline off, and with
    // weight=bolder the weight ends at 900.
    drawer.MeasureMarkup(QStringLiteral("<font face=Tahoma size=10pt style=bi-u weight=bolder>x</font>"));
    const UIMarkupFont x = FontOf(QStringLiteral("x"));
    EXPECT_EQ(x.face, QStringLiteral("Tahoma"));
    EXPECT_EQ(x.height, 13);
    EXPECT_EQ(x.weight, 900);
    EXPECT_TRUE(x.italic);
    EXPECT_FALSE(x.underline);

    // "-xb+u" leaves weight 400 and turns underline on. <u> and <s> nest, so "y" is both
    // underlined and struck out.
    drawer.MeasureMarkup(QStringLiteral("<font style=-xb+u>x</font><u><s>y</s></u>"));
    EXPECT_EQ(FontOf(QStringLiteral("x")).weight, 400);
    EXPECT_TRUE(FontOf(QStringLiteral("x")).underline);
    EXPECT_TRUE(FontOf(QStringLiteral("y")).underline);
    EXPECT_TRUE(FontOf(QStringLiteral("y")).strikeOut);

    drawer.MeasureMarkup(QStringLiteral("<h6>a<big>b</big></h6>"));
    EXPECT_EQ(FontOf(QStringLiteral("a")).height, 8) << "65% of the 13 pixels in force";
    EXPECT_EQ(FontOf(QStringLiteral("b")).height, 10) << "125% of 8";

    // The family comes back lowercased, "Arial" → "arial".
    drawer.SetCssStyles(QStringLiteral(".big {font-size: 20px; font-family: Arial}"));
    drawer.MeasureMarkup(QStringLiteral("<span class=big>x</span>y"));
    EXPECT_EQ(FontOf(QStringLiteral("x")).height, 20);
    EXPECT_EQ(FontOf(QStringLiteral("x")).face, QStringLiteral("arial"));
    EXPECT_EQ(FontOf(QStringLiteral("y")).height, 16) << "without a body entry the reset style's 16 pixels";
}

TEST_F(HtmlLayout, TextTransformsAndEscapeSequences)
{
    // The log holds the transformed words, "ABC" and "Hello World", so FontOf finds them only
    // under those spellings.
    drawer.SetCssStyles(QStringLiteral(".up {text-transform: uppercase} .cap {text-transform: capitalize}"));
    drawer.MeasureMarkup(QStringLiteral("<span class=up>abc</span> <span class=cap>hELLO wORLD</span>"));
    EXPECT_EQ(FontOf(QStringLiteral("ABC")).height, 16);
    EXPECT_EQ(FontOf(QStringLiteral("Hello World")).height, 16);

    drawer.EnableEscapeSequences(false);
    drawer.SetCssStyles(QString());
    // With escape sequences off, "\r\n" and "\t" take no width and break no line: the five
    // characters measure like "abc", 3 · 6 + 1 = 19. Clearing the style sheet brings back the
    // 13-pixel body, 13 + 1 = 14.
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("a\r\nb\tc")), QSize(19, 14));
}

TEST_F(HtmlLayout, EscapedTextIsMeasuredCharacterForCharacterAsPlainText)
{
    for (const QString& text :
         {QStringLiteral("<b>x</b>"), QStringLiteral("<ximage handle=1>"), QStringLiteral("a & b;c"),
          QStringLiteral("\"q\" > <<"), QStringLiteral("&#10;&nbsp")}) {
        // EscapeText output must measure exactly like as many "a"s as the input has characters,
        // and the log must hold only weight 400, so no tag, entity or handle in the input takes
        // effect.
        const QSize escaped = drawer.MeasureMarkup(CUIToolTip::EscapeText(text));
        EXPECT_EQ(escaped, drawer.MeasureMarkup(QString(text.size(), u'a'))) << text.toStdString();
        for (const auto& [measured, font] : *log)
            EXPECT_EQ(font.weight, 400) << text.toStdString();
    }
    // Entities are decoded one name after the other, so a peer's "&lt;" reads back as "<", still text.
    EXPECT_EQ(drawer.MeasureMarkup(CUIToolTip::EscapeText(QStringLiteral("&lt;b&gt;x"))),
              drawer.MeasureMarkup(QStringLiteral("aaaa")));
}

TEST_F(HtmlLayout, EmptyLayoutIsNotDrawn)
{
    // A tag with no text gives 1 × 1 and no line with width, and drawing paints nothing on the
    // white image.
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<font color=red></font>")), QSize(1, 1));
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawer.DrawMarkup(painter, image.rect());
    painter.end();
    EXPECT_TRUE(drawer.GetLines().empty() || drawer.GetLines()[0].width == 0);
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
}

namespace {

// The span of columns holding dark ink in the rows of [top, bottom).
std::pair<int, int> InkColumns(const QImage& image, int top, int bottom)
{
    // With no dark pixel the result is (width, -1).
    int first = image.width();
    int last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

// Measures the text and draws it into a rectangle of the measured size on a white image.
QImage Draw(CUIHtmlDrawer& drawer, const QString& text)
{
    const QSize size = drawer.MeasureMarkup(text);
    // The 20-pixel margin lets ink drawn beyond the measured rectangle be seen.
    QImage image(size.width() + 20, size.height() + 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawer.DrawMarkup(painter, QRect(QPoint(0, 0), size));
    return image;
}

// The top of the first line that did not end by wrapping.
int TopOfLastWrappedLineRun(const std::vector<HTML_LINE>& lines)
{
    // Adds line heights until a line with wrapped 0. With no such line it returns the total
    // height.
    int top = 0;
    for (const HTML_LINE& line : lines) {
        if (line.wrapped == 0)
            return top;
        top += line.height;
    }
    return top;
}

} // namespace

TEST(HtmlDrawing, AlignmentAndJustificationPlaceTheTextInTheBlock)
{
    CUIHtmlDrawer drawer;
    // A rule 200 wide on its own line makes the block 200 wide, giving the alignments room to move
    // "ab".
    const QString rule = QStringLiteral("<br><hr width=200 size=0>");
    const QImage left = Draw(drawer, QStringLiteral("ab") + rule);
    const QImage right = Draw(drawer, QStringLiteral("<right>ab</right>") + rule);
    const QImage centre = Draw(drawer, QStringLiteral("<center>ab</center>") + rule);
    const auto [leftFirst, leftLast] = InkColumns(left, 0, 16);
    const auto [rightFirst, rightLast] = InkColumns(right, 0, 16);
    const auto [centreFirst, centreLast] = InkColumns(centre, 0, 16);
    // Left text starts at the edge, right text ends near 200, and centred text has its middle
    // within 4 of 100. Alignment moves the word without changing its ink width.
    ASSERT_LT(leftFirst, 5);
    EXPECT_GT(rightLast, 192);
    EXPECT_LE(rightLast, 201);
    EXPECT_NEAR((centreFirst + centreLast) / 2, 100, 4);
    EXPECT_EQ(rightLast - rightFirst, leftLast - leftFirst);

    // At 150 pixels the first ragged line ends by 140, leaving room to spread, and the justified
    // wrapped line must reach 146. The paragraph's last line, found by TopOfLastWrappedLineRun,
    // keeps its ragged end.
    drawer.SetMaxWidth(150);
    const QString words = QStringLiteral("aaaaaaaa bbbbbbbb cccccccc dddddddd eeeeeeee");
    const QString wide = QStringLiteral("<br><hr width=150 size=0>");
    const QImage ragged = Draw(drawer, words + wide);
    const int lineHeight = drawer.GetLines()[0].height;
    const int raggedWidth = drawer.GetLines()[0].width;
    ASSERT_LE(raggedWidth, 140) << "the first line must leave room to spread";
    const QImage justified = Draw(drawer, QStringLiteral("<justify>") + words + QStringLiteral("</justify>") + wide);
    ASSERT_EQ(drawer.GetLines()[0].wrapped, 1);
    EXPECT_LE(InkColumns(ragged, 0, lineHeight).second, raggedWidth + 1);
    EXPECT_GE(InkColumns(justified, 0, lineHeight).second, 146) << "the wrapped line reaches the right edge";
    const int lastTop = TopOfLastWrappedLineRun(drawer.GetLines());
    EXPECT_LT(InkColumns(justified, lastTop, lastTop + lineHeight).second, 140) << "the last line is not spread";
}
TEST(HtmlDrawing, RealFontsAtNinetySixDpiMeasureAsTheirMetrics)
{
    // Each measured size must equal the reference's text width plus one by its height plus one.
    // The fonts checked are 13-pixel Verdana at weight 400, <b> at 800, and <h1> at 18 pixels and
    // weight 700.
    CUIFontMetrics reference;
    const auto expected = [&reference](const UIMarkupFont& font, const QString& text) {
        reference.SelectFont(font);
        return QSize(reference.TextWidth(text) + 1, reference.Height() + 1);
    };
    const UIMarkupFont body{13, 400, false, false, false, QStringLiteral("verdana")};
    UIMarkupFont bold = body;
    bold.weight = 800;
    UIMarkupFont heading = body;
    heading.height = 18;
    heading.weight = 700;

    CUIHtmlDrawer drawer;
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("Hello, world")), expected(body, QStringLiteral("Hello, world")));
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<b>Hello</b>")), expected(bold, QStringLiteral("Hello")));
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<h1>Title</h1>")), expected(heading, QStringLiteral("Title")));

    // A positive height selects a font whose reported height is within one pixel of it.
    for (int height : {13, 16, 18, 24}) {
        reference.SelectFont(UIMarkupFont{height, 400, false, false, false, QStringLiteral("Verdana")});
        EXPECT_NEAR(reference.Height(), height, 1) << "a positive height is the font's cell height";
    }
}
