#include "UIHtmlDrawer.h"

#include "UIFontMetrics.h"
#include "UIHtmlTableScan.h"
#include "UIHtmlTag.h"
#include "UIMarkupNumbers.h"
#include "UIModuleResources.h"
#include "sys/Module.h"

#include <QDesktopServices>
#include <QHash>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace {

using uicolor::ColorRef;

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

struct TagInfo
{
    int number = 0;
    QString styleName;
};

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
        for (const char* name :
             {"body", "h1", "h2", "h3", "h4", "h5", "h6", "code", "pre", "big", "small", "sub", "sup"})
            tags.insert(QLatin1String(name), {TagSheetStyle, QLatin1String(name)});
        return tags;
    }();
    return table;
}

// Image drop shadows, fixed for every drawer.
constexpr int kShadowOffset = 4;
constexpr int kShadowBlur = 7;
constexpr ColorRef kShadowColor = uicolor::MakeColorRef(127, 127, 127);
// The system icon size that icon sizes in percent refer to.
constexpr int kSystemIconSize = 32;
constexpr int kRuleExtraHeight = 8;
constexpr int kBoldWeight = 700;
constexpr int kMaxWeight = 900;

const QString kBreakCharacters = QStringLiteral(" -.,!:;)}]?");

int SaturatedAdd(int a, long long b)
{
    return uimarkup::ClampToInt(a + b);
}

QString TrimmedRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

QString TrimmedLeft(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    return text.mid(start);
}

unsigned ImageStyleLetters(const QString& value)
{
    unsigned style = 0;
    for (QChar c : value) {
        if (c == u'g')
            style |= CUIDrawManager::ImgGray;
        else if (c == u'd')
            style |= CUIDrawManager::ImgDarker;
        else if (c == u'l')
            style |= CUIDrawManager::ImgLighter;
        else if (c == u's')
            style |= CUIDrawManager::ImgShadowBlur;
    }
    return style;
}

bool HasShadow(unsigned style)
{
    return (style & (CUIDrawManager::ImgShadow | CUIDrawManager::ImgShadowBlur)) != 0;
}

int SizeOf(bool percent, int value, int whole)
{
    const int size = percent ? uimarkup::MulDiv(whole, value, 100) : value;
    return std::clamp(size, -CUIHtmlStyleSheet::kMaxLength, CUIHtmlStyleSheet::kMaxLength);
}

} // namespace

CUIHtmlDrawer::CUIHtmlDrawer() : m_metrics(std::make_unique<CUIFontMetrics>()) {}

CUIHtmlDrawer::~CUIHtmlDrawer() = default;

void CUIHtmlDrawer::SetMetrics(std::unique_ptr<CUIMarkupMetrics> metrics)
{
    if (metrics != nullptr)
        m_metrics = std::move(metrics);
}

QSize CUIHtmlDrawer::MeasureMarkup(const QString& text)
{
    SetTextJustification(0, 0);
    m_text = PreprocessText(text);
    if (m_text.isEmpty())
        return QSize(0, 0);
    m_measuring = true;
    QSize size = LayoutBlocks(QRect(0, 0, m_maxWidth, 0));
    if (size.width() == 0 && size.height() == 0)
        m_text.clear();
    if (m_maxWidth > 0 && size.width() > m_maxWidth)
        size.setWidth(m_maxWidth);
    return QSize(SaturatedAdd(size.width(), 1), SaturatedAdd(size.height(), 1));
}

void CUIHtmlDrawer::DrawMarkup(QPainter& dc, const QRect& rect)
{
    if (m_text.isEmpty())
        return;
    m_dc = &dc;
    m_measuring = false;
    // Areas are those of this drawing alone, so a hover style that changes sizes never leaves stale areas behind.
    m_links.clear();
    dc.save();
    LayoutBlocks(rect);
    dc.restore();
    m_dc = nullptr;
}

QString CUIHtmlDrawer::PreprocessText(const QString& text) const
{
    QString result = m_styleSheet.ReplaceEntities(text);
    result.remove(u'\r');
    if (m_escapeSequences) {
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
    if (m_measuring) {
        m_lines.clear();
        m_links.clear();
        m_animations.clear();
        m_tables.clear();
    }
    m_lineNumber = 0;
    m_tableNumber = -1;
    m_linkNumber = -1;
    m_animationNumber = -1;
    m_styleStack.clear();
    ResetStyle();
    m_styleSheet.ApplyTextStyle(QStringLiteral("body"), m_style, *m_metrics);
    SelectStyleFont();

    int width = 0;
    int top = rect.top();
    qsizetype position = 0;
    while (position < m_text.size()) {
        const qsizetype table = CUIHtmlTag::FindTag(m_text, position, u"table");
        if (table > position) {
            const QSize block =
                RenderTextBlock(m_text.mid(position, table - position), QRect(rect.left(), top, rect.width(), 0));
            width = std::max(width, block.width());
            top = SaturatedAdd(top, block.height());
        }
        if (table >= m_text.size())
            break;
        const qsizetype end = CUIHtmlTableScan::FindTableEnd(m_text, table);
        const QSize block = RenderTable(m_text.mid(table, end - table), QRect(rect.left(), top, rect.width(), 0));
        width = std::max(width, block.width());
        top = SaturatedAdd(top, block.height());
        position = end;
    }
    return QSize(width, top - rect.top());
}

QSize CUIHtmlDrawer::RenderTextBlock(const QString& text, const QRect& rect)
{
    const Block saved = m_block;
    m_block = Block{rect.left(), rect.left() + rect.width(), rect.top(), rect.left(), rect.left(), m_lineNumber, 0};
    StartLine();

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
        if (open + 1 < body.size() && body[open + 1] == u'<') {
            pending += u'<';
            i = open + 2;
            continue;
        }
        const qsizetype close = body.indexOf(u'>', open + 1);
        if (close < 0 || close == open + 1) {
            i = open + 1;
            continue;
        }
        RenderText(pending);
        pending.clear();
        RenderTag(CUIHtmlTag::Parse(body.mid(open + 1, close - open - 1)));
        i = close + 1;
    }
    RenderText(pending);
    if (m_block.pen != m_block.lineStart) {
        m_line.wrapped = 0;
        EndLine(1);
    }

    QSize result(m_block.resultWidth, m_block.lineTop - rect.top());
    if (m_measuring) {
        for (int line = m_block.firstLine; line < m_lineNumber && line < static_cast<int>(m_lines.size()); ++line) {
            const HTML_LINE& record = m_lines[static_cast<size_t>(line)];
            if (record.percent != 0)
                result.setWidth(std::max(
                    result.width(), SaturatedAdd(record.width, uimarkup::MulDiv(result.width(), record.percent, 100))));
        }
    }
    m_block = saved;
    return result;
}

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
        if (m_line.percent != 0)
            m_line.width += uimarkup::MulDiv(blockWidth, m_line.percent, 100);
        if (m_line.align == HTML_STYLE::AlignJustify && m_line.wrapped != 0)
            SetTextJustification(blockWidth - m_line.width, m_line.spaces);
        else
            SetTextJustification(0, 0);
        const int free = blockWidth - m_line.width;
        m_block.pen = m_block.left;
        if (m_line.align == HTML_STYLE::AlignCenter)
            m_block.pen += free / 2;
        else if (m_line.align == HTML_STYLE::AlignRight)
            m_block.pen += free;
        m_drawRemaining = m_line.width;
        m_drawSpaces = m_line.spaces;
    }
    m_block.lineStart = m_block.pen;
}

