#include "ThemeText.h"

#include <ctime>
#include <vector>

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
std::vector<Link> FindLinks(const QString& text)
{
    std::vector<Link> links;
    qsizetype from = 0;
    for (;;) {
        const qsizetype mark = text.indexOf(QStringView(kSchemeMark), from);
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

QString MakeAnchor(const QString& address)
{
    const QString attribute =
        QString(address).replace(u'"', QStringLiteral("&quot;")).replace(u'\'', QStringLiteral("&#39;"));
    return QStringLiteral("<a href=\"%1\" target=\"_self\" title=\"%1\">%2</a>").arg(attribute, address);
}

QString InsertLinks(const QString& text, const std::vector<Link>& links)
{
    QString linked;
    linked.reserve(text.size() + static_cast<qsizetype>(links.size()) * 64);
    qsizetype copied = 0;
    for (const Link& link : links) {
        linked += QStringView(text).mid(copied, link.start - copied);
        linked += MakeAnchor(text.mid(link.start, link.end - link.start));
        copied = link.end;
    }
    linked += QStringView(text).mid(copied);
    return linked;
}

bool ResetsRun(QChar c)
{
    return c == u' ' || c == u'.' || c == u',' || c == u'*';
}

QString BreakLongWords(const QString& text)
{
    QString broken;
    broken.reserve(text.size() + text.size() / 8);
    bool inTag = false;
    bool inEntity = false;
    int run = 0;
    for (const QChar c : text) {
        broken += c;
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
        }
        if (ResetsRun(c))
            run = 0;
        if (run % kBreakEvery == kBreakEvery - 1)
            broken += QStringLiteral("<wbr/>");
        ++run;
    }
    return broken;
}

struct LocalDate
{
    QString time;
    QString day;
    QString month;
    QString year;
};

QString Print(const char* format, const std::tm& parts)
{
    char buffer[1024] = {};
    const size_t length = std::strftime(buffer, sizeof(buffer), format, &parts);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(length));
}

LocalDate ToLocalDate(int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (localtime_r(&time, &parts) == nullptr)
        return {};
    return {Print("%H:%M:%S", parts), Print("%d", parts), Print("%m", parts), Print("%Y", parts)};
}

} // namespace

QString EscapeMessageText(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    escaped.replace(u'\n', QStringLiteral("\n<br/>"));
    return escaped;
}

QString EscapeTemplateValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case u'>':
            escaped += QStringLiteral("&gt;");
            break;
        case u'"':
            escaped += QStringLiteral("&quot;");
            break;
        case u'\'':
            escaped += QStringLiteral("&#39;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

void LinkifyText(QString& text)
{
    text = BreakLongWords(InsertLinks(text, FindLinks(text)));
}

QString FormatTimeStamp(int64_t time, int mode)
{
    return FormatTimeStamp(time, mode, static_cast<int64_t>(std::time(nullptr)));
}

QString FormatTimeStamp(int64_t time, int mode, int64_t now)
{
    const LocalDate line = ToLocalDate(time);
    if (mode == 1)
        return QStringLiteral("%1/%2/%3").arg(line.day, line.month, line.year);
    if (mode != 0)
        return line.time;
    const LocalDate today = ToLocalDate(now);
    if (line.day == today.day && line.month == today.month && line.year == today.year)
        return line.time;
    return QStringLiteral("%1/%2/%3 %4").arg(line.day, line.month, line.year, line.time);
}
