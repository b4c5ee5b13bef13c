#pragma once

#include "Color.h"
#include "Messages.h"
#include "Resources.h"
#include "UIDrawManager.h"
#include "UIHtmlRecords.h"
#include "UIHtmlStyle.h"
#include "UIHtmlStyleSheet.h"
#include "UIHtmlTableScan.h"
#include "UIImageRegistry.h"
#include "UIMarkupMetrics.h"
#include "UIThemeFolders.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class CUIHtmlTag;
class QPainter;

// Sent to the repaint window when the hyperlink under the mouse changes; wParam is its number (-2: none).
constexpr UINT WM_TIP_REPAINT = WM_USER + 101;

// Measures and draws the tip markup, a small HTML-like language: text with "b", "i", "u", "s", "font", "hr", "br",
// "t", alignment tags, style-sheet tags ("h1", "code", "span class=..." ...), tables ("table", "tr", "td" with spans),
// images ("bmp", "icon", "ilst", "ximage"), string resources and hyperlinks ("a href=..." or "a msg=...").
// Measuring records lines, table layouts and animations; drawing replays them, so MeasureMarkup must run before
// DrawMarkup for the same text. Layout depends only on the text, the style sheet and the metrics (real fonts at
// 96 dpi unless a test gives its own). User-interface thread only.
class CUIHtmlDrawer
{
public:
    static constexpr int kTabWidth = 32;
    // Tables nest inside cells at most this deep, so that a text cannot exhaust the stack; a cell at this depth lays
    // out its content as text, the tags of the tables in it ignored.
    static constexpr int kMaxTableDepth = 100;
    static constexpr int kNoHotLink = -2;

    CUIHtmlDrawer();
    virtual ~CUIHtmlDrawer();

    CUIHtmlDrawer(const CUIHtmlDrawer&) = delete;
    CUIHtmlDrawer& operator=(const CUIHtmlDrawer&) = delete;

    // Takes the text and measures it: the widest line and the total height, each plus 1; 0 x 0 for a text that is
    // empty after its entities, line feeds and tabs are handled.
    QSize MeasureMarkup(const QString& text);
    // Draws the measured text inside the rectangle.
    void DrawMarkup(QPainter& dc, const QRect& rect);

    void EnableEscapeSequences(bool enable) { m_escapeSequences = enable; }
    // The maximum line width in pixels; 0 does not wrap.
    void SetMaxWidth(int width) { m_maxWidth = width; }
    CUIDrawManager& GetDrawManager() { return m_drawManager; }
    // Line `line` (0-based, lines separated by "\n") of the program's string resource, or an empty string.
    static QString GetResourceStringLine(std::uint32_t id, int line);

    // The style sheet; a null text sets the default sheet.
    void SetCssStyles(const QString& text);
    // The style sheet from a string resource of the program, or of an already loaded module named by its file.
    void SetCssStyles(std::uint32_t resourceId, const QString& moduleFileName = QString());
    const QString& GetCssStyles() const { return m_styleSheet.GetCssStyles(); }
    void SetTextStyle(const QString& selector, const QString& declarations);

    // Images of the list, cut from the bitmap left to right; pixels of the mask colour are transparent.
    void SetImageList(const QImage& bitmap, int imageWidth, int imageHeight, int count, COLORREF maskColor);
    void SetImageList(std::uint32_t bitmapResourceId, int imageWidth, int imageHeight, int count, COLORREF maskColor);

    // Advances the animated strips; 1 when a frame changed.
    int StepAnimation();
    // Follows the mouse over the hyperlinks (point in drawing coordinates): a change of the hyperlink under it is
    // sent to the repaint window; over a hyperlink with a text the hand cursor is set and the answer is 1.
    int TrackHotLink(const QPoint& point);
    // Opens the target of the hyperlink under the point, or sends its message to the hyperlink window with wParam
    // the text as a null-terminated UTF-16 string (valid while the message is handled).
    void ActivateLink(const QPoint& point);
    // The window that gets WM_TIP_REPAINT; null sends nothing.
    void SetCallbackRepaint(HWND window);
    // The window, message and lParam of message hyperlinks; a null window clears message and lParam.
    void SetCallbackHyperlink(HWND window, UINT message, LPARAM lParam);
    // Opens a web or mail address with the desktop's handler: http, https and mailto only; false for anything else.
    static bool OpenLinkTarget(const QString& text);