void CUIHtmlDrawer::EndLine(int breaks)
{
    if (m_measuring) {
        if (m_line.height == 0)
            m_line.height = m_metrics->Height();
        m_block.resultWidth = std::max(m_block.resultWidth, m_block.pen - m_block.left);
        m_line.width = m_block.pen - m_block.left;
        m_line.height += m_line.descent;
        const auto index = static_cast<size_t>(m_lineNumber);
        if (index >= m_lines.size())
            m_lines.resize(index + 1);
        m_lines[index] = m_line;
    }
    ++m_lineNumber;
    m_block.lineTop = SaturatedAdd(m_block.lineTop, static_cast<long long>(std::max(breaks, 1)) * m_line.height);
    StartLine();
}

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
        return lineTop + m_line.height - ascent - m_line.descent;
    }
}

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
    long long remaining = stops == 0 ? 1 : std::abs(static_cast<long long>(stops));
    long long pen = m_block.pen;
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
    m_block.pen = SaturatedAdd(m_block.pen, drawnWidth);
    m_drawRemaining -= measuredWidth;
}

void CUIHtmlDrawer::SplitToFit(const QString& text, int room, bool lineEmpty, QString& part, QString& rest,
                               int& partWidth)
{
    qsizetype remembered = -1;
    if (room >= 0) {
        for (qsizetype k = 1; k < text.size(); ++k) {
            if (!kBreakCharacters.contains(text[k]))
                continue;
            if (TextWidth(text.left(k)) > room)
                break;
            remembered = k;
        }
    }
    if (remembered > 0) {
        part = TrimmedRight(text.left(remembered + 1));
        rest = TrimmedLeft(text.mid(remembered + 1));
        partWidth = TextWidth(part);
        return;
    }
    if (lineEmpty) {
        qsizetype length = 1;
        while (length < text.size() && TextWidth(text.left(length + 1)) <= room)
            ++length;
        part = text.left(length);
        rest = text.mid(length);
        partWidth = TextWidth(part);
        return;
    }
    part.clear();
    rest = text;
    partWidth = 0;
}

void CUIHtmlDrawer::RenderText(const QString& piece)
{
    QString text = TransformText(piece);
    while (!text.isEmpty()) {
        SetTextJustification(0, 0);
        const int width = TextWidth(text);
        const int top = AlignTextVertically(m_block.lineTop, m_metrics->Height());
        QString part = text;
        QString rest;
        int partWidth = width;
        if (m_maxWidth > 0 && m_block.Width() > 0 && m_block.pen + width > m_block.right)
            SplitToFit(text, m_block.right - m_block.pen, m_block.pen == m_block.lineStart, part, rest, partWidth);
        if (m_measuring) {
            m_line.align = m_style.horzAlign;
            m_line.spaces += static_cast<int>(part.count(u' '));
            AdvancePen(partWidth, partWidth);
        } else if (partWidth > 0) {
            DrawTextPart(part, partWidth, top);
        }
        if (!rest.isEmpty()) {
            m_line.wrapped = 1;
            EndLine(1);
        }
        text = rest;
    }
}

void CUIHtmlDrawer::DrawTextPart(QString part, int measuredWidth, int top)
{
    if (m_drawRemaining == measuredWidth && part.endsWith(u' '))
        part = TrimmedRight(part);
    if (m_line.align == HTML_STYLE::AlignJustify && m_line.wrapped != 0)
        SetTextJustification(uimarkup::ClampToInt(m_block.right - m_block.pen - m_drawRemaining), m_drawSpaces);
    const int width = TextWidth(part);
    const QRect area(m_block.pen, top, width, m_metrics->Height());
    if (m_style.linkKind != HTML_STYLE::LinkNone)
        RecordLink(area);
    PaintText(m_block.pen, top, part);
    if (m_style.overline)
        m_drawManager.StrokeLine(*m_dc, area.left(), top, area.left() + width, top, m_style.textColor,
                                 m_style.fontWeight >= kBoldWeight ? 2 : 1);
    m_drawSpaces -= static_cast<int>(part.count(u' '));
    AdvancePen(measuredWidth, width);
}

