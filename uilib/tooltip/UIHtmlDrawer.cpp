/*
 * Lays out and paints the tool-tip markup in two passes over the same preprocessed text.
 * MeasureMarkup runs LayoutBlocks with m_measuring set: text is split into lines, and each line's
 * width, height, descent, blank count, alignment, rule percent and wrap flag is recorded, along
 * with where each text piece broke. DrawMarkup must follow it. It replays LayoutBlocks on a
 * painter, resetting the line, piece, link, table and animation counters so that each step finds
 * the record made for it, and uses those records to align, justify and reuse breaks. Text runs and
 * tables alternate; a text run is scanned into plain text and tags. Tags either push a style on
 * m_styleStack (popped by the matching closing tag) or run an action such as a break, tab, rule,
 * string or image.
 */
#include "UIHtmlDrawer.h"

#include "UIFontMetrics.h"
#include "UIHtmlTableScan.h"
#include "UIHtmlTag.h"
#include "UIMarkupNumbers.h"
#include "UIResourceImages.h"
#include "sys/Module.h"

#include <QDesktopServices>
#include <QHash>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace {

// Tag numbers used by RenderTag. TagLeft to TagJustify must stay consecutive and in this order,
// because ApplyTagEffect takes the alignment as number minus TagLeft (TagRight gives 2).
enum TagNumber
{
    TagBold = 1,
    TagItalic = 2,
    TagUnderline = 3,
    TagStrikeOut = 4,
    TagFont = 5,
    TagRule = 6,
    TagBreak = 7,
    TagTab = 8,
    TagLeft = 9,
    TagCenter = 10,
    TagRight = 11,
    TagJustify = 12,
    TagBaseline = 13,
    TagTop = 14,
    TagVCenter = 15,
    TagBottom = 16,
    TagBitmap = 17,
    TagIcon = 18,
    TagImageList = 19,
    TagString = 20,
    TagSheetStyle = 21,
    TagSpan = 22,
    TagLink = 23,
    TagXImage = 24,
};

// An empty styleName makes the tag an action run by RunTag. Otherwise the tag pushes a style, and
// the name is what its closing tag must match on the style stack.
struct TagInfo
{
    int number = 0;
    QString styleName;
};

// Built once, on first use, as a function-local static and then only read.
const QHash<QString, TagInfo>& TagTable()
{
    static const QHash<QString, TagInfo> table = [] {
        QHash<QString, TagInfo> tags{
            {QStringLiteral("b"), {TagBold, QStringLiteral("bold")}},
            {QStringLiteral("i"), {TagItalic, QStringLiteral("italic")}},
            {QStringLiteral("em"), {TagItalic, QStringLiteral("italic")}},
            {QStringLiteral("u"), {TagUnderline, QStringLiteral("underline")}},
            {QStringLiteral("s"), {TagStrikeOut, QStringLiteral("strikeout")}},
            {QStringLiteral("strike"), {TagStrikeOut, QStringLiteral("strikeout")}},
            {QStringLiteral("font"), {TagFont, QStringLiteral("font")}},
            {QStringLiteral("hr"), {TagRule, QString()}},
            {QStringLiteral("br"), {TagBreak, QString()}},
            {QStringLiteral("t"), {TagTab, QString()}},
            {QStringLiteral("left"), {TagLeft, QStringLiteral("left")}},
            {QStringLiteral("center"), {TagCenter, QStringLiteral("center")}},
            {QStringLiteral("right"), {TagRight, QStringLiteral("right")}},
            {QStringLiteral("justify"), {TagJustify, QStringLiteral("justify")}},
            {QStringLiteral("baseline"), {TagBaseline, QStringLiteral("baseline")}},
            {QStringLiteral("top"), {TagTop, QStringLiteral("top")}},
            {QStringLiteral("vcenter"), {TagVCenter, QStringLiteral("vcenter")}},
            {QStringLiteral("middle"), {TagVCenter, QStringLiteral("vcenter")}},
            {QStringLiteral("bottom"), {TagBottom, QStringLiteral("vcenter")}},
            {QStringLiteral("bmp"), {TagBitmap, QString()}},
            {QStringLiteral("icon"), {TagIcon, QString()}},
            {QStringLiteral("ilst"), {TagImageList, QString()}},
            {QStringLiteral("string"), {TagString, QString()}},
            {QStringLiteral("span"), {TagSpan, QStringLiteral("span")}},
            {QStringLiteral("a"), {TagLink, QStringLiteral("link")}},
            {QStringLiteral("ximage"), {TagXImage, QString()}},
        };
        // Each of these tags applies the style-sheet rule of its own name, so the style name is
        // the tag name itself.
        for (const char* name :
             {"body", "h1", "h2", "h3", "h4", "h5", "h6", "code", "pre", "big", "small", "sub", "sup"})
            tags.insert(QLatin1String(name), {TagSheetStyle, QLatin1String(name)});
        return tags;
    }();
    return table;
}

// Added to a rule's thickness to give its line height, so a 1-pixel rule takes a 9-pixel line.
constexpr int kRuleExtraHeight = 8;
// 700 is the weight the `style` letter b sets. It is also the weight from which overlines are
// drawn 2 pixels thick.
constexpr int kBoldWeight = 700;
// Cap for the b tag, which doubles the weight: 400 becomes 800, and a nested b gives 900, not
// 1600.
constexpr int kMaxWeight = 900;

// A text line may break after any of these characters. A blank at the break is dropped, while the
// other characters stay at the end of the first line.
const QString kBreakCharacters = QStringLiteral(" -.,!:;)}]?");
// The length of text first measured when a line has no length to start from.
constexpr qsizetype kFirstFitProbe = 64;

// Only trailing blanks are removed; tabs never reach here because PreprocessText turns them into
// tags or drops them.
QString TrimmedRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

} // namespace

