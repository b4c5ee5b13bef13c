#include "UIHtmlTableScan.h"

#include "UIMarkupNumbers.h"

#include <algorithm>

namespace {

// The tags in the order of CUIHtmlTableScan::Tag.
constexpr std::array<QStringView, 6> kTagTexts = {u"<table", u"</table", u"<tr", u"</tr", u"<td", u"</td"};

// The search for a table's end goes on this far after a "<table" it met, and after a "</table".
constexpr qsizetype kAfterTableOpen = 7;
constexpr qsizetype kAfterTableClose = 8;

// The first position in the sorted `positions` at or after `from`, or -1.
qsizetype FirstAtOrAfter(const std::vector<qsizetype>& positions, qsizetype from)
{
    const auto found = std::lower_bound(positions.begin(), positions.end(), from);
    return found == positions.end() ? -1 : *found;
}

qsizetype IndexAtOrAfter(const std::vector<qsizetype>& positions, qsizetype from)
{
    const auto found = std::lower_bound(positions.begin(), positions.end(), from);
    return found == positions.end() ? -1 : found - positions.begin();
}

} // namespace

CUIHtmlTableScan::CUIHtmlTableScan(const QString& text) : m_text(text)
{
    IndexTags();
    IndexTableEnds();
}

void CUIHtmlTableScan::IndexTags()
{
    for (size_t tag = 0; tag < kTagTexts.size(); ++tag) {
        for (qsizetype at = m_text.indexOf(kTagTexts[tag]); at >= 0; at = m_text.indexOf(kTagTexts[tag], at + 1)) {
            if (at == 0 || m_text[at - 1] != u'<')
                m_tags[tag].push_back(at);
        }
    }
    for (qsizetype at = m_text.indexOf(u'>'); at >= 0; at = m_text.indexOf(u'>', at + 1))
        m_tagCloses.push_back(at);
}

// The search for a table's end takes the nearer of the next "<table" and the next "</table", counting one up for a
// "<table" and one down for a "</table" until the count, starting at 1, reaches 0. The mark it meets after a mark
// depends on that mark alone, so every mark has one next mark, and the "</table" at which the count first drops
// below its value on arrival is found for all marks at once, from the end of the text back.
void CUIHtmlTableScan::IndexTableEnds()
{
    const std::vector<qsizetype>& opens = m_tags[Table];
    const std::vector<qsizetype>& closes = m_tags[TableClose];
    m_marks.reserve(opens.size() + closes.size());
    size_t open = 0;
    size_t close = 0;
    while (open < opens.size() || close < closes.size()) {
        const bool opening = close == closes.size() || (open < opens.size() && opens[open] < closes[close]);
        (opening ? m_openMarks : m_closeMarks).push_back(static_cast<qsizetype>(m_marks.size()));
        m_marks.push_back(TableMark{opening ? opens[open++] : closes[close++], opening});
    }
    for (TableMark& mark : m_marks) {
        mark.next = mark.opens ? NextMark(mark.position + kAfterTableOpen, mark.position + 1)
                               : NextMark(mark.position + 1, mark.position + kAfterTableClose);
    }
    for (auto mark = m_marks.rbegin(); mark != m_marks.rend(); ++mark) {
        if (!mark->opens) {
            mark->closing = m_marks.rend() - mark - 1;
            continue;
        }
        // After a "<table" the count must come back to its value twice: once for this table, once more to drop.
        const qsizetype ownClosing = mark->next < 0 ? -1 : m_marks[static_cast<size_t>(mark->next)].closing;
        const qsizetype after = ownClosing < 0 ? -1 : m_marks[static_cast<size_t>(ownClosing)].next;
        mark->closing = after < 0 ? -1 : m_marks[static_cast<size_t>(after)].closing;
    }
}

qsizetype CUIHtmlTableScan::MarkAtOrAfter(qsizetype position, bool opens) const
{
    const qsizetype index = IndexAtOrAfter(m_tags[opens ? Table : TableClose], position);
    if (index < 0)
        return -1;
    return (opens ? m_openMarks : m_closeMarks)[static_cast<size_t>(index)];
}

// The nearer of the first "<table" at or after `opensFrom` and the first "</table" at or after `closesFrom`.
qsizetype CUIHtmlTableScan::NextMark(qsizetype opensFrom, qsizetype closesFrom) const
{
    const qsizetype open = MarkAtOrAfter(opensFrom, true);
    const qsizetype close = MarkAtOrAfter(closesFrom, false);
    if (open < 0 || close < 0)
        return std::max(open, close);
    return m_marks[static_cast<size_t>(open)].position < m_marks[static_cast<size_t>(close)].position ? open : close;
}

qsizetype CUIHtmlTableScan::FindTag(Span span, qsizetype from, Tag tag) const
{
    const QStringView text = kTagTexts[tag];
    const qsizetype start = std::max(from, span.begin);
    if (start == span.begin && span.end - span.begin >= text.size() &&
        QStringView(m_text).mid(span.begin, text.size()) == text)
        return span.begin;
    const qsizetype found = FirstAtOrAfter(m_tags[tag], start);
    return found >= 0 && found + text.size() <= span.end ? found : span.end;
}

