#include "UIHtmlTableScan.h"

#include "UIHtmlTag.h"
#include "UIMarkupNumbers.h"

#include <algorithm>

namespace {

const QString kTable = QStringLiteral("table");
const QString kTableClose = QStringLiteral("/table");
const QString kRow = QStringLiteral("tr");
const QString kRowClose = QStringLiteral("/tr");
const QString kCell = QStringLiteral("td");
const QString kCellClose = QStringLiteral("/td");

int ColspanOf(const QString& text, qsizetype cellPosition)
{
    for (const HTML_ATTRIBUTE& attribute : CUIHtmlTag::ReadAttributes(CUIHtmlTag::At(text, cellPosition).attributes)) {
        if (attribute.name == u"colspan")
            return CUIHtmlTableScan::ClampSpan(uimarkup::LeadingNumber(attribute.value));
    }
    return 1;
}

} // namespace

qsizetype CUIHtmlTableScan::FindTableEnd(const QString& text, qsizetype position)
{
    int count = 1;
    qsizetype open = CUIHtmlTag::FindTag(text, position + 7, kTable);
    qsizetype close = CUIHtmlTag::FindTag(text, position + 7, kTableClose);
    while (open < text.size() || close < text.size()) {
        if (open < close) {
            ++count;
            open = CUIHtmlTag::FindTag(text, open + 7, kTable);
            continue;
        }
        if (--count == 0)
            return close;
        close = CUIHtmlTag::FindTag(text, close + 8, kTableClose);
    }
    return std::max(text.size() - 8, std::min(position + 6, text.size()));
}

qsizetype CUIHtmlTableScan::FindRowEnd(const QString& text, qsizetype position)
{
    int count = 1;
    qsizetype from = position + 4;
    while (true) {
        const qsizetype open = CUIHtmlTag::FindTag(text, from, kRow);
        const qsizetype close = CUIHtmlTag::FindTag(text, from, kRowClose);
        const qsizetype table = CUIHtmlTag::FindTag(text, from, kTable);
        const qsizetype nearest = std::min({open, close, table});
        if (nearest >= text.size())
            break;
        if (nearest == table) {
            from = std::max(FindTableEnd(text, table), table + 1);
        } else if (nearest == open) {
            ++count;
            from = open + 3;
        } else {
            if (--count == 0)
                return close;
            from = close + 4;
        }
    }
    return std::max(text.size() - 5, std::min(position + 3, text.size()));
}

qsizetype CUIHtmlTableScan::FindCellEnd(const QString& text, qsizetype position)
{
    qsizetype from = position + 4;
    while (true) {
        const qsizetype close = CUIHtmlTag::FindTag(text, from, kCellClose);
        const qsizetype table = CUIHtmlTag::FindTag(text, from, kTable);
        if (table < close) {
            from = std::max(FindTableEnd(text, table), table + 1);
            continue;
        }
        return close;
    }
}

QSize CUIHtmlTableScan::CountTableSize(const QString& tableText)
{
    int rows = 0;
    int columns = 0;
    qsizetype from = 6;
    while (true) {
        const qsizetype row = CUIHtmlTag::FindTag(tableText, from, kRow);
        if (row >= tableText.size())
            break;
        ++rows;
        const qsizetype rowEnd = FindRowEnd(tableText, row);
        int sum = 0;
        qsizetype cellFrom = row + 3;
        while (true) {
            const qsizetype cell = CUIHtmlTag::FindTag(tableText, cellFrom, kCell);
            if (cell >= rowEnd)
                break;
            sum = std::min(sum + ColspanOf(tableText, cell), kMaxSpan);
            cellFrom = std::max(FindCellEnd(tableText, cell), cell + 1);
        }
        columns = std::max(columns, sum);
        from = rowEnd + 5;
    }
    return QSize(columns, rows);
}

int CUIHtmlTableScan::ClampSpan(int span)
{
    return std::clamp(span, 1, kMaxSpan);
}