// Starts with real font metrics, which SetMetrics can replace.
CUIHtmlDrawer::CUIHtmlDrawer()
    : m_metrics(std::make_unique<CUIFontMetrics>()), m_hHandCursor(LoadCursor(nullptr, IDC_HAND))
{
}

CUIHtmlDrawer::~CUIHtmlDrawer() = default;

void CUIHtmlDrawer::SetMetrics(std::unique_ptr<CUIMarkupMetrics> metrics)
{
    // A null metrics object is ignored, so m_metrics is never null.
    if (metrics == nullptr)
        return;
    m_metrics = std::move(metrics);
    // Recorded breaks hold widths from the old metrics, so they are dropped.
    m_recordedBreaks.clear();
}

QSize CUIHtmlDrawer::MeasureMarkup(const QString& text)
{
    // Justification from an earlier drawing must not widen measured text.
    SetTextJustification(0, 0);
    m_text = PreprocessText(text);
    // The table scan is rebuilt over the preprocessed text even when it is empty, so it always
    // matches m_text.
    m_scan.emplace(m_text);
    if (m_text.isEmpty())
        return QSize(0, 0);
    m_measuring = true;
    // Only the left edge and the width of the rectangle are used. A zero m_maxWidth means no
    // wrapping, since RenderText breaks lines only when it is positive.
    QSize size = LayoutBlocks(QRect(0, 0, m_maxWidth, 0));
    if (size.width() == 0 && size.height() == 0)
        m_text.clear();
    if (m_maxWidth > 0 && size.width() > m_maxWidth)
        size.setWidth(m_maxWidth);
    // One pixel is added to each side, so a 120 x 30 layout reports 121 x 31, saturating rather
    // than overflowing.
    return QSize(uimarkup::SaturatedAdd(size.width(), 1), uimarkup::SaturatedAdd(size.height(), 1));
}

void CUIHtmlDrawer::DrawMarkup(QPainter& dc, const QRect& rect)
{
    // Draws only what the last MeasureMarkup kept. The line, break and table records it made are
    // required.
    if (m_text.isEmpty())
        return;
    m_dc = &dc;
    m_measuring = false;
    // Areas are those of this drawing alone, so a hover style that changes sizes never leaves stale areas behind.
    m_links.clear();
    // Fonts, pens and clips set while drawing stay inside this save and restore.
    dc.save();
    LayoutBlocks(rect);
    dc.restore();
    m_dc = nullptr;
}

QString CUIHtmlDrawer::PreprocessText(const QString& text) const
{
    // Entities are replaced first, so a newline or tab they produce is handled like a typed one.
    QString result = m_styleSheet.ReplaceEntities(text);
    result.remove(u'\r');
    if (m_escapeSequences) {
        // With escape sequences on, newlines become break tags and tabs become tab tags; otherwise
        // both are dropped.
        result.replace(u'\n', QStringLiteral("<br>"));
        result.replace(u'\t', QStringLiteral("<t>"));
    } else {
        result.remove(u'\n');
        result.remove(u'\t');
    }
    return result;
}

QSize CUIHtmlDrawer::LayoutBlocks(const QRect& rect)
{
    // Only measuring clears the records; drawing keeps them and restarts the counters, so it
    // indexes the same lines, pieces, links and tables.
    if (m_measuring) {
        m_lines.clear();
        m_links.clear();
        m_animations.clear();
        m_tables.clear();
        m_recordedBreaks.clear();
    }
    m_pieceNumber = -1;
    m_lineNumber = 0;
    m_tableNumber = -1;
    m_tableDepth = 0;
    m_linkNumber = -1;
    m_animationNumber = -1;
    m_styleStack.clear();
    // The style starts from defaults plus the body rule, in both passes alike, so both pick the
    // same fonts.
    ResetStyle();
    m_styleSheet.ApplyTextStyle(QStringLiteral("body"), m_style, *m_metrics);
    SelectStyleFont();

    int width = 0;
    int top = rect.top();
    const Span whole = m_scan->Whole();
    qsizetype position = 0;
    while (position < m_text.size()) {
        // FindTag yields the next table's start, or a position at or past the end when there is
        // none, which ends the loop below.
        const qsizetype table = m_scan->FindTag(whole, position, CUIHtmlTableScan::Table);
        if (table > position) {
            // The text before a table is laid out as its own block, starting below the blocks
            // already placed.
            const QSize block =
                RenderTextBlock(m_text.mid(position, table - position), QRect(rect.left(), top, rect.width(), 0));
            width = std::max(width, block.width());
            top = uimarkup::SaturatedAdd(top, block.height());
        }
        if (table >= m_text.size())
            break;
        // The table spans from its tag to FindTableEnd, and layout resumes after it.
        const qsizetype end = m_scan->FindTableEnd(whole, table);
        const QSize block = RenderTable(Span{table, end}, QRect(rect.left(), top, rect.width(), 0));
        width = std::max(width, block.width());
        top = uimarkup::SaturatedAdd(top, block.height());
        position = end;
    }
    // The height is the distance from the rectangle's top to the bottom of the last block.
    return QSize(width, top - rect.top());
}