void CUIHtmlDrawer::PaintText(int x, int top, const QString& text)
{
    QPainter& dc = *m_dc;
    const int width = TextWidth(text);
    if (m_style.bkMode == HTML_STYLE::BkOpaque)
        dc.fillRect(QRect(x, top, width, m_metrics->Height()), uicolor::ToQColor(m_style.bkColor));
    dc.setFont(m_metrics->PaintFont());
    dc.setPen(uicolor::ToQColor(m_style.textColor));
    const int baseline = top + m_metrics->Ascent();
    if (m_justifyBreaks <= 0 || m_justifyExtra <= 0 || !text.contains(u' ')) {
        dc.drawText(QPoint(x, baseline), text);
        return;
    }
    int pen = x;
    int space = 0;
    qsizetype start = 0;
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
        m_styleStack.push_back(m_style);
        return true;
    }
    const bool matches = !m_styleStack.empty() && m_styleStack.back().name == m_style.name;
    if (matches) {
        m_style = m_styleStack.back();
        m_styleStack.pop_back();
    }
    m_style.name.clear();
    return matches;
}

void CUIHtmlDrawer::SelectStyleFont()
{
    m_metrics->SelectFont(UIMarkupFont{m_style.fontHeight, m_style.fontWeight, m_style.italic, m_style.underline,
                                       m_style.strikeOut, m_style.faceName});
}

void CUIHtmlDrawer::RenderTag(const CUIHtmlTag& tag)
{
    const auto found = TagTable().constFind(tag.BaseName());
    if (found == TagTable().cend())
        return;
    const TagInfo& info = found.value();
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
    SaveOrRestoreStyle(false);
    ApplyTagEffect(info.number, tag);
    SelectStyleFont();
}

