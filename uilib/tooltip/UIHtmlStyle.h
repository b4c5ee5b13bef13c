/*
 * Holds the enums whose numeric codes the style sheet's parsers return and the style fields store
 * as plain ints, so a parser can hand back a keyword's code, or keep the field's current value
 * when a word is unknown. The string fields carry the font face, background image and link text
 * alongside them.
 */
#pragma once

#include "Color.h"

#include <QString>

// The markup's current style: what tags, the style sheet and table attributes change, and what a tag with a style
// name saves on the style stack. Defaults are those of a reset style.
struct HTML_STYLE
{
    enum BackgroundMode
    {
        BkTransparent = 1,
        BkOpaque = 2,
    };
    enum HorizontalAlign
    {
        AlignLeft = 0,
        AlignCenter = 1,
        AlignRight = 2,
        AlignJustify = 3,
    };
    enum VerticalAlign
    {
        VAlignTop = 0,
        VAlignMiddle = 1,
        VAlignBottom = 2,
        VAlignBaseline = 3,
    };
    enum BorderStyle
    {
        BorderNone = 0,
        BorderSolid = 1,
        BorderDotted = 2,
        BorderDashed = 3,
        // Double is 6, so the codes are not a contiguous range; compare against the names rather
        // than counting.
        BorderDouble = 6,
    };
    enum TextTransform
    {
        TransformNone = 0,
        TransformUpper = 1,
        TransformLower = 2,
        TransformCapitalize = 3,
    };
    enum LinkKind
    {
        LinkNone = 0,
        LinkTarget = 1,
        LinkMessage = 2,
    };

    QString name;
    int fontHeight = 16;
    int fontWeight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool overline = false;
    QString faceName = QStringLiteral("Verdana");
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF borderColorLight = RGB(0, 0, 0);
    COLORREF borderColorDark = RGB(0, 0, 0);
    COLORREF bkColorMid = RGB(255, 255, 255);
    COLORREF bkColorEnd = RGB(255, 255, 255);
    int bkMode = BkTransparent;
    // -1 matches what the style sheet's background-effect parser returns for "transparent".
    int bkEffect = -1;
    QString bkImage;
    int horzAlign = AlignLeft;
    int vertAlign = VAlignBaseline;
    int borderStyle = BorderNone;
    int borderWidth = 0;
    int width = 0;
    int height = 0;
    int textTransform = TransformNone;
    int cellPadding = 2;
    int cellSpacing = 0;
    int linkKind = LinkNone;
    QString linkText;
};
