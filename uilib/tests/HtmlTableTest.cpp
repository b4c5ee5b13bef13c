/*
 * Checks how the HTML drawer measures and draws tables, and how the table scanner finds the ends
 * of tables, rows and cells. The fixture gives the drawer fake metrics, so every size follows from
 * the character and line sizes stated below. After each MeasureMarkup the drawer's layouts hold
 * the column widths, row heights and cells of every table in that markup, outer table first. Draw
 * therefore measures before drawing. The scanner is tested both through static helpers over whole
 * strings and through an instance that searches spans of one string.
 */
#include "FakeMetrics.h"

#include "UIHtmlDrawer.h"
#include "UIHtmlTableScan.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// With the fake metrics a body character is 6 pixels wide and a line 13 high; a cell adds its padding of 2 (and
// its border) on every side, so a cell holding "a" is 10 x 17.
namespace {

class HtmlTable : public testing::Test
{
protected:
    // Fake metrics make sizes exact; the alignment test builds its own drawer with real metrics
    // instead.
    HtmlTable() { drawer.SetMetrics(std::make_unique<CFakeMetrics>()); }

    // Draws into a rectangle of `area` (the measured size when empty) on a white image of at least that size.
    QImage Draw(const QString& text, QSize area, const QSize& imageSize = QSize())
    {
        // DrawMarkup takes no text and draws what the last measure laid out, so measuring must
        // come first.
        const QSize measured = drawer.MeasureMarkup(text);
        if (area.isEmpty())
            area = measured;
        QImage image(imageSize.isEmpty() ? area : imageSize, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        drawer.DrawMarkup(painter, QRect(QPoint(0, 0), area));
        return image;
    }

    // at throws when fewer layouts exist, so a missing table fails the test instead of reading
    // past the vector.
    const HTML_TABLE_LAYOUT& Layout(size_t index = 0) const { return drawer.GetTableLayouts().at(index); }

    CUIHtmlDrawer drawer;
};

struct TableCase
{
    const char16_t* text;
    QSize size;
};

// In the first case the cells are 16 (two characters) and 10 wide, with 1 pixel between the
// columns and 1 more at the edge, giving 28. The single 17-pixel row plus 1 gives 18. "<<table" is
// plain text, so the last case is one line.
const TableCase kTables[] = {
    {u"<table><tr><td>ab</td><td>c</td></tr></table>", {28, 18}},
    {u"<table border=1><tr><td>ab</td><td>c</td></tr></table>", {34, 22}},
    {u"<table border=3><tr><td>a</td></tr></table>", {23, 30}},
    {u"<table border=3 borderstyle=dotted><tr><td>a</td></tr></table>", {15, 22}},
    {u"<table cellspacing=2 cellpadding=0><tr><td>a</td><td>b</td></tr></table>", {20, 18}},
    {u"<table><tr><td width=9>a</td><td>b</td></tr><tr><td colspan=2>wide text</td></tr></table>", {60, 36}},
    {u"<table><tr><td rowspan=2 height=51>x</td><td>a</td></tr><tr><td>b</td></tr></table>", {22, 57}},
    {u"<table><tr><td><table><tr><td>ab</td></tr></table></td></tr></table>", {21, 22}},
    {u"above<table><tr><td>a</td></tr></table>below", {31, 44}},
    {u"<<table><tr><td>a", {49, 14}},
};

} // namespace

TEST_F(HtmlTable, MeasuresTablesToTheirSizes)
{
    for (const TableCase& entry : kTables) {
        const QString text = QString::fromUtf16(entry.text);
        EXPECT_EQ(drawer.MeasureMarkup(text), entry.size) << text.toStdString();
    }
}

TEST_F(HtmlTable, SpansShareWhatTheyLackAmongTheirColumnsAndRows)
{
    // "wide text" is 9 characters, 54 plus padding gives 58, but the columns give only 13 and 10.
    // The 35 missing pixels are shared between them. The place the span covers in the second row
    // is marked with colspan -1.
    drawer.MeasureMarkup(
        QStringLiteral("<table><tr><td width=9>a</td><td>b</td></tr><tr><td colspan=2>wide text</td></tr></table>"));
    EXPECT_EQ(Layout().columnWidths, (std::vector<int>{30, 28})) << "13 and 10, then 17 each and the last 1 more";
    EXPECT_EQ(Layout().columnFixed, (std::vector<int>{1, 0}));
    EXPECT_EQ(Layout().cells[1][1].colspan, -1);

    drawer.MeasureMarkup(
        QStringLiteral("<table><tr><td rowspan=2 height=51>x</td><td>a</td></tr><tr><td>b</td></tr></table>"));
    EXPECT_EQ(Layout().rowHeights, (std::vector<int>{28, 27})) << "17 each, then 10 each and the first 1 more";
    EXPECT_EQ(Layout().cells[1][0].rowspan, -1);
    EXPECT_EQ(Layout().cells[1][1].outerWidth, 10) << "the second row's cell goes to the free column";

    // Each nested table gets its own layout. The outer column is the inner "ab" column of 16 plus
    // its own padding of 4.
    drawer.MeasureMarkup(QStringLiteral("<table><tr><td><table><tr><td>ab</td></tr></table></td></tr></table>"));
    ASSERT_EQ(drawer.GetTableLayouts().size(), 2u);
    EXPECT_EQ(Layout(0).columnWidths, (std::vector<int>{20}));
    EXPECT_EQ(Layout(1).columnWidths, (std::vector<int>{16}));
}

TEST_F(HtmlTable, ScansTableExtentsPastNestedTables)
{
    const QString text =
        QStringLiteral("<table><tr><td><table><tr><td>x</td></tr></table></td><td colspan=3>y</td></tr>"
                       "<tr><td>z</td></tr></table>tail");
    // FindTableEnd answers the index of the matching "</table", not the index past it, and skips
    // the table nested in the first cell.
    const qsizetype end = CUIHtmlTableScan::FindTableEnd(text, 0);
    EXPECT_EQ(text.mid(end), QStringLiteral("</table>tail"));
    // Only the outer table's cells count: one cell plus a colspan of 3 gives 4 columns, over 2
    // rows.
    EXPECT_EQ(CUIHtmlTableScan::CountTableSize(text.left(end)), QSize(4, 2));
    // From the outer "<tr" at 7 the row end is found past the nested table's own "</tr"; from the
    // first "<td" at 11 the cell end lies past it too.
    const qsizetype rowEnd = CUIHtmlTableScan::FindRowEnd(text, 7);
    EXPECT_TRUE(text.mid(rowEnd).startsWith(QStringLiteral("</tr><tr><td>z")));
    const qsizetype cellEnd = CUIHtmlTableScan::FindCellEnd(text, 11);
    EXPECT_TRUE(text.mid(cellEnd).startsWith(QStringLiteral("</td><td colspan=3>")));
}

// The search for a table's end starts 7 characters after its "<table" and goes on 7 after each "<table" and 8 after
// each "</table" it meets, so a tag written straight after another is passed over.
TEST_F(HtmlTable, TableEndsAreWhereTheSearchMeetsThemInsideTheSpanSearched)
{
    struct Case
    {
        const char* text;
        qsizetype end;
    };
    // Traced by the rule above. In the first case the search starts at 7, meets the inner "<table"
    // and goes on at 14, then meets its "</table" and goes on at 22, where the outer table closes.
    // In the second and third cases the tag at 6 begins before 7 and is never seen. "<<table" is
    // text, and a "</table" without its ">" still ends the table.
    const Case cases[] = {
        {"<table><table></table></table>tail", 22},
        {"<table</table></table>", 14},
        {"<table<table></table></table>", 13},
        {"<table></table</table></table>", 7},
        {"<table><<table></table></table>", 15},
        {"<table><tr><td>x</td></tr></table", 26},
        {"<table>x", 6},
        {"<table", 6},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(CUIHtmlTableScan::FindTableEnd(QLatin1String(entry.text), 0), entry.end) << entry.text;

    // The inner table runs from 25 to its "</table" at 51, the outer one to 69.
    using Span = CUIHtmlTableScan::Span;
    // The other positions used below: the second outer cell opens at 21, the inner cell's "</td"
    // is at 41, the outer cell's "</td" at 59 and the outer "</tr" at 64.
    const CUIHtmlTableScan scan(
        QStringLiteral("<table><tr><td>a</td><td><table><tr><td>b</td></tr></table></td></tr></table>"));
    EXPECT_EQ(scan.FindTableEnd(scan.Whole(), 25), 51);
    EXPECT_EQ(scan.FindTableEnd(Span{25, 58}, 25), 51) << "the span ends with the inner table's \"</table\"";
    EXPECT_EQ(scan.FindTableEnd(Span{25, 57}, 25), 49) << "cut off: 8 before the end of the span";
    EXPECT_EQ(scan.FindTableEnd(scan.Whole(), 0), 69);
    // A "</table" at 69 needs the span to reach 76, so a span ending at 75 cannot hold it.
    EXPECT_EQ(scan.FindTableEnd(Span{0, 75}, 0), 67) << "the outer table's end lies outside";
    EXPECT_EQ(scan.FindCellEnd(scan.Whole(), 21), 59) << "past the inner table";
    // With no match inside the span, FindCellEnd and FindTag answer the span's end.
    EXPECT_EQ(scan.FindCellEnd(Span{0, 50}, 21), 50);
    EXPECT_EQ(scan.FindRowEnd(scan.Whole(), 7), 64);
    EXPECT_EQ(scan.FindTag(Span{26, 76}, 26, CUIHtmlTableScan::Table), 76);
    EXPECT_EQ(scan.FindTag(Span{20, 76}, 20, CUIHtmlTableScan::CellClose), 41) << "searches do not skip nested tables";

    EXPECT_EQ(CUIHtmlTableScan::CountTableSize(QStringLiteral("<table><tr><td </td colspan=3>x</td></tr></table>")),
              QSize(1, 1))
        << "a cell's tag ends with the cell, as the cell reads it";

    const CUIHtmlTableScan escaped(QStringLiteral("<<table>"));
    EXPECT_EQ(escaped.FindTag(escaped.Whole(), 0, CUIHtmlTableScan::Table), 8) << "\"<<table\" is text";
    EXPECT_EQ(escaped.FindTag(Span{1, 8}, 0, CUIHtmlTableScan::Table), 1) << "but a span may begin with its \"<table\"";
}

TEST_F(HtmlTable, NestedTablesAreMeasuredLevelByLevel)
{
    // Each of the 60 levels adds its padding of 4 around the 10-pixel innermost cell. The "y"
    // after the tables adds a line of 13 to the height.
    const int depth = 60;
    const QString text = QStringLiteral("<table><tr><td>").repeated(depth) + QStringLiteral("x") +
                         QStringLiteral("</td></tr></table>").repeated(depth) + QStringLiteral("y");
    EXPECT_EQ(drawer.MeasureMarkup(text), QSize(10 + 4 * (depth - 1) + 1, 17 + 4 * (depth - 1) + 13 + 1));
    ASSERT_EQ(drawer.GetTableLayouts().size(), static_cast<size_t>(depth));
    for (int level = 0; level < depth; ++level)
        EXPECT_EQ(Layout(level).columnWidths, (std::vector<int>{10 + 4 * (depth - 1 - level)})) << level;
}

TEST_F(HtmlTable, DrawingWidensFreeColumnsToTheBlockOrAlignsAFixedTable)
{
    const QString twoColumns = QStringLiteral("<table><tr><td bgcolor=red>a</td><td bgcolor=red>b</td></tr></table>");
    // The table measures 21 wide (two 10-pixel cells and the gap) and is drawn into 41. The 20
    // extra pixels go 10 to each free column. Red covers 0 to 19, the gap is at 20 and the second
    // column starts at 21.
    QImage image = Draw(twoColumns, QSize(41, 30));
    EXPECT_EQ(Layout().columnWidths, (std::vector<int>{20, 20})) << "21 wide, 20 more shared and stored back";
    EXPECT_EQ(image.pixel(19, 5), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(20, 5), qRgb(255, 255, 255)) << "cell spacing 0 still leaves 1 pixel between columns";
    EXPECT_EQ(image.pixel(21, 5), qRgb(255, 0, 0));

    // The first column is fixed at 10, so the second takes the rest: 41 minus 10 minus the gap
    // gives 30.
    Draw(QStringLiteral("<table><tr><td width=6>a</td><td>b</td></tr></table>"), QSize(41, 30));
    EXPECT_EQ(Layout().columnWidths, (std::vector<int>{10, 30})) << "the fixed column keeps its width";

    // A table whose only column is fixed keeps its 10 pixels instead of widening to 50;
    // align=center places it in the middle.
    image = Draw(QStringLiteral("<table align=center><tr><td width=6 bgcolor=red>a</td></tr></table>"), QSize(50, 30));
    EXPECT_EQ(Layout().columnWidths, (std::vector<int>{10}));
    EXPECT_EQ(image.pixel(19, 5), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(20, 5), qRgb(255, 0, 0)) << "moved right by (50 - 10) / 2";
    EXPECT_EQ(image.pixel(29, 5), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(30, 5), qRgb(255, 255, 255));
}

TEST_F(HtmlTable, BordersAreRaisedAroundTheTableAndSunkenAroundCells)
{
    // The table is drawn into its measured size on a larger image, so pixels on the first line
    // past its edges can be read.
    const QImage image = Draw(QStringLiteral("<table border=1 bordercolorlight=#ff0000 bordercolordark=#0000ff>"
                                             "<tr><td>a</td></tr></table>"),
                              QSize(), QSize(30, 30));
    // Drawn into its measured size, the table is widened by 1 to (0, 0, 15, 21); its frame lines lie on the edges,
    // the right and bottom ones on the first pixel past them. The cell at (1, 1, 13, 19) is framed the other way.
    EXPECT_EQ(image.pixel(0, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(7, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(15, 10), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(7, 21), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 10), qRgb(0, 0, 255)) << "the cell's left edge is dark";
    EXPECT_EQ(image.pixel(7, 1), qRgb(0, 0, 255)) << "the cell's top edge is dark";
    EXPECT_EQ(image.pixel(14, 10), qRgb(255, 0, 0)) << "the cell's right edge is light";
    EXPECT_EQ(image.pixel(7, 20), qRgb(255, 0, 0)) << "the cell's bottom edge is light";
}

TEST_F(HtmlTable, CellAlignmentOverridesTheStyleSheet)
{
    // Returns the first row holding a dark pixel, which is the top of the drawn "X", or -1 for a
    // blank image.
    const auto inkTop = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128)
                    return y;
            }
        }
        return -1;
    };
    // This drawer uses real font metrics, so only relative positions are checked.
    CUIHtmlDrawer real;
    const auto draw = [&real](const QString& text) {
        const QSize size = real.MeasureMarkup(text);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        real.DrawMarkup(painter, QRect(QPoint(0, 0), size));
        return image;
    };
    const int middle = inkTop(draw(QStringLiteral("<table><tr><td height=60>X</td></tr></table>")));
    const int top = inkTop(draw(QStringLiteral("<table><tr><td height=60 valign=top>X</td></tr></table>")));
    const int bottom = inkTop(draw(QStringLiteral("<table><tr><td height=60 valign=bottom>X</td></tr></table>")));
    // The 60-pixel cell leaves room to tell the three placements apart; with no valign the text
    // sits in the middle.
    EXPECT_LT(top, 8);
    EXPECT_GT(middle, top + 15);
    EXPECT_GT(bottom, middle + 15);
}
