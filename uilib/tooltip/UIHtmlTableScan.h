#pragma once

#include "UIHtmlTag.h"

#include <QSize>
#include <QString>

#include <array>
#include <vector>

// Finding the extent of tables, rows and cells in a markup text; nested tables are skipped whole. The scan indexes
// its text once: every "<table", "</table", "<tr", "</tr", "<td" and "</td" that is not directly preceded by another
// "<", every ">", and where each table ends. A search then costs a look-up for each tag it passes at its own level,
// however deep tables nest and however long the text, so that laying out a text stays linear in its length.
//
// Searches run inside a span of the text and see only what lies wholly inside it, as if the span were the whole text
// (a table's rows are searched inside the table, a cell's nested tables inside the cell); positions are those of the
// whole text.
class CUIHtmlTableScan
{
public:
    // Spans larger than this are taken as this, so that a text cannot ask for an endless grid.
    static constexpr int kMaxSpan = 1000;

    enum Tag
    {
        Table,
        TableClose,
        Row,
        RowClose,
        Cell,
        CellClose,
    };

    // The positions from `begin` up to, not including, `end`.
    struct Span
    {
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    explicit CUIHtmlTableScan(const QString& text);

    Span Whole() const { return Span{0, m_text.size()}; }

    // The position of the first `tag` at or after `from`; one directly preceded by another "<" counts only at the
    // beginning of the span. The end of the span when there is none.
    qsizetype FindTag(Span span, qsizetype from, Tag tag) const;
    // The position of the "</table" that closes the "<table" at `position`; when there is none, 8 before the end of
    // the span, but never before the end of that "<table".
    qsizetype FindTableEnd(Span span, qsizetype position) const;
    // The position of the "</tr" that closes the "<tr" at `position`; when there is none, 5 before the end of the
    // span, but never before the end of that "<tr".
    qsizetype FindRowEnd(Span span, qsizetype position) const;
    // The position of the first "</td" after the "<td" at `position` outside nested tables, or the end of the span.
    qsizetype FindCellEnd(Span span, qsizetype position) const;
    // Columns (the largest sum of colspans in a row) and rows ("<tr" tags of the table's own level) of the table that
    // is the span. A cell's colspan is read from the cell's own text, as the cell reads it.
    QSize CountTableSize(Span table) const;

    // The tag that begins with the "<" at `position` and runs to the next ">" or the end of the span.
    CUIHtmlTag TagAt(Span span, qsizetype position) const;
    // The position of the first ">" at or after `from`, or the end of the span.
    qsizetype FindTagClose(Span span, qsizetype from) const;

    // The searches over a whole text.
    static qsizetype FindTableEnd(const QString& text, qsizetype position);
    static qsizetype FindRowEnd(const QString& text, qsizetype position);
    static qsizetype FindCellEnd(const QString& text, qsizetype position);
    static QSize CountTableSize(const QString& tableText);

    // A span attribute's value: at least 1, at most kMaxSpan.
    static int ClampSpan(int span);

private:
    // A "<table" or "</table" as the table-end search meets them.
    struct TableMark
    {
        qsizetype position = 0;
        bool opens = false;
        // The mark the search meets next, or -1.
        qsizetype next = -1;
        // The first "</table" from this mark on at which the marks met since add up to one more closing than
        // opening, or -1.
        qsizetype closing = -1;
    };

    void IndexTags();
    void IndexTableEnds();
    // The first table mark at or after `position` of the kind, as an index into m_marks, or -1.
    qsizetype MarkAtOrAfter(qsizetype position, bool opens) const;
    qsizetype NextMark(qsizetype opensFrom, qsizetype closesFrom) const;
    int ColspanOf(Span cell) const;

    QString m_text;
    std::array<std::vector<qsizetype>, 6> m_tags;
    std::vector<qsizetype> m_tagCloses;
    std::vector<TableMark> m_marks;
    // For every "<table" and "</table" in m_tags, its index in m_marks.
    std::vector<qsizetype> m_openMarks;
    std::vector<qsizetype> m_closeMarks;
};