QSize CUIHtmlDrawer::RenderTextBlock(const QString& text, const QRect& rect)
{
    // Blocks nest, since table cells are laid out as blocks, so the enclosing block is saved and
    // restored at the end.
    const Block saved = m_block;
    m_block = Block{rect.left(), rect.left() + rect.width(), rect.top(), rect.left(), rect.left(), m_lineNumber, 0};
    StartLine();

    // Wrapping the run in body tags pushes the body style for the block and pops it again at the
    // end.
    const QString body = QStringLiteral("<body>") + text + QStringLiteral("</body>");
    QString pending;
    qsizetype i = 0;
    while (i < body.size()) {
        const qsizetype open = body.indexOf(u'<', i);
        if (open < 0) {
            pending += body.mid(i);
            break;
        }
        pending += body.mid(i, open - i);
        // A doubled '<' stands for one literal '<'.
        if (open + 1 < body.size() && body[open + 1] == u'<') {
            pending += u'<';
            i = open + 2;
            continue;
        }
        const qsizetype close = body.indexOf(u'>', open + 1);
        // An empty "<>", or a '<' with no '>' after it, is dropped, and scanning resumes after the
        // '<'.
        if (close < 0 || close == open + 1) {
            i = open + 1;
            continue;
        }
        // Text before a tag is laid out in the style in force before the tag.
        RenderText(pending);
        pending.clear();
        RenderTag(CUIHtmlTag::Parse(body.mid(open + 1, close - open - 1)));
        i = close + 1;
    }
    RenderText(pending);
    // The last line is closed only if something was placed on it. With wrapped set to 0 it is
    // never justified.
    if (m_block.pen != m_block.lineStart) {
        m_line.wrapped = 0;
        EndLine(1);
    }

    QSize result(m_block.resultWidth, m_block.lineTop - rect.top());
    // A line with percentage rules needs its fixed width plus that share of the block. For
    // example, with a 200-pixel widest line and a line of 151 fixed pixels plus a 50% rule, the
    // width grows to 151 + 100 = 251.
    if (m_measuring) {
        for (int line = m_block.firstLine; line < m_lineNumber && line < static_cast<int>(m_lines.size()); ++line) {
            const HTML_LINE& record = m_lines[static_cast<size_t>(line)];
            if (record.percent != 0)
                result.setWidth(std::max(
                    result.width(),
                    uimarkup::SaturatedAdd(record.width, uimarkup::MulDiv(result.width(), record.percent, 100))));
        }
    }
    m_block = saved;
    return result;
}

// Measuring appends a blank line record and starts at the left edge. Drawing loads the record for
// this line number and positions the pen from it.
void CUIHtmlDrawer::StartLine()
{
    if (m_measuring) {
        m_line = HTML_LINE{};
        m_line.align = m_style.horzAlign;
        m_lines.emplace_back();
        m_block.pen = m_block.left;
    } else {
        m_line =
            m_lineNumber < static_cast<int>(m_lines.size()) ? m_lines[static_cast<size_t>(m_lineNumber)] : HTML_LINE{};
        const int blockWidth = m_block.Width();
        // Percentages measured on rules become pixels of this block's width. With a 300-pixel
        // block, 50% adds 150.
        if (m_line.percent != 0)
            m_line.width = uimarkup::SaturatedAdd(m_line.width, uimarkup::MulDiv(blockWidth, m_line.percent, 100));
        // Only justified lines that wrapped spread the free width over their blanks, so a last or
        // broken line stays ragged.
        if (m_line.align == HTML_STYLE::AlignJustify && m_line.wrapped != 0)
            SetTextJustification(blockWidth - m_line.width, m_line.spaces);
        else
            SetTextJustification(0, 0);
        const int free = blockWidth - m_line.width;
        m_block.pen = m_block.left;
        // With a 300-pixel block and a 200-pixel line, centring starts the pen 50 pixels in, and
        // right alignment starts it 100 pixels in.
        if (m_line.align == HTML_STYLE::AlignCenter)
            m_block.pen += free / 2;
        else if (m_line.align == HTML_STYLE::AlignRight)
            m_block.pen += free;
        // Counts down as parts are drawn, so DrawTextPart knows when it is drawing the line's last
        // part.
        m_drawRemaining = m_line.width;
        m_drawSpaces = m_line.spaces;
    }
    // A pen still at lineStart means nothing has been placed on the line yet.
    m_block.lineStart = m_block.pen;
}

void CUIHtmlDrawer::EndLine(int breaks)
{
    if (m_measuring) {
        // A line that nothing raised takes the font's full height.
        if (m_line.height == 0)
            m_line.height = m_metrics->Height();
        m_block.resultWidth = std::max(m_block.resultWidth, m_block.pen - m_block.left);
        m_line.width = m_block.pen - m_block.left;
        // From here on, the stored height includes the deepest descent, and drawing relies on
        // that.
        m_line.height += m_line.descent;
        const auto index = static_cast<size_t>(m_lineNumber);
        if (index >= m_lines.size())
            m_lines.resize(index + 1);
        m_lines[index] = m_line;
    }
    // Both passes count lines the same way, so drawing loads the record measuring wrote.
    ++m_lineNumber;
    // A count below 1 counts as 1; otherwise the line height is multiplied, so 3 breaks of a
    // 16-pixel line move down 48 pixels.
    m_block.lineTop =
        uimarkup::SaturatedAdd(m_block.lineTop, static_cast<long long>(std::max(breaks, 1)) * m_line.height);
    StartLine();
}

// Measuring only raises the line's ascent part and its descent and keeps the top. Drawing places
// the text top by the vertical alignment within the final line height.
int CUIHtmlDrawer::AlignTextVertically(int lineTop, int height)
{
    const int ascent = m_metrics->Ascent();
    if (m_measuring) {
        m_line.descent = std::max(m_line.descent, height - ascent);
        m_line.height = std::max(m_line.height, ascent);
        return lineTop;
    }
    switch (m_style.vertAlign) {
    case HTML_STYLE::VAlignTop:
        return lineTop;
    case HTML_STYLE::VAlignMiddle:
        return lineTop + (m_line.height - m_metrics->Height()) / 2;
    case HTML_STYLE::VAlignBottom:
        return lineTop + m_line.height - ascent;
    default:
        // Baseline: the text's baseline sits at height minus descent. For a 20-pixel line with a
        // 4-pixel descent and a 12-pixel ascent, the text top is lineTop + 4.
        return lineTop + m_line.height - ascent - m_line.descent;
    }
}

