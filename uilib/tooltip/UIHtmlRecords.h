#pragma once

#include "Color.h"

#include <QString>

#include <cstdint>
#include <vector>

// One output line of the markup, recorded while measuring and replayed while drawing.
struct HTML_LINE
{
    int width = 0;
    // While measuring: the largest ascent so far; once the line ends, ascent plus descent.
    int height = 0;
    int descent = 0;
    // Percentage of the full width still to be added (rules given in percent).
    int percent = 0;
    // 0 left, 1 center, 2 right, 3 justify.
    int align = 0;
    int spaces = 0;
    // 1 when the line ended because the text did not fit.
    int wrapped = 0;
};

// One drawn piece of a hyperlink: text run, line or image.
struct HTML_LINK
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // 1 a target to open, 2 a message to send.
    int kind = 0;
    int number = 0;
    QString text;
};

// One animated image strip.
struct HTML_ANIMATION
{
    int frame = 0;
    int frames = 0;
    int ticks = 0;
    int ticksPerFrame = 0;
};

// One grid position of a table; colspan and rowspan -1 mark a position covered by another cell's span.
struct HTML_CELL
{
    int colspan = 0;
    int rowspan = 0;
    int innerWidth = 0;
    int contentHeight = 0;
    int outerWidth = 0;
    int outerHeight = 0;
    int fixed = 0;
};

// The layout of one table, in the order tables are met (nested ones included).
struct HTML_TABLE_LAYOUT
{
    std::vector<std::vector<HTML_CELL>> cells;
    std::vector<int> columnWidths;
    std::vector<int> columnFixed;
    std::vector<int> rowHeights;
};

// The attributes of an image tag.
struct HTML_IMAGE_ATTRS
{
    int index = 0;
    int idres = 0;
    int iddll = 0;
    std::uint64_t handle = 0;
    int cx = 0;
    int cy = 0;
    int width = 100;
    int height = 100;
    int speed = 0;
    unsigned style = 0;
    unsigned hotStyle = 0;
    bool useMask = false;
    bool widthPercent = true;
    bool heightPercent = true;
    int maxHeight = 0;
    int maxWidth = 0;
    COLORREF maskColor = RGB(255, 0, 255);
    QString file;
    QString srcdll;
};