    // Images a text may name by "handle".
    CUIImageRegistry& GetImageRegistry() { return m_images; }
    const CUIImageRegistry& GetImageRegistry() const { return m_images; }
    // Folders a text may name files in.
    void SetThemeFolders(const QStringList& roots) { m_themeFolders.SetRoots(roots); }

    void SetMetrics(std::unique_ptr<CUIMarkupMetrics> metrics);

    // What measuring recorded (and drawing used).
    const std::vector<HTML_LINE>& GetLines() const { return m_lines; }
    const std::deque<HTML_TABLE_LAYOUT>& GetTableLayouts() const { return m_tables; }
    const std::vector<HTML_ANIMATION>& GetAnimations() const { return m_animations; }
    // The hyperlink areas of the last drawing.
    const std::vector<HTML_LINK>& GetLinks() const { return m_links; }
    int GetHotLink() const { return m_hotLink; }

private:
    struct Block
    {
        int left = 0;
        int right = 0;
        int lineTop = 0;
        int pen = 0;
        int lineStart = 0;
        int firstLine = 0;
        int resultWidth = 0;
        int Width() const { return right - left; }
    };

    QString PreprocessText(const QString& text) const;
    QSize LayoutBlocks(const QRect& rect);
    QSize RenderTextBlock(const QString& text, const QRect& rect);

    // Lines and text.
    void StartLine();
    void EndLine(int breaks);
    int AlignTextVertically(int lineTop, int height);
    int AlignImageVertically(int lineTop, int height);
    void AdvanceTab(int stops);
    void AdvancePen(int measuredWidth, int drawnWidth);
    // The longest beginning of a text that fits a line, its width, and the width of one character more (INT_MAX when
    // the whole text fits).
    struct FittingPrefix
    {
        qsizetype length = 0;
        int width = 0;
        int overflowWidth = std::numeric_limits<int>::max();
    };
    // A text cut for a line: the part on it (its length and width), where the rest begins, the longest beginning
    // that fitted, and the rooms from `roomFrom` up to, not including, `roomBelow` that cut it the same way.
    struct TextSplit
    {
        qsizetype partLength = 0;
        qsizetype restStart = 0;
        int partWidth = 0;
        qsizetype fitting = 0;
        int roomFrom = 0;
        int roomBelow = std::numeric_limits<int>::max();
    };
    // Where one line of a text piece was broken: the piece's rest from `start`, the room on the line.
    struct LineBreak
    {
        qsizetype start = 0;
        int room = 0;
        bool lineEmpty = false;
        qsizetype hint = 0;
        TextSplit split;
    };
    struct RecordedBreaks
    {
        QString text;
        UIMarkupFont font;
        std::vector<LineBreak> breaks;
    };
    RecordedBreaks* RecordedBreaksOf(const QString& text);
    TextSplit BreakLine(RecordedBreaks* recorded, size_t& next, QStringView rest, LineBreak line);
    TextSplit SplitToFit(QStringView text, int room, bool lineEmpty, qsizetype hint) const;
    FittingPrefix LongestFittingPrefix(QStringView text, int room, qsizetype hint) const;
    void RenderText(const QString& piece);
    void DrawTextPart(QString part, int measuredWidth, int top);
    void PaintText(int x, int top, const QString& text);
    QString TransformText(const QString& text) const;
    void SetTextJustification(int extra, int breaks);
    int TextWidth(const QString& text) const;

    // Styles and tags.
    void ResetStyle();
    bool SaveOrRestoreStyle(bool closing);
    void SelectStyleFont();
    void RenderTag(const CUIHtmlTag& tag);
    void ApplyTagEffect(int number, const CUIHtmlTag& tag);
    void RunTag(int number, const CUIHtmlTag& tag);
    void ApplyFontAttributes(const QString& attributes);
    void OpenHyperlink(const QString& attributes);
    void RenderRule(const QString& attributes);
    void RenderString(const QString& attributes);

