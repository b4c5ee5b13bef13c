// The tables of the markup: finding their rows and cells, measuring column widths and row heights, and placing and
// painting tables, rows and cells.
#include "UIHtmlDrawer.h"

#include "UIHtmlTableScan.h"
#include "UIHtmlTag.h"
#include "UIMarkupNumbers.h"
#include "UIResourceImages.h"
#include "sys/Module.h"

#include <QPainter>

#include <algorithm>

namespace {

// Each name is set on m_style before SaveOrRestoreStyle and is used as the style-sheet key for
// that level.
const QString kTableStyle = QStringLiteral("table");
const QString kRowStyle = QStringLiteral("tr");
const QString kCellStyle = QStringLiteral("td");

// A grid of default cells with all sizes zero: size.width() columns by size.height() rows. It is
// built once, in the measuring pass, from the scanner's counts. The drawing pass reuses it by
// table number.
HTML_TABLE_LAYOUT EmptyLayout(const QSize& size)
{
    const auto columns = static_cast<size_t>(size.width());
    const auto rows = static_cast<size_t>(size.height());
    HTML_TABLE_LAYOUT layout;
    layout.cells.assign(rows, std::vector<HTML_CELL>(columns));
    layout.columnWidths.assign(columns, 0);
    layout.columnFixed.assign(columns, 0);
    layout.rowHeights.assign(rows, 0);
    return layout;
}

// The grid positions of the cells that span `span(cell)` > 0, by increasing span, then row by row and column by
// column.
template <typename Span> std::vector<QPoint> CellsBySpan(const HTML_TABLE_LAYOUT& layout, Span span)
{
    std::vector<QPoint> cells;
    for (size_t row = 0; row < layout.cells.size(); ++row) {
        for (size_t column = 0; column < layout.cells[row].size(); ++column) {
            if (span(layout.cells[row][column]) > 0)
                cells.emplace_back(static_cast<int>(column), static_cast<int>(row));
        }
    }
    // A stable sort keeps the row-then-column order among equal spans. Narrow spans are processed
    // first, so a wide cell adds only what its single columns still lack.
    std::stable_sort(cells.begin(), cells.end(), [&](const QPoint& a, const QPoint& b) {
        return span(layout.cells[static_cast<size_t>(a.y())][static_cast<size_t>(a.x())]) <
               span(layout.cells[static_cast<size_t>(b.y())][static_cast<size_t>(b.x())]);
    });
    return cells;
}

// Each cell widens the columns it spans, when they are narrower together than it is, by an equal share; the last
// column takes the remainder. A cell with a "width" fixes its columns.
void MeasureColumnWidths(HTML_TABLE_LAYOUT& layout)
{
    const auto colspan = [](const HTML_CELL& cell) { return cell.colspan; };
    const int columns = static_cast<int>(layout.columnWidths.size());
    for (const QPoint& position : CellsBySpan(layout, colspan)) {
        const HTML_CELL& cell = layout.cells[static_cast<size_t>(position.y())][static_cast<size_t>(position.x())];
        const int first = position.x();
        const int last = std::min(first + cell.colspan, columns);
        // The sum is a long long so that many large columns cannot overflow. A cell with a width
        // marks its columns fixed even when it widens nothing.
        long long sum = 0;
        for (int column = first; column < last; ++column) {
            sum += layout.columnWidths[static_cast<size_t>(column)];
            if (cell.fixed != 0)
                layout.columnFixed[static_cast<size_t>(column)] = 1;
        }
        if (sum >= cell.outerWidth)
            continue;
        // For example, columns of 30 and 20 under a 57-wide cell spanning both give a sum of 50
        // and 7 missing. Each column gets 3 and the last gets the remaining 1, giving 33 and 24.
        const int missing = uimarkup::ClampToInt(cell.outerWidth - sum);
        const int spanned = last - first;
        for (int column = first; column < last; ++column)
            layout.columnWidths[static_cast<size_t>(column)] += missing / spanned;
        layout.columnWidths[static_cast<size_t>(last - 1)] += missing % spanned;
    }
}

// As the columns, but the first spanned row takes the remainder.
void MeasureRowHeights(HTML_TABLE_LAYOUT& layout)
{
    const auto rowspan = [](const HTML_CELL& cell) { return cell.rowspan; };
    const int rows = static_cast<int>(layout.rowHeights.size());
    for (const QPoint& position : CellsBySpan(layout, rowspan)) {
        const HTML_CELL& cell = layout.cells[static_cast<size_t>(position.y())][static_cast<size_t>(position.x())];
        const int first = position.y();
        const int last = std::min(first + cell.rowspan, rows);
        long long sum = 0;
        for (int row = first; row < last; ++row)
            sum += layout.rowHeights[static_cast<size_t>(row)];
        if (sum >= cell.outerHeight)
            continue;
        const int missing = uimarkup::ClampToInt(cell.outerHeight - sum);
        const int spanned = last - first;
        for (int row = first; row < last; ++row)
            layout.rowHeights[static_cast<size_t>(row)] += missing / spanned;
        // For example, rows of 10 and 10 under a 25-high cell spanning both get 2 each, and the
        // first gets the remaining 1, giving 13 and 12.
        layout.rowHeights[static_cast<size_t>(first)] += missing % spanned;
    }
}

// The extent of a table along its columns or rows: every column (row) with the spacing after it, the spacing before
// the first, one pixel between neighbours, and the border.
int TableExtent(const std::vector<int>& sizes, int spacing, int border)
{
    // For example, columns 30 and 20 with spacing 2 and border 2 give 2 + 2 − 1 + 2 = 5, plus 32
    // and 22, which is 59. With no columns, the extent is spacing − 1 + border.
    long long extent = static_cast<long long>(sizes.size()) + spacing - 1 + border;
    for (int size : sizes)
        extent += static_cast<long long>(size) + spacing;
    return uimarkup::ClampCoordinate(extent);
}

// Shares `difference` among the columns without a fixed width, each taking what is left divided by the number of
// such columns still to come.
void WidenFreeColumns(HTML_TABLE_LAYOUT& layout, int difference)
{
    // For example, 10 shared among three free columns gives 3, then 7/2 = 3, then 4, so the whole
    // difference is used. With every column fixed, nothing changes.
    int growing = static_cast<int>(std::count(layout.columnFixed.begin(), layout.columnFixed.end(), 0));
    for (size_t column = 0; column < layout.columnWidths.size() && growing > 0; ++column) {
        if (layout.columnFixed[column] != 0)
            continue;
        const int share = difference / growing;
        layout.columnWidths[column] += share;
        difference -= share;
        --growing;
    }
}

// Offsets of the columns (rows) from the inner edge of the table, one more than there are, the last being the end.
std::vector<long long> Offsets(const std::vector<int>& sizes, int spacing)
{
    // Each offset adds the size, the spacing and one pixel to the previous one. For example, sizes
    // 30 and 20 with spacing 2 give 2, 35, 58.
    std::vector<long long> offsets(sizes.size() + 1, spacing);
    for (size_t i = 0; i < sizes.size(); ++i)
        offsets[i + 1] = offsets[i] + sizes[i] + spacing + 1;
    return offsets;
}

} // namespace