void CUIHtmlDrawer::ApplyTagEffect(int number, const CUIHtmlTag& tag)
{
    switch (number) {
    case TagBold:
        m_style.fontWeight = std::min(m_style.fontWeight * 2, kMaxWeight);
        break;
    case TagItalic:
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
    case TagIcon:
    case TagImageList:
    case TagXImage:
        RenderImage(number, tag.attributes);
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
            m_style.fontHeight = CUIHtmlStyleSheet::ConvertLength(value, m_style.fontHeight, true, *m_metrics);
        } else if (attribute.name == u"color") {
            m_style.textColor = m_styleSheet.ParseColor(value, m_style.textColor);
        } else if (attribute.name == u"weight") {
            m_style.fontWeight = CUIHtmlStyleSheet::ParseFontWeight(value);
        } else if (attribute.name == u"bkgnd") {
            if (value.isEmpty() || value == u"transparent") {
                m_style.bkMode = HTML_STYLE::BkTransparent;
            } else {
                m_style.bkMode = HTML_STYLE::BkOpaque;
                m_style.bkColor = m_styleSheet.ParseColor(value, m_style.bkColor);
            }
        } else if (attribute.name == u"style") {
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
    ++m_linkNumber;
    m_styleSheet.ApplyTextStyle(m_linkNumber == m_hotLink ? QStringLiteral("a:hover") : QStringLiteral("a:link"),
                                m_style, *m_metrics);
}

void CUIHtmlDrawer::RenderRule(const QString& attributes)
{
    HTML_STYLE rule = m_style;
    rule.borderWidth = 1;
    m_styleSheet.ApplyTextStyle(QStringLiteral("hr"), rule, *m_metrics);
    int thickness = rule.borderWidth;
    ColorRef color = rule.textColor;
    bool percent = true;
    int width = 100;
    for (const HTML_ATTRIBUTE& attribute : CUIHtmlTag::ReadAttributes(attributes)) {
        if (attribute.name == u"width") {
            percent = attribute.value.endsWith(u'%');
            width = percent ? uimarkup::LeadingNumber(attribute.value)
                            : CUIHtmlStyleSheet::ConvertLength(attribute.value, 0, false, *m_metrics);
        } else if (attribute.name == u"size") {
            thickness = CUIHtmlStyleSheet::ConvertLength(attribute.value, thickness, false, *m_metrics);
        } else if (attribute.name == u"color") {
            color = m_styleSheet.ParseColor(attribute.value, color);
        }
    }
    if (m_measuring) {
        if (percent)
            m_line.percent = SaturatedAdd(m_line.percent, width);
        m_line.height = std::max(m_line.height, thickness + kRuleExtraHeight);
        m_line.align = m_style.horzAlign;
        const int measured = percent ? 1 : width;
        AdvancePen(measured, measured);
        return;
    }
    const int drawn = percent ? uimarkup::MulDiv(m_block.Width(), width, 100) : width;
    if (thickness > 0) {
        const int y = m_block.lineTop + m_line.height / 2;
        m_drawManager.StrokeLine(*m_dc, m_block.pen, y, m_block.pen + drawn, y, color, thickness);
    }
    AdvancePen(drawn, drawn);
}

void CUIHtmlDrawer::RenderString(const QString& attributes)
{
    int id = 0;
    bool fromModule = false;
    QString module;
    for (const HTML_ATTRIBUTE& attribute : CUIHtmlTag::ReadAttributes(attributes)) {
        if (attribute.name == u"idres" || attribute.name == u"iddll") {
            id = CUIHtmlStyleSheet::ConvertLength(attribute.value, 0, false, *m_metrics);
            fromModule = attribute.name == u"iddll";
        } else if (attribute.name == u"srcdll") {
            module = attribute.value;
        }
    }
    if (id == 0)
        return;
    const HMODULE source = fromModule && !module.isEmpty() ? GetModuleHandle(module) : GetProgramModule();
    const QString text = CUIModuleResources::Instance().LoadString(source, static_cast<std::uint32_t>(id));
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
    if (id == 0 || line < 0)
        return {};
    const QString text = CUIModuleResources::Instance().LoadString(GetProgramModule(), id);
    const QStringList lines = text.split(u'\n');
    return line < lines.size() && !text.isEmpty() ? lines[line] : QString();
}

void CUIHtmlDrawer::SetCssStyles(const QString& text)
{
    m_styleSheet.SetCssStyles(text);
}

void CUIHtmlDrawer::SetCssStyles(std::uint32_t resourceId, const QString& moduleFileName)
{
    const HMODULE module = moduleFileName.isEmpty() ? GetProgramModule() : GetModuleHandle(moduleFileName);
    if (module == nullptr)
        return;
    const QString text = CUIModuleResources::Instance().LoadString(module, resourceId);
    m_styleSheet.SetCssStyles(text.isNull() ? QStringLiteral("") : text);
}

void CUIHtmlDrawer::SetTextStyle(const QString& selector, const QString& declarations)
{
    m_styleSheet.SetTextStyle(selector, declarations);
}

// Tables.

QSize CUIHtmlDrawer::RenderTable(const QString& tableText, const QRect& rect)
{
    if (m_measuring) {
        const QSize size = CUIHtmlTableScan::CountTableSize(tableText);
        HTML_TABLE_LAYOUT layout;
        layout.cells.assign(static_cast<size_t>(size.height()),
                            std::vector<HTML_CELL>(static_cast<size_t>(size.width())));
        layout.columnWidths.assign(static_cast<size_t>(size.width()), 0);
        layout.columnFixed.assign(static_cast<size_t>(size.width()), 0);
        layout.rowHeights.assign(static_cast<size_t>(size.height()), 0);
        m_tables.push_back(std::move(layout));
    }
    ++m_tableNumber;
    if (m_tableNumber >= static_cast<int>(m_tables.size()))
        return QSize(0, 0);
    HTML_TABLE_LAYOUT layout = m_tables[static_cast<size_t>(m_tableNumber)];
    const int tableNumber = m_tableNumber;
    const int columns = static_cast<int>(layout.columnWidths.size());
    const int rows = static_cast<int>(layout.rowHeights.size());

    m_style.name = QStringLiteral("table");
    SaveOrRestoreStyle(false);
    m_styleSheet.ApplyTextStyle(QStringLiteral("table"), m_style, *m_metrics);
    int colspan = 1;
    int rowspan = 1;
    ParseTableAttributes(CUIHtmlTag::At(tableText, 0).attributes, m_style, true, colspan, rowspan);
    SelectStyleFont();

    const int spacing = m_style.cellSpacing;
    const int borderExtra =
        m_style.borderStyle == HTML_STYLE::BorderDouble ? 6 * m_style.borderWidth : 2 * m_style.borderWidth;
    const auto tableWidth = [&] {
        long long width = columns + spacing - 1 + borderExtra;
        for (int column : layout.columnWidths)
            width += column + spacing;
        return uimarkup::ClampToInt(width);
    };
    const auto tableHeight = [&] {
        long long height = rows + spacing - 1 + borderExtra;
        for (int row : layout.rowHeights)
            height += row + spacing;
        return uimarkup::ClampToInt(height);
    };

    QRect tableRect;
    QRect inner;
    if (!m_measuring) {
        const int available = rect.width();
        int width = tableWidth();
        if (width < available) {
            int growing = static_cast<int>(std::count(layout.columnFixed.begin(), layout.columnFixed.end(), 0));
            int difference = available - width;
            for (int column = 0; column < columns && growing > 0; ++column) {
                if (layout.columnFixed[static_cast<size_t>(column)] != 0)
                    continue;
                const int share = difference / growing;
                layout.columnWidths[static_cast<size_t>(column)] += share;
                difference -= share;
                --growing;
            }
            width = tableWidth();
        }
        int left = rect.left();
        if (width < available) {
            if (m_style.horzAlign == HTML_STYLE::AlignCenter)
                left += (available - width) / 2;
            else if (m_style.horzAlign == HTML_STYLE::AlignRight)
                left += available - width;
        }
        tableRect = QRect(left, rect.top(), width, tableHeight());
        PaintTableBackground(tableRect, true);
        if (m_style.borderWidth >= 1)
            m_drawManager.StrokeFrame(*m_dc, tableRect, m_style.borderColorLight, m_style.borderColorDark,
                                      m_style.borderStyle, m_style.borderWidth);
        const int inset = m_style.borderStyle == HTML_STYLE::BorderDouble ? 3 : m_style.borderWidth;
        inner = tableRect.adjusted(inset, inset, -inset, -inset);
        m_tables[static_cast<size_t>(tableNumber)] = layout;
    }

    qsizetype position = 0;
    for (int row = 0; row < rows; ++row) {
        const qsizetype start = CUIHtmlTag::FindTag(tableText, position, u"tr");
        if (start >= tableText.size())
            break;
        const qsizetype end = CUIHtmlTableScan::FindRowEnd(tableText, start);
        RenderTableRow(tableText.mid(start, end - start), inner, m_tables[static_cast<size_t>(tableNumber)], row);
        position = end + 5;
    }

    QSize size;
    if (m_measuring) {
        HTML_TABLE_LAYOUT& measured = m_tables[static_cast<size_t>(tableNumber)];
        for (int span = 1; span <= columns; ++span) {
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    const HTML_CELL& cell = measured.cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
                    if (cell.colspan != span)
                        continue;
                    const int last = std::min(column + span, columns);
                    long long sum = 0;
                    for (int c = column; c < last; ++c) {
                        sum += measured.columnWidths[static_cast<size_t>(c)];
                        if (cell.fixed != 0)
                            measured.columnFixed[static_cast<size_t>(c)] = 1;
                    }
                    if (sum >= cell.outerWidth)
                        continue;
                    const int missing = uimarkup::ClampToInt(cell.outerWidth - sum);
                    const int spanned = last - column;
                    for (int c = column; c < last; ++c)
                        measured.columnWidths[static_cast<size_t>(c)] += missing / spanned;
                    measured.columnWidths[static_cast<size_t>(last - 1)] += missing % spanned;
                }
            }
        }
        for (int span = 1; span <= rows; ++span) {
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    const HTML_CELL& cell = measured.cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
                    if (cell.rowspan != span)
                        continue;
                    const int last = std::min(row + span, rows);
                    long long sum = 0;
                    for (int r = row; r < last; ++r)
                        sum += measured.rowHeights[static_cast<size_t>(r)];
                    if (sum >= cell.outerHeight)
                        continue;
                    const int missing = uimarkup::ClampToInt(cell.outerHeight - sum);
                    const int spanned = last - row;
                    for (int r = row; r < last; ++r)
                        measured.rowHeights[static_cast<size_t>(r)] += missing / spanned;
                    measured.rowHeights[static_cast<size_t>(row)] += missing % spanned;
                }
            }
        }
        layout = measured;
        size = QSize(tableWidth(), tableHeight());
    } else {
        size = tableRect.size();
    }

    m_style.name = QStringLiteral("table");
    SaveOrRestoreStyle(true);
    SelectStyleFont();
    return size;
}