// Images raise only the line height, not its descent. When drawn, a baseline-aligned image has its
// bottom on the line's baseline.
int CUIHtmlDrawer::AlignImageVertically(int lineTop, int height)
{
    if (m_measuring) {
        m_line.height = std::max(m_line.height, height);
        return lineTop;
    }
    switch (m_style.vertAlign) {
    case HTML_STYLE::VAlignTop:
        return lineTop;
    case HTML_STYLE::VAlignMiddle:
        return lineTop + (m_line.height - height) / 2;
    case HTML_STYLE::VAlignBottom:
        return lineTop + m_line.height - height;
    default:
        return lineTop + m_line.height - m_line.descent - height;
    }
}

void CUIHtmlDrawer::AdvanceTab(int stops)
{
    // Zero stops count as one, and a negative count by its size.
    long long remaining = stops == 0 ? 1 : std::abs(static_cast<long long>(stops));
    long long pen = m_block.pen;
    // Stops are measured from the block's left edge, and reaching the next stop counts as the
    // first. With a 40-pixel tab width, a pen 10 pixels in and 2 stops moves 30 then 40, for an
    // advance of 70.
    const int offset = (m_block.pen - m_block.left) % kTabWidth;
    if (offset != 0) {
        pen += kTabWidth - offset;
        --remaining;
    }
    pen += remaining * kTabWidth;
    const int advance = uimarkup::ClampToInt(pen - m_block.pen);
    AdvancePen(advance, advance);
}

// The pen moves by the drawn width; the line width still to be drawn shrinks by the width measuring gave the piece.
void CUIHtmlDrawer::AdvancePen(int measuredWidth, int drawnWidth)
{
    m_block.pen = uimarkup::SaturatedAdd(m_block.pen, drawnWidth);
    m_drawRemaining -= measuredWidth;
}

// Where a text breaks that may not fit between the pen and the right edge (`room`). A text that fits is the part
// whole. Otherwise it breaks after the last break character whose preceding text fits, blanks around the break
// dropped; with none, and on an empty line, after the last character that fits (at least one); else nowhere, the
// whole text going to the next line.
CUIHtmlDrawer::TextSplit CUIHtmlDrawer::SplitToFit(QStringView text, int room, bool lineEmpty, qsizetype hint) const
{
    // roomFrom and roomBelow bound the rooms for which this same split holds, so BreakLine can
    // reuse it when drawing.
    const FittingPrefix fitting = LongestFittingPrefix(text, room, hint);
    TextSplit split;
    split.fitting = fitting.length;
    split.roomFrom = fitting.width;
    split.roomBelow = fitting.overflowWidth;
    // The whole text fits, so the rest is empty and the line continues.
    if (fitting.length == text.size()) {
        split.partLength = split.restStart = text.size();
        split.partWidth = fitting.width;
        return split;
    }
    qsizetype remembered = -1;
    // With negative room nothing fits, so no break character is searched.
    if (room >= 0) {
        // The search starts at the first character that did not fit, since a break character there
        // may overflow and still be dropped if blank. Index 0 is never used. For example, with
        // "hello world" and room for "hello", index 5 is the blank, so the part is "hello" and the
        // rest starts at "world".
        for (qsizetype k = std::min(fitting.length, text.size() - 1); k > 0 && remembered < 0; --k) {
            if (kBreakCharacters.contains(text[k]))
                remembered = k;
        }
    }
    if (remembered > 0) {
        split.partLength = remembered + 1;
        while (split.partLength > 0 && text[split.partLength - 1] == u' ')
            --split.partLength;
        split.restStart = remembered + 1;
        while (split.restStart < text.size() && text[split.restStart] == u' ')
            ++split.restStart;
        // The part is measured again because the blanks dropped before the break changed its
        // length.
        split.partWidth = TextWidth(text.left(split.partLength).toString());
        // Any room that holds the text before the break character and not one character more than fitted breaks there.
        if (split.partLength == remembered)
            split.roomFrom = split.partWidth;
    } else if (lineEmpty) {
        split.partLength = split.restStart = std::max<qsizetype>(fitting.length, 1);
        split.partWidth =
            fitting.length == split.partLength ? fitting.width : TextWidth(text.left(split.partLength).toString());
    } else {
        // Nothing goes on this line, so the text moves whole to a fresh line, for any room below
        // roomBelow.
        split.roomFrom = 0;
    }
    return split;
}

// The longest beginning of `text` no wider than `room`, with its width and the width of one character more. Widths
// grow with the length, so the search gallops from `hint` (the length that fitted the line before) and halves the
// step between a length that fits and one that does not: a line costs a few measurements of about its own length,
// however long the text.
CUIHtmlDrawer::FittingPrefix CUIHtmlDrawer::LongestFittingPrefix(QStringView text, int room, qsizetype hint) const
{
    FittingPrefix fitting;
    // Negative room leaves length 0 with no widths.
    if (room < 0)
        return fitting;
    // One past the end means no overflowing length is known. Throughout the search, fitting.length
    // < overflowing.
    qsizetype overflowing = text.size() + 1;
    const auto fits = [&](qsizetype length) {
        const int width = TextWidth(text.left(length).toString());
        if (width <= room) {
            fitting.length = length;
            fitting.width = width;
            return true;
        }
        overflowing = length;
        fitting.overflowWidth = width;
        return false;
    };
    // The first probe is the hint, or 64 characters when there is none, clamped to 1 and the text
    // length.
    const qsizetype start = std::clamp<qsizetype>(hint > 0 ? hint : kFirstFitProbe, 1, text.size());
    if (fits(start)) {
        // Growing from a hint steps 1, 2, 4 past it; without one, the steps double the probe. For
        // a 500-character text, the probes are 64, 128, 256 and then 500.
        for (qsizetype step = hint > 0 ? 1 : start; fitting.length < text.size(); step *= 2) {
            if (!fits(std::min(fitting.length + step, text.size())))
                break;
        }
    } else {
        // When the first probe overflows, it backs off by 1, 2, 4 until a length fits or the
        // overflow reaches length 1.
        for (qsizetype step = 1; fitting.length == 0 && overflowing > 1; step *= 2)
            fits(std::max<qsizetype>(overflowing - step, 1));
    }
    // Bisection stops when the two lengths are adjacent. The last overflow then measured was one
    // character past the fit, which gives overflowWidth.
    while (overflowing - fitting.length > 1)
        fits(fitting.length + (overflowing - fitting.length) / 2);
    return fitting;
}