// Runs in both passes. Measuring appends a layout. Both passes count tables in document order, so
// drawing finds the layout measured for the same table. A table with no measured layout returns an
// empty size. m_tableDepth limits nesting in RenderTableCell.
QSize CUIHtmlDrawer::RenderTable(Span table, const QRect& rect)
{
    if (m_measuring)
        m_tables.push_back(EmptyLayout(m_scan->CountTableSize(table)));
    ++m_tableNumber;
    if (m_tableNumber >= static_cast<int>(m_tables.size()))
        return QSize(0, 0);
    HTML_TABLE_LAYOUT& layout = m_tables[static_cast<size_t>(m_tableNumber)];
    ++m_tableDepth;

    m_style.name = kTableStyle;
    // This saves the current style. The matching call with true at the end restores it, with the
    // name set the same way each time.
    SaveOrRestoreStyle(false);
    m_styleSheet.ApplyTextStyle(kTableStyle, m_style, *m_metrics);
    int colspan = 1;
    int rowspan = 1;
    ParseTableAttributes(m_scan->TagAt(table, table.begin).attributes, m_style, true, colspan, rowspan);
    SelectStyleFont();

    const int spacing = m_style.cellSpacing;
    // The border counts on both sides: 2× the width, or 6× the width for a double border.
    const int border =
        m_style.borderStyle == HTML_STYLE::BorderDouble ? 6 * m_style.borderWidth : 2 * m_style.borderWidth;
    QRect inner;
    QSize size;
    if (!m_measuring) {
        const QRect tableRect = PlaceTable(layout, rect, border);
        PaintTableBackground(tableRect, true);
        if (m_style.borderWidth >= 1)
            m_drawManager.StrokeFrame(*m_dc, tableRect, m_style.borderColorLight, m_style.borderColorDark,
                                      m_style.borderStyle, m_style.borderWidth);
        // The rows are laid out inside the frame: 3 pixels in for a double border, otherwise the
        // border width.
        const int inset = m_style.borderStyle == HTML_STYLE::BorderDouble ? 3 : m_style.borderWidth;
        inner = tableRect.adjusted(inset, inset, -inset, -inset);
        size = tableRect.size();
    }

    TableOffsets offsets;
    qsizetype position = table.begin;
    // Rows are found in order from the last row's end. The loop stops at the measured row count or
    // when no further row tag is found.
    for (int row = 0; row < static_cast<int>(layout.rowHeights.size()); ++row) {
        const qsizetype start = m_scan->FindTag(table, position, CUIHtmlTableScan::Row);
        if (start >= table.end)
            break;
        const qsizetype end = m_scan->FindRowEnd(table, start);
        RenderTableRow(Span{start, end}, inner, layout, row, offsets);
        position = end + 5;
    }

    // Only after every row's cells are measured can the columns and rows be sized. The size
    // returned when drawing is the placed rectangle's size instead.
    if (m_measuring) {
        MeasureColumnWidths(layout);
        MeasureRowHeights(layout);
        size =
            QSize(TableExtent(layout.columnWidths, spacing, border), TableExtent(layout.rowHeights, spacing, border));
    }
    m_style.name = kTableStyle;
    SaveOrRestoreStyle(true);
    SelectStyleFont();
    --m_tableDepth;
    return size;
}