void CUIHtmlDrawer::RenderTableRow(const QString& rowText, const QRect& inner, HTML_TABLE_LAYOUT& layout, int row)
{
    m_style.name = QStringLiteral("tr");
    SaveOrRestoreStyle(false);
    m_styleSheet.ApplyTextStyle(QStringLiteral("tr"), m_style, *m_metrics);
    int colspan = 1;
    int rowspan = 1;
    ParseTableAttributes(CUIHtmlTag::At(rowText, 0).attributes, m_style, false, colspan, rowspan);
    SelectStyleFont();

    const int columns = static_cast<int>(layout.columnWidths.size());
    const int rows = static_cast<int>(layout.rowHeights.size());
    const int spacing = m_style.cellSpacing;
    int column = 0;
    qsizetype position = 0;
    while (true) {
        const qsizetype rowEnd = CUIHtmlTag::FindTag(rowText, position, u"/tr");
        const qsizetype start = CUIHtmlTag::FindTag(rowText, position, u"td");
        if (start >= rowEnd)
            break;
        while (column < columns && layout.cells[static_cast<size_t>(row)][static_cast<size_t>(column)].colspan == -1)
            ++column;
        if (column >= columns)
            break;
        HTML_CELL& cell = layout.cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
        const qsizetype end = std::max(CUIHtmlTableScan::FindCellEnd(rowText, start), start + 1);

        QRect cellRect;
        if (!m_measuring) {
            const int lastColumn = std::min(column + std::max(cell.colspan, 1), columns);
            const int lastRow = std::min(row + std::max(cell.rowspan, 1), rows);
            long long left = inner.left() + spacing;
            for (int c = 0; c < column; ++c)
                left += layout.columnWidths[static_cast<size_t>(c)] + spacing + 1;
            long long width = static_cast<long long>(spacing + 1) * (lastColumn - column - 1);
            for (int c = column; c < lastColumn; ++c)
                width += layout.columnWidths[static_cast<size_t>(c)];
            long long top = inner.top() + spacing;
            for (int r = 0; r < row; ++r)
                top += layout.rowHeights[static_cast<size_t>(r)] + spacing + 1;
            long long height = static_cast<long long>(spacing + 1) * (lastRow - row - 1);
            for (int r = row; r < lastRow; ++r)
                height += layout.rowHeights[static_cast<size_t>(r)];
            cellRect = QRect(uimarkup::ClampToInt(left), uimarkup::ClampToInt(top), uimarkup::ClampToInt(width),
                             uimarkup::ClampToInt(height));
        }
        RenderTableCell(rowText.mid(start, end - start), cellRect, cell);

        if (m_measuring) {
            cell.colspan = std::min(cell.colspan, columns - column);
            cell.rowspan = std::min(cell.rowspan, rows - row);
            for (int c = column + 1; c < column + cell.colspan; ++c)
                layout.cells[static_cast<size_t>(row)][static_cast<size_t>(c)].colspan =
                    layout.cells[static_cast<size_t>(row)][static_cast<size_t>(c)].rowspan = -1;
            for (int r = row + 1; r < row + cell.rowspan; ++r)
                layout.cells[static_cast<size_t>(r)][static_cast<size_t>(column)].colspan =
                    layout.cells[static_cast<size_t>(r)][static_cast<size_t>(column)].rowspan = -1;
        }
        column += std::max(cell.colspan, 1);
        position = end;
    }

    m_style.name = QStringLiteral("tr");
    SaveOrRestoreStyle(true);
    SelectStyleFont();
}

void CUIHtmlDrawer::RenderTableCell(const QString& cellText, const QRect& rect, HTML_CELL& cell)
{
    if (m_measuring) {
        cell.innerWidth = 0;
        cell.contentHeight = 0;
    }
    m_style.name = QStringLiteral("td");
    SaveOrRestoreStyle(false);
    m_styleSheet.ApplyTextStyle(QStringLiteral("td"), m_style, *m_metrics);
    m_style.width = 0;
    m_style.height = 0;
    int colspan = 1;
    int rowspan = 1;
    ParseTableAttributes(CUIHtmlTag::At(cellText, 0).attributes, m_style, false, colspan, rowspan);
    SelectStyleFont();

    const int inset = m_style.cellPadding + m_style.borderWidth;
    QRect content;
    if (m_measuring) {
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
        if (m_style.vertAlign == HTML_STYLE::VAlignMiddle)
            content.moveTop(content.top() + (content.height() - cell.contentHeight) / 2);
        else if (m_style.vertAlign == HTML_STYLE::VAlignBottom)
            content.moveTop(content.top() + content.height() - cell.contentHeight);
    }

    const qsizetype tagEnd = cellText.indexOf(u'>');
    qsizetype position = tagEnd < 0 ? cellText.size() : tagEnd + 1;
    int top = content.top();
    while (position < cellText.size()) {
        const qsizetype table = CUIHtmlTag::FindTag(cellText, position, u"table");
        if (table > position) {
            const QSize block = RenderTextBlock(cellText.mid(position, table - position),
                                                QRect(content.left(), top, content.width(), 0));
            top = SaturatedAdd(top, block.height());
            if (m_measuring) {
                cell.innerWidth = std::max(cell.innerWidth, block.width());
                cell.contentHeight += block.height();
            }
        }
        if (table >= cellText.size())
            break;
        const qsizetype end = CUIHtmlTableScan::FindTableEnd(cellText, table);
        const QSize block =
            RenderTable(cellText.mid(table, end - table), QRect(content.left(), top, content.width(), 0));
        top = SaturatedAdd(top, block.height());
        if (m_measuring) {
            cell.innerWidth = std::max(cell.innerWidth, block.width());
            cell.contentHeight += block.height();
        }
        position = end;
    }

    if (m_measuring) {
        cell.outerWidth = std::max(cell.innerWidth, m_style.width) + 2 * inset;
        cell.outerHeight = std::max(cell.contentHeight, m_style.height) + 2 * inset;
    }
    m_style.name = QStringLiteral("td");
    SaveOrRestoreStyle(true);
    SelectStyleFont();
}