void CUIHtmlDrawer::RenderText(const QString& piece)
{
    // The case change comes before measuring, so widths match the painted text.
    const QString text = TransformText(piece);
    // Nothing below adds pieces, so the record stays where it is.
    RecordedBreaks* recorded = RecordedBreaksOf(text);
    size_t nextBreak = 0;
    qsizetype start = 0;
    qsizetype hint = 0;
    while (start < text.size()) {
        // Splitting measures plain widths; justification for drawing is set again in DrawTextPart.
        SetTextJustification(0, 0);
        const QStringView rest = QStringView(text).mid(start);
        // In measuring, this also raises the line's height and descent for the current font.
        const int top = AlignTextVertically(m_block.lineTop, m_metrics->Height());
        TextSplit split;
        // Wrapping needs a maximum width and a block with positive width; otherwise the rest goes
        // on the line whole.
        if (m_maxWidth > 0 && m_block.Width() > 0) {
            const LineBreak line{start, m_block.right - m_block.pen, m_block.pen == m_block.lineStart, hint, {}};
            split = BreakLine(recorded, nextBreak, rest, line);
            // The length that fitted this line starts the search for the next.
            hint = split.fitting;
        } else {
            split.partLength = split.restStart = rest.size();
            split.partWidth = TextWidth(rest.toString());
        }
        const QStringView part = rest.left(split.partLength);
        if (m_measuring) {
            m_line.align = m_style.horzAlign;
            // Blanks are counted so that drawing can later spread justification over them.
            m_line.spaces += static_cast<int>(part.count(u' '));
            AdvancePen(split.partWidth, split.partWidth);
        } else if (split.partWidth > 0) {
            DrawTextPart(part.toString(), split.partWidth, top);
        }
        // When text remains, the line ends marked as wrapped. A split of nothing on a nonempty
        // line retries the same text on the fresh empty line, where at least one character is
        // placed.
        if (split.restStart < rest.size()) {
            m_line.wrapped = 1;
            EndLine(1);
        }
        // restStart already skips the blanks dropped at the break.
        start += split.restStart;
    }
}

// Measuring records where each text piece broke; drawing the same piece in the same font takes a break from there,
// instead of measuring the text again, when it comes at the same place of the piece with a room that breaks it the
// same way.
CUIHtmlDrawer::RecordedBreaks* CUIHtmlDrawer::RecordedBreaksOf(const QString& text)
{
    // The piece number advances in both passes, so drawing finds the record of the same piece.
    const auto piece = static_cast<size_t>(++m_pieceNumber);
    if (m_measuring) {
        m_recordedBreaks.push_back(RecordedBreaks{text, m_font, {}});
        return &m_recordedBreaks.back();
    }
    // Changed text, a changed font, or a piece measuring never saw is split afresh.
    if (piece >= m_recordedBreaks.size())
        return nullptr;
    RecordedBreaks& recorded = m_recordedBreaks[piece];
    return recorded.text == text && recorded.font == m_font ? &recorded : nullptr;
}

CUIHtmlDrawer::TextSplit CUIHtmlDrawer::BreakLine(RecordedBreaks* recorded, size_t& next, QStringView rest,
                                                  LineBreak line)
{
    // Recorded breaks are reused in order, only when drawing, and only for the same start in the
    // piece, the same line emptiness, and a room inside the range where the split is unchanged.
    if (recorded != nullptr && !m_measuring && next < recorded->breaks.size()) {
        const LineBreak& earlier = recorded->breaks[next];
        if (earlier.start == line.start && earlier.lineEmpty == line.lineEmpty && line.room >= 0 &&
            earlier.split.roomFrom <= line.room && line.room < earlier.split.roomBelow) {
            ++next;
            return earlier.split;
        }
        // On a miss this line is split afresh. `next` stays put, so the following line compares
        // against the same record.
        recorded = nullptr;
    }
    line.split = SplitToFit(rest, line.room, line.lineEmpty, line.hint);
    // Only splits with real room are recorded; negative room always splits to nothing.
    if (recorded != nullptr && m_measuring && line.room >= 0)
        recorded->breaks.push_back(line);
    return line.split;
}