// The table's rectangle when drawing: a table narrower than the block widens its free columns to fill it (the
// widths are kept for later drawings); one that cannot grow is placed by its alignment.
QRect CUIHtmlDrawer::PlaceTable(HTML_TABLE_LAYOUT& layout, const QRect& rect, int border) const
{
    const int spacing = m_style.cellSpacing;
    const int available = rect.width();
    // For example, a 59-wide table in a 100-wide block hands 41 to its free columns. Alignment
    // matters only if the table is still narrower, which happens when every column is fixed.
    int width = TableExtent(layout.columnWidths, spacing, border);
    if (width < available) {
        WidenFreeColumns(layout, available - width);
        width = TableExtent(layout.columnWidths, spacing, border);
    }
    int left = rect.left();
    if (width < available && m_style.horzAlign == HTML_STYLE::AlignCenter)
        left += (available - width) / 2;
    else if (width < available && m_style.horzAlign == HTML_STYLE::AlignRight)
        left += available - width;
    return QRect(left, rect.top(), width, TableExtent(layout.rowHeights, spacing, border));
}

void CUIHtmlDrawer::RenderTableRow(Span rowSpan, const QRect& inner, HTML_TABLE_LAYOUT& layout, int row,
                                   TableOffsets& offsets)
{
    m_style.name = kRowStyle;
    SaveOrRestoreStyle(false);
    m_styleSheet.ApplyTextStyle(kRowStyle, m_style, *m_metrics);
    int colspan = 1;
    int rowspan = 1;
    ParseTableAttributes(m_scan->TagAt(rowSpan, rowSpan.begin).attributes, m_style, false, colspan, rowspan);
    SelectStyleFont();

    const int columns = static_cast<int>(layout.columnWidths.size());
    const int rows = static_cast<int>(layout.rowHeights.size());
    std::vector<HTML_CELL>& cells = layout.cells[static_cast<size_t>(row)];
    // The offsets are rebuilt whenever a row's spacing differs from the spacing they were built
    // for. Otherwise the rows of one table share them.
    if (!m_measuring && offsets.spacing != m_style.cellSpacing) {
        offsets.spacing = m_style.cellSpacing;
        offsets.lefts = Offsets(layout.columnWidths, m_style.cellSpacing);
        offsets.tops = Offsets(layout.rowHeights, m_style.cellSpacing);
    }
    const std::vector<long long>& lefts = offsets.lefts;
    const std::vector<long long>& tops = offsets.tops;
    int column = 0;
    qsizetype position = rowSpan.begin;
    while (true) {
        const qsizetype rowEnd = m_scan->FindTag(rowSpan, position, CUIHtmlTableScan::RowClose);
        const qsizetype start = m_scan->FindTag(rowSpan, position, CUIHtmlTableScan::Cell);
        // A cell tag at or past the row's closing tag belongs to a later row, so the row ends.
        if (start >= rowEnd)
            break;
        // Positions covered by a span from an earlier cell or row are skipped. Cells beyond the
        // measured column count are dropped.
        while (column < columns && cells[static_cast<size_t>(column)].colspan == -1)
            ++column;
        if (column >= columns)
            break;
        HTML_CELL& cell = cells[static_cast<size_t>(column)];
        // The end is kept at least one past the start so that the scan always moves forward.
        const qsizetype end = std::max(m_scan->FindCellEnd(rowSpan, start), start + 1);
        QRect cellRect;
        if (!m_measuring) {
            // A cell ends where the next column (row) begins, less the spacing and the pixel between them.
            const auto lastColumn = static_cast<size_t>(std::min(column + std::max(cell.colspan, 1), columns));
            const auto lastRow = static_cast<size_t>(std::min(row + std::max(cell.rowspan, 1), rows));
            const long long left = inner.left() + lefts[static_cast<size_t>(column)];
            const long long top = inner.top() + tops[static_cast<size_t>(row)];
            // For example, with offsets 2, 35, 58, spacing 2 and inner left 10, a single cell in
            // column 0 runs from 12 to 42, which is 30 wide. Spanning both columns, it ends at 65,
            // which is 53 wide: 30 + 20 + 2 + 1.
            const long long right = inner.left() + lefts[lastColumn] - m_style.cellSpacing - 1;
            const long long bottom = inner.top() + tops[lastRow] - m_style.cellSpacing - 1;
            cellRect = QRect(uimarkup::ClampCoordinate(left), uimarkup::ClampCoordinate(top),
                             uimarkup::ClampCoordinate(right - left), uimarkup::ClampCoordinate(bottom - top));
        }
        RenderTableCell(Span{start, end}, cellRect, cell);
        if (m_measuring)
            CoverSpannedCells(layout, row, column);
        column += std::max(cell.colspan, 1);
        position = end;
    }

    m_style.name = kRowStyle;
    SaveOrRestoreStyle(true);
    SelectStyleFont();
}