void CUIHtmlDrawer::ParseTableAttributes(const QString& attributes, HTML_STYLE& style, bool tableLevel, int& colspan,
                                         int& rowspan) const
{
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
            style.borderWidth = CUIHtmlStyleSheet::ConvertLength(value, style.borderWidth, false, metrics);
            if (style.borderWidth == 0)
                style.borderStyle = HTML_STYLE::BorderNone;
            else if (style.borderStyle == HTML_STYLE::BorderNone)
                style.borderStyle = HTML_STYLE::BorderSolid;
        } else if (name == u"borderstyle") {
            style.borderStyle = CUIHtmlStyleSheet::ParseBorderStyle(value, style.borderStyle);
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
            if (style.bkEffect == -1)
                style.bkEffect = CUIDrawManager::EffectSolid;
        } else if (name == u"bgmidcolor") {
            style.bkColorMid = m_styleSheet.ParseColor(value, style.bkColorMid);
        } else if (name == u"bgendcolor") {
            style.bkColorEnd = m_styleSheet.ParseColor(value, style.bkColorEnd);
        } else if (name == u"bgeffect") {
            style.bkEffect = CUIHtmlStyleSheet::ParseBackgroundEffect(value, style.bkEffect, metrics);
        } else if (name == u"align") {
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
    const qsizetype colon = background.indexOf(u':');
    if (colon < 0)
        return {};
    const QString name = background.left(colon);
    const QString value = background.mid(colon + 1);
    if (name == u"idres")
        return CUIModuleResources::Instance().LoadBitmap(GetProgramModule(),
                                                         static_cast<std::uint32_t>(uimarkup::ReadNumber(value)));
    if (name == u"file") {
        const QString path = m_themeFolders.Resolve(value);
        return path.isEmpty() ? QImage() : QImage(path);
    }
    return {};
}

// Images and hyperlinks.

HTML_IMAGE_ATTRS CUIHtmlDrawer::ReadImageAttributes(const QString& attributes) const
{
    HTML_IMAGE_ATTRS attrs;
    const auto length = [this](const QString& value) {
        return CUIHtmlStyleSheet::ConvertLength(value, 0, false, *m_metrics);
    };
    for (const HTML_ATTRIBUTE& attribute : CUIHtmlTag::ReadAttributes(attributes)) {
        const QString& name = attribute.name;
        const QString& value = attribute.value;
        if (name == u"index") {
            attrs.index = length(value);
        } else if (name == u"idres") {
            attrs.idres = length(value);
        } else if (name == u"iddll") {
            attrs.iddll = length(value);
        } else if (name == u"handle") {
            attrs.handle = std::strtoull(value.toLatin1().constData(), nullptr, 0);
        } else if (name == u"cx") {
            attrs.cx = length(value);
        } else if (name == u"cy") {
            attrs.cy = length(value);
        } else if (name == u"width") {
            attrs.widthPercent = value.endsWith(u'%');
            attrs.width = attrs.widthPercent ? uimarkup::LeadingNumber(value) : length(value);
        } else if (name == u"height") {
            attrs.heightPercent = value.endsWith(u'%');
            attrs.height = attrs.heightPercent ? uimarkup::LeadingNumber(value) : length(value);
        } else if (name == u"speed") {
            attrs.speed = length(value);
        } else if (name == u"style") {
            attrs.style = ImageStyleLetters(value);
        } else if (name == u"hotstyle") {
            attrs.hotStyle = ImageStyleLetters(value);
        } else if (name == u"mask") {
            attrs.maskColor = m_styleSheet.ParseColor(value, attrs.maskColor);
            attrs.useMask = true;
        } else if (name == u"maxh") {
            attrs.maxHeight = length(value);
        } else if (name == u"maxw") {
            attrs.maxWidth = length(value);
        } else if (name == u"file") {
            attrs.file = value;
        } else if (name == u"srcdll") {
            attrs.srcdll = value;
        }
    }
    return attrs;
}

unsigned CUIHtmlDrawer::EffectiveImageStyle(const HTML_IMAGE_ATTRS& attrs) const
{
    const bool hot = m_style.linkKind != HTML_STYLE::LinkNone && m_linkNumber == m_hotLink;
    return hot ? attrs.hotStyle : attrs.style;
}

void CUIHtmlDrawer::RenderImage(int number, const QString& attributes)
{
    const HTML_IMAGE_ATTRS attrs = ReadImageAttributes(attributes);
    switch (number) {
    case TagBitmap:
        RenderBitmap(attrs);
        break;
    case TagIcon:
        RenderIcon(attrs);
        break;
    case TagImageList:
        RenderStrip(attrs);
        break;
    case TagXImage:
        RenderXImage(attrs);
        break;
    default:
        break;
    }
}