// Searching inside a span meets the same marks as searching the whole text, up to the first that does not lie wholly
// inside the span: the table ends inside the span exactly when its end in the whole text does.
qsizetype CUIHtmlTableScan::FindTableEnd(Span span, qsizetype position) const
{
    const qsizetype first = NextMark(position + kAfterTableOpen, position + kAfterTableOpen);
    const qsizetype closing = first < 0 ? -1 : m_marks[static_cast<size_t>(first)].closing;
    if (closing >= 0) {
        const qsizetype end = m_marks[static_cast<size_t>(closing)].position;
        if (end + kTagTexts[TableClose].size() <= span.end)
            return end;
    }
    return std::max(span.end - 8, std::min(position + 6, span.end));
}

qsizetype CUIHtmlTableScan::FindRowEnd(Span span, qsizetype position) const
{
    int count = 1;
    qsizetype from = position + 4;
    while (true) {
        const qsizetype open = FindTag(span, from, Row);
        const qsizetype close = FindTag(span, from, RowClose);
        const qsizetype table = FindTag(span, from, Table);
        const qsizetype nearest = std::min({open, close, table});
        if (nearest >= span.end)
            break;
        if (nearest == table) {
            from = std::max(FindTableEnd(span, table), table + 1);
        } else if (nearest == open) {
            ++count;
            from = open + 3;
        } else {
            if (--count == 0)
                return close;
            from = close + 4;
        }
    }
    return std::max(span.end - 5, std::min(position + 3, span.end));
}

qsizetype CUIHtmlTableScan::FindCellEnd(Span span, qsizetype position) const
{
    qsizetype from = position + 4;
    while (true) {
        const qsizetype close = FindTag(span, from, CellClose);
        const qsizetype table = FindTag(span, from, Table);
        if (table < close) {
            from = std::max(FindTableEnd(span, table), table + 1);
            continue;
        }
        return close;
    }
}

QSize CUIHtmlTableScan::CountTableSize(Span table) const
{
    int rows = 0;
    int columns = 0;
    qsizetype from = table.begin + 6;
    while (true) {
        const qsizetype row = FindTag(table, from, Row);
        if (row >= table.end)
            break;
        ++rows;
        const qsizetype rowEnd = FindRowEnd(table, row);
        int sum = 0;
        qsizetype cellFrom = row + 3;
        while (true) {
            const qsizetype cell = FindTag(table, cellFrom, Cell);
            if (cell >= rowEnd)
                break;
            const qsizetype cellEnd = std::max(FindCellEnd(table, cell), cell + 1);
            sum = std::min(sum + ColspanOf(Span{cell, cellEnd}), kMaxSpan);
            cellFrom = cellEnd;
        }
        columns = std::max(columns, sum);
        from = rowEnd + 5;
    }
    return QSize(columns, rows);
}

// Read, as the cell reads it, from the cell's own text.
int CUIHtmlTableScan::ColspanOf(Span cell) const
{
    for (const HTML_ATTRIBUTE& attribute : CUIHtmlTag::ReadAttributes(TagAt(cell, cell.begin).attributes)) {
        if (attribute.name == u"colspan")
            return ClampSpan(uimarkup::LeadingNumber(attribute.value));
    }
    return 1;
}

CUIHtmlTag CUIHtmlTableScan::TagAt(Span span, qsizetype position) const
{
    const qsizetype close = FindTagClose(span, position + 1);
    return CUIHtmlTag::Parse(m_text.mid(position + 1, close - position - 1));
}

qsizetype CUIHtmlTableScan::FindTagClose(Span span, qsizetype from) const
{
    const qsizetype found = FirstAtOrAfter(m_tagCloses, std::max(from, span.begin));
    return found >= 0 && found < span.end ? found : span.end;
}

qsizetype CUIHtmlTableScan::FindTableEnd(const QString& text, qsizetype position)
{
    const CUIHtmlTableScan scan(text);
    return scan.FindTableEnd(scan.Whole(), position);
}

qsizetype CUIHtmlTableScan::FindRowEnd(const QString& text, qsizetype position)
{
    const CUIHtmlTableScan scan(text);
    return scan.FindRowEnd(scan.Whole(), position);
}

qsizetype CUIHtmlTableScan::FindCellEnd(const QString& text, qsizetype position)
{
    const CUIHtmlTableScan scan(text);
    return scan.FindCellEnd(scan.Whole(), position);
}

QSize CUIHtmlTableScan::CountTableSize(const QString& tableText)
{
    const CUIHtmlTableScan scan(tableText);
    return scan.CountTableSize(scan.Whole());
}

int CUIHtmlTableScan::ClampSpan(int span)
{
    return std::clamp(span, 1, kMaxSpan);
}