// Marks the positions a measured cell spans besides its own as covered: the rest of its columns in its row and its
// column in the rows below. Spans are cut at the grid's edges.
void CUIHtmlDrawer::CoverSpannedCells(HTML_TABLE_LAYOUT& layout, int row, int column)
{
    const int columns = static_cast<int>(layout.columnWidths.size());
    const int rows = static_cast<int>(layout.rowHeights.size());
    HTML_CELL& cell = layout.cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
    // Spans are cut to the grid. For example, colspan 5 at column 3 of 4 becomes 1.
    cell.colspan = std::min(cell.colspan, columns - column);
    cell.rowspan = std::min(cell.rowspan, rows - row);
    const auto cover = [&layout](int r, int c) {
        HTML_CELL& covered = layout.cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
        covered.colspan = -1;
        covered.rowspan = -1;
    };
    for (int c = column + 1; c < column + cell.colspan; ++c)
        cover(row, c);
    for (int r = row + 1; r < row + cell.rowspan; ++r)
        cover(r, column);
}

void CUIHtmlDrawer::RenderTableCell(Span cellSpan, const QRect& rect, HTML_CELL& cell)
{
    if (m_measuring) {
        cell.innerWidth = 0;
        cell.contentHeight = 0;
    }
    m_style.name = kCellStyle;
    SaveOrRestoreStyle(false);
    m_styleSheet.ApplyTextStyle(kCellStyle, m_style, *m_metrics);
    // Width and height are cleared so that only the cell's own attributes size it, not values
    // inherited from the table or row.
    m_style.width = 0;
    m_style.height = 0;
    int colspan = 1;
    int rowspan = 1;
    ParseTableAttributes(m_scan->TagAt(cellSpan, cellSpan.begin).attributes, m_style, false, colspan, rowspan);
    SelectStyleFont();

    const int inset = m_style.cellPadding + m_style.borderWidth;
    QRect content;
    if (m_measuring) {
        // Measuring stores the spans, which RenderTableRow then uses to advance the column and to
        // mark covered positions. A positive width attribute fixes the cell's columns.
        cell.colspan = CUIHtmlTableScan::ClampSpan(colspan);
        cell.rowspan = CUIHtmlTableScan::ClampSpan(rowspan);
        cell.innerWidth = m_style.width;
        cell.fixed = m_style.width > 0 ? 1 : 0;
        content = QRect(rect.left(), rect.top(), std::max(m_style.width, 0), 0);
    } else {
        PaintTableBackground(rect, false);
        if (m_style.borderStyle != HTML_STYLE::BorderNone)
            m_drawManager.StrokeFrame(*m_dc, rect, m_style.borderColorDark, m_style.borderColorLight,
                                      m_style.borderStyle, 1);
        content = rect.adjusted(inset, inset, -inset, -inset);
        // The content height measured earlier centres or lowers the content. For example, 10
        // pixels of content in a 40-high area move down 15 when middle-aligned.
        if (m_style.vertAlign == HTML_STYLE::VAlignMiddle)
            content.moveTop(content.top() + (content.height() - cell.contentHeight) / 2);
        else if (m_style.vertAlign == HTML_STYLE::VAlignBottom)
            content.moveTop(content.top() + content.height() - cell.contentHeight);
    }

    const qsizetype tagEnd = m_scan->FindTagClose(cellSpan, cellSpan.begin);
    qsizetype position = tagEnd < cellSpan.end ? tagEnd + 1 : cellSpan.end;
    int top = content.top();
    while (position < cellSpan.end) {
        // Text blocks and nested tables alternate. Once the depth limit is reached, no tables are
        // looked for, and the rest of the cell is treated as a single text block.
        const qsizetype table =
            m_tableDepth < kMaxTableDepth ? m_scan->FindTag(cellSpan, position, CUIHtmlTableScan::Table) : cellSpan.end;
        if (table > position) {
            const QSize block =
                RenderTextBlock(m_text.mid(position, table - position), QRect(content.left(), top, content.width(), 0));
            top = uimarkup::SaturatedAdd(top, block.height());
            if (m_measuring) {
                cell.innerWidth = std::max(cell.innerWidth, block.width());
                cell.contentHeight = uimarkup::SaturatedAdd(cell.contentHeight, block.height());
            }
        }
        if (table >= cellSpan.end)
            break;
        const qsizetype end = m_scan->FindTableEnd(cellSpan, table);
        const QSize block = RenderTable(Span{table, end}, QRect(content.left(), top, content.width(), 0));
        top = uimarkup::SaturatedAdd(top, block.height());
        if (m_measuring) {
            cell.innerWidth = std::max(cell.innerWidth, block.width());
            cell.contentHeight = uimarkup::SaturatedAdd(cell.contentHeight, block.height());
        }
        position = end;
    }

    if (m_measuring) {
        // For example, content 40 wide with width="60", padding 2 and border 1 gives 60 + 2 × 3 =
        // 66.
        cell.outerWidth = std::max(cell.innerWidth, m_style.width) + 2 * inset;
        cell.outerHeight = std::max(cell.contentHeight, m_style.height) + 2 * inset;
    }
    m_style.name = kCellStyle;
    SaveOrRestoreStyle(true);
    SelectStyleFont();
}