// The image a tag names: a resource of the program ("idres"), a file under the theme folders ("file"), a resource of
// a module the program has already loaded ("iddll" with "srcdll"), or an image lent by handle.
QImage CUIHtmlDrawer::LoadImageSource(const HTML_IMAGE_ATTRS& attrs, bool icon, const QSize& iconSize) const
{
    const CUIModuleResources& resources = CUIModuleResources::Instance();
    const auto fromModule = [&](HMODULE module, int id) {
        return icon ? resources.LoadIcon(module, static_cast<std::uint32_t>(id), iconSize)
                    : resources.LoadBitmap(module, static_cast<std::uint32_t>(id));
    };
    if (attrs.idres != 0)
        return fromModule(GetProgramModule(), attrs.idres);
    if (!attrs.file.isEmpty()) {
        const QString path = m_themeFolders.Resolve(attrs.file);
        QImage image = path.isEmpty() ? QImage() : QImage(path);
        if (icon && !image.isNull() && !iconSize.isEmpty() && image.size() != iconSize)
            image = image.scaled(iconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    if (attrs.iddll != 0) {
        const HMODULE module = attrs.srcdll.isEmpty() ? nullptr : GetModuleHandle(attrs.srcdll);
        return module == nullptr ? QImage() : fromModule(module, attrs.iddll);
    }
    if (attrs.handle != 0) {
        const QImage* image = m_images.Find(attrs.handle);
        return image == nullptr ? QImage() : *image;
    }
    return {};
}

void CUIHtmlDrawer::RenderBitmap(const HTML_IMAGE_ATTRS& attrs)
{
    const QImage bitmap = LoadImageSource(attrs, false, QSize());
    if (bitmap.isNull())
        return;
    const int width = SizeOf(attrs.widthPercent, attrs.width, bitmap.width());
    const int height = SizeOf(attrs.heightPercent, attrs.height, bitmap.height());
    const unsigned style = EffectiveImageStyle(attrs);
    PlaceImage(width, height, style, [&](int x, int y) {
        m_drawManager.PaintBitmap(*m_dc, x, y, width, height, bitmap, attrs.useMask, attrs.maskColor, style,
                                  HasShadow(style), kShadowOffset, kShadowOffset, kShadowBlur, kShadowBlur,
                                  kShadowColor);
    });
}

void CUIHtmlDrawer::RenderIcon(const HTML_IMAGE_ATTRS& attrs)
{
    const int width = SizeOf(attrs.widthPercent, attrs.width, kSystemIconSize);
    const int height = SizeOf(attrs.heightPercent, attrs.height, kSystemIconSize);
    if (!CUIDrawManager::IsPictureSize(width, height))
        return;
    const QImage icon = LoadImageSource(attrs, true, QSize(width, height));
    if (icon.isNull())
        return;
    const unsigned style = EffectiveImageStyle(attrs);
    PlaceImage(width, height, style, [&](int x, int y) {
        m_drawManager.PaintIcon(*m_dc, x, y, width, height, icon, style, HasShadow(style), kShadowOffset, kShadowOffset,
                                kShadowBlur, kShadowBlur, kShadowColor);
    });
}

void CUIHtmlDrawer::RenderStrip(const HTML_IMAGE_ATTRS& attrs)
{
    const unsigned style = EffectiveImageStyle(attrs);
    const QImage strip = LoadImageSource(attrs, false, QSize());
    if (strip.isNull()) {
        if (m_imageList.empty() || attrs.index < 0 || attrs.index >= static_cast<int>(m_imageList.size()))
            return;
        const QImage& icon = m_imageList[static_cast<size_t>(attrs.index)];
        const int width = SizeOf(attrs.widthPercent, attrs.width, m_imageListSize.width());
        const int height = SizeOf(attrs.heightPercent, attrs.height, m_imageListSize.height());
        PlaceImage(width, height, style, [&](int x, int y) {
            m_drawManager.PaintIcon(*m_dc, x, y, width, height, icon, style, HasShadow(style), kShadowOffset,
                                    kShadowOffset, kShadowBlur, kShadowBlur, kShadowColor);
        });
        return;
    }
    int frameWidth = attrs.cx;
    int frameHeight = attrs.cy != 0 ? attrs.cy : attrs.cx;
    if (attrs.cx == 0) {
        frameWidth = frameHeight = attrs.cy != 0 ? attrs.cy : std::min(strip.width(), strip.height());
    }
    if (frameWidth <= 0 || frameHeight <= 0)
        return;
    const int frames = (strip.width() / frameWidth) * (strip.height() / frameHeight);
    int frame = attrs.index;
    if (attrs.speed != 0) {
        ++m_animationNumber;
        if (m_measuring)
            m_animations.push_back(HTML_ANIMATION{attrs.index, frames, 0, attrs.speed});
        else if (m_animationNumber < static_cast<int>(m_animations.size()))
            frame = m_animations[static_cast<size_t>(m_animationNumber)].frame;
    }
    const int width = SizeOf(attrs.widthPercent, attrs.width, frameWidth);
    const int height = SizeOf(attrs.heightPercent, attrs.height, frameHeight);
    PlaceImage(width, height, style, [&](int x, int y) {
        if (frame < 0 || frame >= frames)
            return;
        m_drawManager.PaintListImage(*m_dc, x, y, width, height, strip, frame, frameWidth, frameHeight, attrs.useMask,
                                     attrs.maskColor, style, HasShadow(style), kShadowOffset, kShadowOffset,
                                     kShadowBlur, kShadowBlur, kShadowColor);
    });
}

void CUIHtmlDrawer::RenderXImage(const HTML_IMAGE_ATTRS& attrs)
{
    const QImage* image = m_images.Find(attrs.handle);
    if (image == nullptr || image->isNull())
        return;
    int width = image->width();
    int height = image->height();
    if (attrs.maxHeight != 0 && (width > attrs.maxWidth || height > attrs.maxHeight)) {
        const float ratio = static_cast<float>(width) / static_cast<float>(height);
        if (width > attrs.maxWidth) {
            width = attrs.maxWidth;
            height = static_cast<int>(static_cast<float>(attrs.maxWidth) / ratio);
        } else {
            height = attrs.maxHeight;
            width = static_cast<int>(static_cast<float>(attrs.maxHeight) * ratio);
        }
    }
    PlaceImage(width, height, EffectiveImageStyle(attrs) & ~(CUIDrawManager::ImgShadow | CUIDrawManager::ImgShadowBlur),
               [&](int x, int y) {
                   m_dc->save();
                   m_dc->setRenderHint(QPainter::SmoothPixmapTransform, true);
                   m_dc->drawImage(QRect(x, y, width, height), *image);
                   m_dc->restore();
               });
}

void CUIHtmlDrawer::PlaceImage(int width, int height, unsigned style, const std::function<void(int x, int y)>& paint)
{
    if (width <= 0 || height <= 0)
        return;
    const int boxWidth = HasShadow(style) ? width + kShadowOffset : width;
    const int boxHeight = HasShadow(style) ? height + kShadowOffset : height;
    if (m_maxWidth > 0 && m_block.Width() > 0 && m_block.pen + boxWidth > m_block.right) {
        m_line.wrapped = 1;
        EndLine(1);
    }
    if (m_measuring)
        m_line.align = m_style.horzAlign;
    const int top = AlignImageVertically(m_block.lineTop, boxHeight);
    if (!m_measuring) {
        if (m_style.linkKind != HTML_STYLE::LinkNone)
            RecordLink(QRect(m_block.pen, top, boxWidth, boxHeight));
        paint(m_block.pen, top);
    }
    AdvancePen(boxWidth, boxWidth);
}

void CUIHtmlDrawer::RecordLink(const QRect& area)
{
    m_links.push_back(HTML_LINK{area.left(), area.top(), area.left() + area.width(), area.top() + area.height(),
                                m_style.linkKind, m_linkNumber, m_style.linkText});
}

void CUIHtmlDrawer::SetImageList(const QImage& bitmap, int imageWidth, int imageHeight, int count, ColorRef maskColor)
{
    m_imageList.clear();
    m_imageListSize = QSize();
    if (bitmap.isNull() || imageWidth <= 0 || imageHeight <= 0)
        return;
    m_imageList.reserve(static_cast<size_t>(std::max(count, 0)));
    const QRgb mask = uicolor::ToPixel(maskColor);
    for (int left = 0; left + imageWidth <= bitmap.width(); left += imageWidth) {
        QImage image = bitmap.copy(left, 0, imageWidth, imageHeight).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((row[x] & 0xFFFFFF) == mask)
                    row[x] = 0;
            }
        }
        m_imageList.push_back(std::move(image));
    }
    m_imageListSize = QSize(imageWidth, imageHeight);
}