// `measuredWidth` is the width of `part` without justification.
void CUIHtmlDrawer::DrawTextPart(QString part, int measuredWidth, int top)
{
    // A trailing blank is trimmed only on the line's last part, the one whose measured width
    // equals what remains. Such a blank is neither painted nor spread.
    const bool trimmed = m_drawRemaining == measuredWidth && part.endsWith(u' ');
    if (trimmed)
        part = TrimmedRight(part);
    // The extra width is the room right of the pen minus what remains to draw, spread over the
    // blanks not yet drawn. For example, 100 pixels of room with 80 remaining over 4 blanks gives
    // 5 more pixels per blank.
    if (m_line.align == HTML_STYLE::AlignJustify && m_line.wrapped != 0)
        SetTextJustification(uimarkup::ClampToInt(m_block.right - m_block.pen - m_drawRemaining), m_drawSpaces);
    const bool justified = m_justifyBreaks > 0 && m_justifyExtra > 0;
    // A trimmed or justified part is measured again so the pen and the link area match what is
    // painted.
    const int width = trimmed || justified ? TextWidth(part) : measuredWidth;
    const QRect area(m_block.pen, top, width, m_metrics->Height());
    if (m_style.linkKind != HTML_STYLE::LinkNone)
        RecordLink(area);
    PaintText(m_block.pen, top, part);
    // Overlines are stroked here, along the text's top edge, 2 pixels thick from bold weight up.
    if (m_style.overline)
        m_drawManager.StrokeLine(*m_dc, area.left(), top, area.left() + width, top, m_style.textColor,
                                 m_style.fontWeight >= kBoldWeight ? 2 : 1);
    // Blanks drawn are taken off, so later parts of the line spread what is left.
    m_drawSpaces -= static_cast<int>(part.count(u' '));
    // The pen moves by the drawn width, while the remaining width shrinks by the measured one, so
    // the last-part test above stays exact.
    AdvancePen(measuredWidth, width);
}

void CUIHtmlDrawer::PaintText(int x, int top, const QString& text)
{
    QPainter& dc = *m_dc;
    // The opaque background covers the justified width, because TextWidth includes justification.
    if (m_style.bkMode == HTML_STYLE::BkOpaque)
        dc.fillRect(QRect(x, top, TextWidth(text), m_metrics->Height()), QColorFromColorRef(m_style.bkColor));
    dc.setFont(m_metrics->PaintFont());
    dc.setPen(QColorFromColorRef(m_style.textColor));
    const int baseline = top + m_metrics->Ascent();
    // Text with no justification or no blanks is drawn in one call.
    if (m_justifyBreaks <= 0 || m_justifyExtra <= 0 || !text.contains(u' ')) {
        dc.drawText(QPoint(x, baseline), text);
        return;
    }
    // Drawn word by word. Each blank gets the space width plus its share, and the first extra
    // modulo breaks blanks get one pixel more: with 7 extra over 3 blanks, the shares are 3, 2 and
    // 2.
    int pen = x;
    int space = 0;
    qsizetype start = 0;
    // The loop runs to one past the end, so the word after the last blank is drawn too.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u' ', start);
        if (end < 0)
            end = text.size();
        const QString word = text.mid(start, end - start);
        dc.drawText(QPoint(pen, baseline), word);
        pen += m_metrics->TextWidth(word);
        if (end < text.size()) {
            pen += m_metrics->TextWidth(QStringLiteral(" "));
            if (space < m_justifyBreaks)
                pen += m_justifyExtra / m_justifyBreaks + (space < m_justifyExtra % m_justifyBreaks ? 1 : 0);
            ++space;
        }
        start = end + 1;
    }
}

QString CUIHtmlDrawer::TransformText(const QString& text) const
{
    switch (m_style.textTransform) {
    case HTML_STYLE::TransformUpper:
        return text.toUpper();
    case HTML_STYLE::TransformLower:
        return text.toLower();
    // Lower-cases everything, then upper-cases an ASCII letter at the start or after a blank:
    // "hello WORLD" becomes "Hello World".
    case HTML_STYLE::TransformCapitalize: {
        QString result = text.toLower();
        for (qsizetype i = 0; i < result.size(); ++i) {
            if ((i == 0 || result[i - 1] == u' ') && result[i] >= u'a' && result[i] <= u'z')
                result[i] = result[i].toUpper();
        }
        return result;
    }
    default:
        return text;
    }
}

// Like the platform's text justification: extra pixels spread over the blanks of the texts measured and drawn next.
void CUIHtmlDrawer::SetTextJustification(int extra, int breaks)
{
    m_justifyExtra = extra;
    m_justifyBreaks = breaks;
}

// The per-blank shares follow the same order as PaintText, so measured and painted widths agree.
// Blanks beyond the number of breaks add nothing.
int CUIHtmlDrawer::TextWidth(const QString& text) const
{
    int width = m_metrics->TextWidth(text);
    if (m_justifyBreaks <= 0 || m_justifyExtra <= 0)
        return width;
    const int blanks = static_cast<int>(std::min<qsizetype>(text.count(u' '), m_justifyBreaks));
    for (int space = 0; space < blanks; ++space)
        width += m_justifyExtra / m_justifyBreaks + (space < m_justifyExtra % m_justifyBreaks ? 1 : 0);
    return width;
}

void CUIHtmlDrawer::ResetStyle()
{
    m_style = HTML_STYLE{};
}

bool CUIHtmlDrawer::SaveOrRestoreStyle(bool closing)
{
    if (!closing) {
        // The style before the tag is pushed, carrying the tag's style name set by RenderTag.
        m_styleStack.push_back(m_style);
        return true;
    }
    // A closing tag restores only when it matches the most recent opening. In "<b><i></b>", the
    // </b> is ignored and the italic stays on, while "</i></b>" undoes both.
    const bool matches = !m_styleStack.empty() && m_styleStack.back().name == m_style.name;
    if (matches) {
        m_style = m_styleStack.back();
        m_styleStack.pop_back();
    }
    m_style.name.clear();
    return matches;
}

// m_font also keys the recorded breaks, so it must follow every style change in both passes.
void CUIHtmlDrawer::SelectStyleFont()
{
    m_font = UIMarkupFont{m_style.fontHeight, m_style.fontWeight, m_style.italic,
                          m_style.underline,  m_style.strikeOut,  m_style.faceName};
    m_metrics->SelectFont(m_font);
}

