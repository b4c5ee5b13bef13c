/*
 * Implements the text helpers of the theme formatter. LinkifyText works in two stages. First,
 * FindLinks collects the http and https addresses and InsertLinks rebuilds the text with an anchor
 * for each. Then BreakLongWords walks the result with FindBreaks, which skips tags and entities,
 * and puts "<wbr/>" into long runs. The escaping functions and FormatTimeStamp hand over to the
 * HTML escapers and to CLineTimes.
 */
#include "ThemeText.h"

#include "LineTimes.h"
#include "mortar/XmlEscape.h"

#include <QVarLengthArray>

#include <algorithm>
#include <ctime>

namespace {

constexpr char16_t kSchemeMark[] = u"://";
constexpr int kBreakEvery = 15;

struct Link
{
    qsizetype start;
    qsizetype end; // one past the last character
};

bool IsSchemeLetter(QChar c)
{
    return c >= u'a' && c <= u'z';
}

bool EndsLink(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\r':
    case u'\n':
    case u'<':
    case u'>':
    case u']':
    case u'!':
    case 0x00A0:
        return true;
    default:
        return false;
    }
}

bool IsWebScheme(QStringView scheme)
{
    return scheme == u"http" || scheme == u"https";
}

// Every address as the search meets it; only http and https ones are kept.
QVarLengthArray<Link, 4> FindLinks(const QString& text)
{
    QVarLengthArray<Link, 4> links;
    qsizetype from = 0;
    for (;;) {
        const qsizetype mark = text.indexOf(QStringView(kSchemeMark), from);
        // A mark at position 0 has no room for a scheme and ends the whole search, not just that
        // match.
        if (mark <= 0)
            break;
        qsizetype start = mark;
        while (start > 0 && IsSchemeLetter(text[start - 1]))
            --start;
        qsizetype end = mark + 3;
        while (end < text.size() && !EndsLink(text[end]))
            ++end;
        if (IsWebScheme(QStringView(text).mid(start, mark - start)))
            links.push_back({start, end});
        if (end >= text.size())
            break;
        from = end;
    }
    return links;
}

void AppendAttribute(QString& linked, QStringView address)
{
    // Only quotes are replaced. The address is already HTML text and holds no '<' or '>', since
    // those end a link.
    qsizetype copied = 0;
    for (qsizetype i = 0; i < address.size(); ++i) {
        if (address[i] != u'"' && address[i] != u'\'')
            continue;
        linked += address.mid(copied, i - copied);
        linked += address[i] == u'"' ? QStringView(u"&quot;") : QStringView(u"&#39;");
        copied = i + 1;
    }
    linked += address.mid(copied);
}

void AppendAnchor(QString& linked, QStringView address)
{
    linked += QStringLiteral("<a href=\"");
    AppendAttribute(linked, address);
    linked += QStringLiteral("\" target=\"_self\" title=\"");
    AppendAttribute(linked, address);
    linked += QStringLiteral("\">");
    linked += address;
    linked += QStringLiteral("</a>");
}

QString InsertLinks(const QString& text, const QVarLengthArray<Link, 4>& links)
{
    constexpr qsizetype kAnchorMarkup = 48;
    qsizetype length = text.size();
    for (const Link& link : links)
        length += 3 * (link.end - link.start) + kAnchorMarkup;
    QString linked;
    linked.reserve(length);
    qsizetype copied = 0;
    for (const Link& link : links) {
        linked += QStringView(text).mid(copied, link.start - copied);
        AppendAnchor(linked, QStringView(text).mid(link.start, link.end - link.start));
        copied = link.end;
    }
    linked += QStringView(text).mid(copied);
    return linked;
}

bool ResetsRun(QChar c)
{
    return c == u' ' || c == u'.' || c == u',' || c == u'*';
}

// Calls `breakAfter` with each position after which the break pass puts a "<wbr/>", until it answers false. A character
// beyond the basic plane (two UTF-16 units) counts once, at its second unit, so that no break splits it.
template <typename BreakAfter> void FindBreaks(const QString& text, BreakAfter&& breakAfter)
{
    bool inTag = false;
    bool inEntity = false;
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Text inside tags and entities is not counted. Only the closing '>' or ';' falls through
        // and counts as one character, so "&amp;" counts once.
        if (inTag) {
            if (c != u'>')
                continue;
            inTag = false;
        } else if (inEntity) {
            if (c != u';')
                continue;
            inEntity = false;
        } else if (c == u'<') {
            inTag = true;
            continue;
        } else if (c == u'&') {
            inEntity = true;
            continue;
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            continue;
        }
        // A reset character restarts the run at 0 and is itself counted, so the next break comes
        // 14 characters later. In "a.pl/onmouseover" the '.' is 0 and the break falls after the
        // final 'r'.
        if (ResetsRun(c))
            run = 0;
        if (run % kBreakEvery == kBreakEvery - 1 && !breakAfter(i))
            return;
        ++run;
    }
}

// Runs between the breaks are copied whole; a text that needs no break is handed back as it is.
QString BreakLongWords(const QString& text)
{
    bool needed = false;
    // This first pass stops at the first break it finds; it only learns whether a copy is needed.
    FindBreaks(text, [&](qsizetype) { return !(needed = true); });
    if (!needed)
        return text;
    QString broken;
    // The extra eighth is only a size hint.
    broken.reserve(text.size() + text.size() / 8);
    qsizetype copied = 0;
    FindBreaks(text, [&](qsizetype position) {
        broken += QStringView(text).mid(copied, position + 1 - copied);
        broken += QStringLiteral("<wbr/>");
        copied = position + 1;
        return true;
    });
    broken += QStringView(text).mid(copied);
    return broken;
}

} // namespace

QString EscapeMessageText(QStringView text)
{
    return EscapeHtmlText(text, u"\n<br/>");
}

QString EscapeTemplateValue(const QString& value)
{
    return value.toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"));
}

void LinkifyText(QString& text)
{
    const QVarLengthArray<Link, 4> links = FindLinks(text);
    // Links go in first, so the break pass, which skips tags, never puts "<wbr/>" inside an
    // anchor's attributes.
    text = BreakLongWords(links.empty() ? text : InsertLinks(text, links));
}

QString FormatTimeStamp(int64_t time, int mode)
{
    return FormatTimeStamp(time, mode, static_cast<int64_t>(std::time(nullptr)));
}

QString FormatTimeStamp(int64_t time, int mode, int64_t now)
{
    CLineTimes times(time, now);
    if (mode == 1)
        return times.Date();
    return mode == 0 ? times.DateTime() : times.Time();
}