void CUIHtmlDrawer::ParseTableAttributes(const QString& attributes, HTML_STYLE& style, bool tableLevel, int& colspan,
                                         int& rowspan) const
{
    // The spans default to 1 for every tag. cellpadding, cellspacing and background apply only to
    // a table.
    colspan = 1;
    rowspan = 1;
    if (attributes.isEmpty())
        return;
    const CUIMarkupMetrics& metrics = *m_metrics;
    for (const HTML_ATTRIBUTE& attribute : CUIHtmlTag::ReadAttributes(attributes)) {
        const QString& name = attribute.name;
        const QString& value = attribute.value;
        if (tableLevel && name == u"cellpadding") {
            style.cellPadding = CUIHtmlStyleSheet::ConvertLength(value, style.cellPadding, false, metrics);
        } else if (tableLevel && name == u"cellspacing") {
            style.cellSpacing = CUIHtmlStyleSheet::ConvertLength(value, style.cellSpacing, false, metrics);
        } else if (tableLevel && name == u"background") {
            style.bkImage = value;
        } else if (name == u"rowspan") {
            rowspan = CUIHtmlStyleSheet::ConvertLength(value, 1, false, metrics);
        } else if (name == u"colspan") {
            colspan = CUIHtmlStyleSheet::ConvertLength(value, 1, false, metrics);
        } else if (name == u"border") {
            // A border of 0 turns the border off. A non-zero border turns on a solid style when
            // none is set.
            style.borderWidth = CUIHtmlStyleSheet::ConvertLength(value, style.borderWidth, false, metrics);
            if (style.borderWidth == 0)
                style.borderStyle = HTML_STYLE::BorderNone;
            else if (style.borderStyle == HTML_STYLE::BorderNone)
                style.borderStyle = HTML_STYLE::BorderSolid;
        } else if (name == u"borderstyle") {
            style.borderStyle = CUIHtmlStyleSheet::ParseBorderStyle(value, style.borderStyle);
            // Choosing a visible style without a width gives a width of 1.
            if (style.borderStyle != HTML_STYLE::BorderNone && style.borderWidth == 0)
                style.borderWidth = 1;
        } else if (name == u"bordercolor") {
            style.borderColorLight = m_styleSheet.ParseColor(value, style.borderColorLight);
            style.borderColorDark = m_styleSheet.ParseColor(value, style.borderColorDark);
        } else if (name == u"bordercolorlight") {
            style.borderColorLight = m_styleSheet.ParseColor(value, style.borderColorLight);
        } else if (name == u"bordercolordark") {
            style.borderColorDark = m_styleSheet.ParseColor(value, style.borderColorDark);
        } else if (name == u"bgcolor") {
            style.bkColor = m_styleSheet.ParseColor(value, style.bkColor);
            // A background colour with no effect yet chosen gets a solid fill. A bgeffect
            // attribute, read later or earlier, can still set the effect.
            if (style.bkEffect == -1)
                style.bkEffect = CUIDrawManager::EffectSolid;
        } else if (name == u"bgmidcolor") {
            style.bkColorMid = m_styleSheet.ParseColor(value, style.bkColorMid);
        } else if (name == u"bgendcolor") {
            style.bkColorEnd = m_styleSheet.ParseColor(value, style.bkColorEnd);
        } else if (name == u"bgeffect") {
            style.bkEffect = CUIHtmlStyleSheet::ParseBackgroundEffect(value, style.bkEffect, metrics);
        } else if (name == u"align") {
            // Matching is case-sensitive. An empty value means left, and any other unknown value
            // keeps the current alignment.
            if (value.isEmpty() || value == u"left")
                style.horzAlign = HTML_STYLE::AlignLeft;
            else if (value == u"center")
                style.horzAlign = HTML_STYLE::AlignCenter;
            else if (value == u"right")
                style.horzAlign = HTML_STYLE::AlignRight;
        } else if (name == u"valign") {
            style.vertAlign = CUIHtmlStyleSheet::ParseVerticalAlign(value, style.vertAlign);
        } else if (name == u"width") {
            style.width = CUIHtmlStyleSheet::ConvertLength(value, style.width, false, metrics);
        } else if (name == u"height") {
            style.height = CUIHtmlStyleSheet::ConvertLength(value, style.height, false, metrics);
        }
    }
    // A border without a style, or without a width, is switched off entirely. Any style other than
    // solid is 1 pixel wide. Rows and cells never keep more than 1 pixel, so border="3" on a cell
    // ends up 1.
    if (style.borderStyle == HTML_STYLE::BorderNone || style.borderWidth == 0) {
        style.borderStyle = HTML_STYLE::BorderNone;
        style.borderWidth = 0;
    } else if (style.borderStyle != HTML_STYLE::BorderSolid) {
        style.borderWidth = 1;
    }
    if (!tableLevel && style.borderWidth != 0)
        style.borderWidth = 1;
}