void CUIHtmlDrawer::RenderTag(const CUIHtmlTag& tag)
{
    // Unknown tags are dropped, while the text around them stays.
    const auto found = TagTable().constFind(tag.BaseName());
    if (found == TagTable().cend())
        return;
    const TagInfo& info = found.value();
    // Action tags run in their closing form as well.
    if (info.styleName.isEmpty()) {
        RunTag(info.number, tag);
        return;
    }
    m_style.name = info.styleName;
    if (tag.IsClosing()) {
        if (SaveOrRestoreStyle(true))
            SelectStyleFont();
        return;
    }
    // Pushed before the effect, so the closing tag returns to the style before it.
    SaveOrRestoreStyle(false);
    ApplyTagEffect(info.number, tag);
    SelectStyleFont();
}

void CUIHtmlDrawer::ApplyTagEffect(int number, const CUIHtmlTag& tag)
{
    switch (number) {
    case TagBold:
        // Doubling makes bold relative: 400 becomes 800, and a nested b gives 900.
        m_style.fontWeight = std::min(m_style.fontWeight * 2, kMaxWeight);
        break;
    case TagItalic:
        // Italic, underline and strike-out toggle, so nesting the same tag twice switches the
        // effect off again.
        m_style.italic = !m_style.italic;
        break;
    case TagUnderline:
        m_style.underline = !m_style.underline;
        break;
    case TagStrikeOut:
        m_style.strikeOut = !m_style.strikeOut;
        break;
    case TagFont:
        ApplyFontAttributes(tag.attributes);
        break;
    case TagLeft:
    case TagCenter:
    case TagRight:
    case TagJustify:
        m_style.horzAlign = number - TagLeft;
        break;
    case TagBaseline:
        m_style.vertAlign = HTML_STYLE::VAlignBaseline;
        break;
    case TagTop:
        m_style.vertAlign = HTML_STYLE::VAlignTop;
        break;
    case TagVCenter:
        m_style.vertAlign = HTML_STYLE::VAlignMiddle;
        break;
    case TagBottom:
        m_style.vertAlign = HTML_STYLE::VAlignBottom;
        break;
    case TagSheetStyle:
        m_styleSheet.ApplyTextStyle(tag.BaseName(), m_style, *m_metrics);
        break;
    case TagSpan:
        // Each class attribute applies the sheet's rule for "." plus the class name, in attribute
        // order.
        for (const HTML_ATTRIBUTE& attribute : CUIHtmlTag::ReadAttributes(tag.attributes)) {
            if (attribute.name == u"class")
                m_styleSheet.ApplyTextStyle(QStringLiteral(".") + attribute.value, m_style, *m_metrics);
        }
        break;
    case TagLink:
        OpenHyperlink(tag.attributes);
        break;
    default:
        break;
    }
}

void CUIHtmlDrawer::RunTag(int number, const CUIHtmlTag& tag)
{
    switch (number) {
    case TagRule:
        RenderRule(tag.attributes);
        break;
    case TagBreak:
        // A break line is not wrapped, so it stays unjustified. The tag's count gives the number
        // of line heights to move down.
        m_line.wrapped = 0;
        EndLine(tag.Count(1));
        break;
    case TagTab:
        AdvanceTab(tag.Count(1));
        break;
    case TagString:
        RenderString(tag.attributes);
        break;
    case TagBitmap:
        RenderBitmap(ReadImageAttributes(tag.attributes));
        break;
    case TagIcon:
        RenderIcon(ReadImageAttributes(tag.attributes));
        break;
    case TagImageList:
        RenderStrip(ReadImageAttributes(tag.attributes));
        break;
    case TagXImage:
        RenderXImage(ReadImageAttributes(tag.attributes));
        break;
    default:
        break;
    }
}

void CUIHtmlDrawer::ApplyFontAttributes(const QString& attributes)
{
    for (const HTML_ATTRIBUTE& attribute : CUIHtmlTag::ReadAttributes(attributes)) {
        const QString& value = attribute.value;
        if (attribute.name == u"face") {
            m_style.faceName = value;
        } else if (attribute.name == u"size") {
            // A size converts relative to the current font height.
            m_style.fontHeight = CUIHtmlStyleSheet::ConvertLength(value, m_style.fontHeight, true, *m_metrics);
        } else if (attribute.name == u"color") {
            m_style.textColor = m_styleSheet.ParseColor(value, m_style.textColor);
        } else if (attribute.name == u"weight") {
            m_style.fontWeight = CUIHtmlStyleSheet::ParseFontWeight(value);
        } else if (attribute.name == u"bkgnd") {
            // An empty value or "transparent" turns the background off; any other value paints it
            // in the parsed colour.
            if (value.isEmpty() || value == u"transparent") {
                m_style.bkMode = HTML_STYLE::BkTransparent;
            } else {
                m_style.bkMode = HTML_STYLE::BkOpaque;
                m_style.bkColor = m_styleSheet.ParseColor(value, m_style.bkColor);
            }
        } else if (attribute.name == u"style") {
            // Letters b, i, u, s and o switch an effect on; a preceding '-' switches off only the
            // next recognised letter, while '+' is the default. "-bi" turns bold off and italic
            // on. Other characters are skipped without ending a '-'.
            bool off = false;
            for (QChar c : value) {
                if (c == u'-' || c == u'+') {
                    off = c == u'-';
                    continue;
                }
                if (c == u'b')
                    m_style.fontWeight = off ? 400 : kBoldWeight;
                else if (c == u'i')
                    m_style.italic = !off;
                else if (c == u'u')
                    m_style.underline = !off;
                else if (c == u's')
                    m_style.strikeOut = !off;
                else if (c == u'o')
                    m_style.overline = !off;
                else
                    continue;
                off = false;
            }
        }
    }
}