    // Tables, each a span of the text.
    using Span = CUIHtmlTableScan::Span;
    // Where the columns and rows of a table being drawn begin, for the cell spacing they were worked out with.
    struct TableOffsets
    {
        std::optional<int> spacing;
        std::vector<long long> lefts;
        std::vector<long long> tops;
    };
    QSize RenderTable(Span table, const QRect& rect);
    QRect PlaceTable(HTML_TABLE_LAYOUT& layout, const QRect& rect, int border) const;
    void RenderTableRow(Span rowSpan, const QRect& inner, HTML_TABLE_LAYOUT& layout, int row, TableOffsets& offsets);
    static void CoverSpannedCells(HTML_TABLE_LAYOUT& layout, int row, int column);
    void RenderTableCell(Span cellSpan, const QRect& rect, HTML_CELL& cell);
    void ParseTableAttributes(const QString& attributes, HTML_STYLE& style, bool tableLevel, int& colspan,
                              int& rowspan) const;
    void PaintTableBackground(const QRect& rect, bool withImage);
    QImage LoadBackgroundImage(const QString& background) const;

    // Images and hyperlinks.
    HTML_IMAGE_ATTRS ReadImageAttributes(const QString& attributes) const;
    unsigned EffectiveImageStyle(const HTML_IMAGE_ATTRS& attrs) const;
    void RenderBitmap(const HTML_IMAGE_ATTRS& attrs);
    void RenderIcon(const HTML_IMAGE_ATTRS& attrs);
    void RenderStrip(const HTML_IMAGE_ATTRS& attrs);
    void RenderXImage(const HTML_IMAGE_ATTRS& attrs);
    QImage LoadImageSource(const HTML_IMAGE_ATTRS& attrs, bool icon, const QSize& iconSize) const;
    void PlaceImage(int width, int height, unsigned style, const std::function<void(int x, int y)>& paint);
    void RecordLink(const QRect& area);

    CUIDrawManager m_drawManager;
    CUIHtmlStyleSheet m_styleSheet;
    CUIImageRegistry m_images;
    CUIThemeFolders m_themeFolders;
    std::unique_ptr<CUIMarkupMetrics> m_metrics;

    QPainter* m_dc = nullptr;
    QString m_text;
    // The tables of m_text, found once for every pass over it.
    std::optional<CUIHtmlTableScan> m_scan;
    bool m_measuring = false;
    int m_maxWidth = 0;
    bool m_escapeSequences = true;

    std::vector<HTML_LINE> m_lines;
    std::vector<HTML_LINK> m_links;
    std::vector<HTML_ANIMATION> m_animations;
    // A deque, so that a nested table appended while a row is laid out leaves the row's layout in place.
    std::deque<HTML_TABLE_LAYOUT> m_tables;
    int m_linkNumber = -1;
    int m_animationNumber = -1;
    int m_tableNumber = -1;
    // How many tables enclose what is being laid out.
    int m_tableDepth = 0;
    int m_lineNumber = 0;
    // The text pieces of the last measuring, in order, with where they broke.
    std::vector<RecordedBreaks> m_recordedBreaks;
    int m_pieceNumber = -1;

    HTML_STYLE m_style;
    // The font of m_style last selected.
    UIMarkupFont m_font;
    std::vector<HTML_STYLE> m_styleStack;
    Block m_block;
    HTML_LINE m_line;
    long long m_drawRemaining = 0;
    int m_drawSpaces = 0;
    int m_justifyExtra = 0;
    int m_justifyBreaks = 0;

    int m_hotLink = kNoHotLink;
    std::vector<QImage> m_imageList;
    QSize m_imageListSize;
    HCURSOR m_hHandCursor = nullptr;
    HWND m_hRepaintWindow = nullptr;
    UINT m_nRepaintMessage = 0;
    LPARAM m_lRepaintParam = 0;
    HWND m_hHyperlinkWindow = nullptr;
    UINT m_nHyperlinkMessage = 0;
    LPARAM m_lHyperlinkParam = 0;
};