// The background effect, or for a table without one its background image.
void CUIHtmlDrawer::PaintTableBackground(const QRect& rect, bool withImage)
{
    // An effect wins over an image. Cells pass withImage false, so only tables paint a background
    // image, and only for values longer than five characters.
    if (m_style.bkEffect >= 0) {
        m_drawManager.PaintBackground(*m_dc, m_style.bkEffect, rect, m_style.bkColor, m_style.bkColorMid,
                                      m_style.bkColorEnd, 5, 0);
        return;
    }
    if (!withImage || m_style.bkImage.size() <= 5)
        return;
    const QImage image = LoadBackgroundImage(m_style.bkImage);
    if (!image.isNull())
        m_drawManager.PaintBitmap(*m_dc, rect.left(), rect.top(), rect.width(), rect.height(), image, false, 0, 0,
                                  false, 0, 0, 0, 0, 0);
}

QImage CUIHtmlDrawer::LoadBackgroundImage(const QString& background) const
{
    // The value is "name:value", split at the first colon, so "file:C:/x.png" names "C:/x.png". A
    // value without a colon, or with an unknown name, gives a null image.
    const qsizetype colon = background.indexOf(u':');
    if (colon < 0)
        return {};
    const QString name = background.left(colon);
    const QString value = background.mid(colon + 1);
    if (name == u"idres")
        return LoadBitmapResource(GetProgramModule(), static_cast<std::uint32_t>(uimarkup::ReadNumber(value)));
    if (name == u"file") {
        const QString path = m_themeFolders.Resolve(value);
        return path.isEmpty() ? QImage() : QImage(path);
    }
    return {};
}
