#pragma once

#include <QSize>
#include <QString>

// Finding the extent of tables, rows and cells in markup text; nested tables are skipped whole.
class CUIHtmlTableScan
{
public:
    // Spans larger than this are taken as this, so that a text cannot ask for an endless grid.
    static constexpr int kMaxSpan = 1000;

    // The position of the "</table" that closes the "<table" at `position`; when there is none, 8 before the end of
    // the text, but never before the end of that "<table".
    static qsizetype FindTableEnd(const QString& text, qsizetype position);
    // The position of the "</tr" that closes the "<tr" at `position`; when there is none, 5 before the end of the
    // text, but never before the end of that "<tr".
    static qsizetype FindRowEnd(const QString& text, qsizetype position);
    // The position of the first "</td" after the "<td" at `position` outside nested tables, or the text length.
    static qsizetype FindCellEnd(const QString& text, qsizetype position);

    // Columns (the largest sum of colspans in a row) and rows ("<tr" tags of the table's own level).
    static QSize CountTableSize(const QString& tableText);

    // A span attribute's value: at least 1, at most kMaxSpan.
    static int ClampSpan(int span);
};