void CUIHtmlDrawer::SetImageList(std::uint32_t bitmapResourceId, int imageWidth, int imageHeight, int count,
                                 ColorRef maskColor)
{
    SetImageList(CUIModuleResources::Instance().LoadBitmap(GetProgramModule(), bitmapResourceId), imageWidth,
                 imageHeight, count, maskColor);
}

int CUIHtmlDrawer::StepAnimation()
{
    int changed = 0;
    for (HTML_ANIMATION& animation : m_animations) {
        if (animation.frames <= 0)
            continue;
        if (++animation.ticks < animation.ticksPerFrame)
            continue;
        animation.frame = animation.frame + 1 >= animation.frames ? 0 : animation.frame + 1;
        animation.ticks = 0;
        changed = 1;
    }
    return changed;
}

int CUIHtmlDrawer::TrackHotLink(const QPoint& point)
{
    const auto contains = [&point](const HTML_LINK& link) {
        return point.x() >= link.left && point.x() <= link.right && point.y() >= link.top && point.y() <= link.bottom;
    };
    const auto found = std::find_if(m_links.begin(), m_links.end(), contains);
    if (found != m_links.end()) {
        const HTML_LINK link = *found;
        if (link.number != m_hotLink) {
            m_hotLink = link.number;
            if (m_repaintCallback)
                m_repaintCallback(m_hotLink);
        }
        return link.text.isEmpty() ? 0 : 1;
    }
    if (m_hotLink != kNoHotLink) {
        m_hotLink = kNoHotLink;
        if (m_repaintCallback)
            m_repaintCallback(m_hotLink);
    }
    return 0;
}

void CUIHtmlDrawer::ActivateLink(const QPoint& point)
{
    const auto found = std::find_if(m_links.begin(), m_links.end(), [&point](const HTML_LINK& link) {
        return point.x() >= link.left && point.x() <= link.right && point.y() >= link.top && point.y() <= link.bottom;
    });
    if (found == m_links.end() || found->text.isEmpty())
        return;
    const HTML_LINK link = *found;
    if (link.kind == HTML_STYLE::LinkTarget)
        OpenLinkTarget(link.text);
    else if (link.kind == HTML_STYLE::LinkMessage && m_hyperlinkCallback)
        m_hyperlinkCallback(link.text, m_hyperlinkParam);
}

void CUIHtmlDrawer::SetCallbackHyperlink(HyperlinkCallback callback, std::intptr_t lParam)
{
    m_hyperlinkCallback = std::move(callback);
    m_hyperlinkParam = m_hyperlinkCallback ? lParam : 0;
}

bool CUIHtmlDrawer::OpenLinkTarget(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    const bool web = (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
    const bool mail = scheme == u"mailto" && !url.path().isEmpty();
    if (!web && !mail)
        return false;
    return QDesktopServices::openUrl(url);
}