void CUIHtmlDrawer::OpenHyperlink(const QString& attributes)
{
    // Without href or msg, the link is a message link with empty text. When both are given, the
    // later one wins.
    m_style.linkKind = HTML_STYLE::LinkMessage;
    m_style.linkText.clear();
    for (const HTML_ATTRIBUTE& attribute : CUIHtmlTag::ReadAttributes(attributes)) {
        if (attribute.name == u"href") {
            m_style.linkKind = HTML_STYLE::LinkTarget;
            m_style.linkText = attribute.value;
        } else if (attribute.name == u"msg") {
            m_style.linkKind = HTML_STYLE::LinkMessage;
            m_style.linkText = attribute.value;
        }
    }
    // Links are numbered in both passes alike. The hot link takes the hover rule while measuring
    // too, so layout follows its hover size.
    ++m_linkNumber;
    m_styleSheet.ApplyTextStyle(m_linkNumber == m_hotLink ? QStringLiteral("a:hover") : QStringLiteral("a:link"),
                                m_style, *m_metrics);
}

void CUIHtmlDrawer::RenderRule(const QString& attributes)
{
    // A copy is styled so the hr rule does not change the running style. The thickness defaults to
    // 1 unless the sheet sets it.
    HTML_STYLE rule = m_style;
    rule.borderWidth = 1;
    m_styleSheet.ApplyTextStyle(QStringLiteral("hr"), rule, *m_metrics);
    int thickness = rule.borderWidth;
    COLORREF color = rule.textColor;
    bool percent = true;
    int width = 100;
    for (const HTML_ATTRIBUTE& attribute : CUIHtmlTag::ReadAttributes(attributes)) {
        if (attribute.name == u"width") {
            // A width ending in '%' is a share of the block (by default 100%); any other width is
            // a length in pixels.
            percent = attribute.value.endsWith(u'%');
            width = percent ? uimarkup::LeadingNumber(attribute.value)
                            : CUIHtmlStyleSheet::ConvertLength(attribute.value, 0, false, *m_metrics);
        } else if (attribute.name == u"size") {
            thickness = CUIHtmlStyleSheet::ConvertLength(attribute.value, thickness, false, *m_metrics);
        } else if (attribute.name == u"color") {
            color = m_styleSheet.ParseColor(attribute.value, color);
        }
    }
    // Measuring adds the rule's percent to the line and takes 1 pixel for a percentage rule, or
    // its full width for a fixed one.
    if (m_measuring) {
        if (percent)
            m_line.percent = uimarkup::SaturatedAdd(m_line.percent, width);
        m_line.height = std::max(m_line.height, thickness + kRuleExtraHeight);
        m_line.align = m_style.horzAlign;
        const int measured = percent ? 1 : width;
        AdvancePen(measured, measured);
        return;
    }
    // When drawn, 50% of a 300-pixel block gives 150 pixels. The rule is stroked across the middle
    // of the line.
    const int drawn = uimarkup::ClampCoordinate(percent ? uimarkup::MulDiv(m_block.Width(), width, 100) : width);
    if (thickness > 0) {
        const int y = m_block.lineTop + m_line.height / 2;
        m_drawManager.StrokeLine(*m_dc, m_block.pen, y, uimarkup::SaturatedAdd(m_block.pen, drawn), y, color,
                                 thickness);
    }
    AdvancePen(drawn, drawn);
}

void CUIHtmlDrawer::RenderString(const QString& attributes)
{
    int id = 0;
    bool fromModule = false;
    QString module;
    for (const HTML_ATTRIBUTE& attribute : CUIHtmlTag::ReadAttributes(attributes)) {
        // The later id attribute wins, and it also decides whether srcdll names the module.
        if (attribute.name == u"idres" || attribute.name == u"iddll") {
            id = CUIHtmlStyleSheet::ConvertLength(attribute.value, 0, false, *m_metrics);
            fromModule = attribute.name == u"iddll";
        } else if (attribute.name == u"srcdll") {
            module = attribute.value;
        }
    }
    // Id 0 places nothing.
    if (id == 0)
        return;
    const HMODULE source = fromModule && !module.isEmpty() ? GetModuleHandle(module) : GetProgramModule();
    const QString text = LoadModuleString(source, static_cast<std::uint32_t>(id));
    // The string is placed unwrapped as one piece, with the same width in both passes.
    const int width = TextWidth(text);
    const int top = AlignTextVertically(m_block.lineTop, m_metrics->Height());
    if (!m_measuring) {
        if (m_style.linkKind != HTML_STYLE::LinkNone)
            RecordLink(QRect(m_block.pen, top, width, m_metrics->Height()));
        PaintText(m_block.pen, top, text);
    }
    AdvancePen(width, width);
}

QString CUIHtmlDrawer::GetResourceStringLine(std::uint32_t id, int line)
{
    // A zero id or a negative line gives an empty string, as does a line past the end.
    if (id == 0 || line < 0)
        return {};
    const QString text = LoadModuleString(GetProgramModule(), id);
    const QStringList lines = text.split(u'\n');
    return line < lines.size() && !text.isEmpty() ? lines[line] : QString();
}

void CUIHtmlDrawer::SetCssStyles(const QString& text)
{
    m_styleSheet.SetCssStyles(text);
}

void CUIHtmlDrawer::SetCssStyles(std::uint32_t resourceId, const QString& moduleFileName)
{
    // An empty file name means the program's own module. A module that cannot be found leaves the
    // styles unchanged.
    const HMODULE module = moduleFileName.isEmpty() ? GetProgramModule() : GetModuleHandle(moduleFileName);
    if (module == nullptr)
        return;
    const QString text = LoadModuleString(module, resourceId);
    // A null string is passed on as empty style text.
    m_styleSheet.SetCssStyles(text.isNull() ? QStringLiteral("") : text);
}

void CUIHtmlDrawer::SetTextStyle(const QString& selector, const QString& declarations)
{
    m_styleSheet.SetTextStyle(selector, declarations);
}
