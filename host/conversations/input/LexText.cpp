/*
 * Finds the inline markup spans and web addresses of the chat input's text as byte offsets, and
 * judges words for spelling and completion. FindMarkup takes one UTF-8 line at a time and decides
 * whether each marker byte opens or closes a span. It decides this from the whole characters on
 * either side of the marker, which CharAt and CharBefore decode from the raw bytes. FindLinks
 * scans the whole text for runs of ASCII address bytes, and IsMisspelt and FindCompletions share
 * one word list.
 */
#include "LexText.h"

#include "SpellChecker.h"

#include <QUrl>

namespace {

constexpr int kShortestCheckedPart = 3;

// A character of the line at a byte offset, whole (a UTF-8 sequence read from its first byte).
QChar CharAt(const QByteArray& line, int offset)
{
    // Offsets outside the line give a null character, which is neither letter nor digit, so the
    // line's edges count as non-alphanumeric neighbours.
    if (offset < 0 || offset >= line.size())
        return {};
    // A sequence is its first byte plus every following continuation byte (bit pattern 10xxxxxx);
    // one that decodes to nothing yields a null character.
    int length = 1;
    while (offset + length < line.size() && (static_cast<uchar>(line[offset + length]) & 0xC0) == 0x80)
        ++length;
    const QString text = QString::fromUtf8(line.constData() + offset, length);
    return text.isEmpty() ? QChar() : text[0];
}

// The character that ends right before a byte offset.
QChar CharBefore(const QByteArray& line, int offset)
{
    // Steps back over continuation bytes to the sequence's first byte; with an offset of 0 the
    // start is -1 and CharAt returns a null character.
    int start = offset - 1;
    while (start > 0 && (static_cast<uchar>(line[start]) & 0xC0) == 0x80)
        --start;
    return CharAt(line, start);
}

bool IsAlphaNumeric(QChar c)
{
    return c.isLetterOrNumber();
}

bool Opens(const QByteArray& line, int at)
{
    if (at + 1 >= line.size())
        return false;
    // In "a *b*" the "*" at offset 2 opens, since a space precedes it and "b" follows.
    return (at == 0 || !IsAlphaNumeric(CharBefore(line, at))) && IsAlphaNumeric(CharAt(line, at + 1));
}

bool Closes(const QByteArray& line, int at)
{
    // In "a *b*" the "*" at offset 4 closes, since "b" precedes it and it is the last byte, so
    // FindMarkup yields the span {3, 1}.
    return at > 0 && IsAlphaNumeric(CharBefore(line, at)) &&
           (at + 1 >= line.size() || !IsAlphaNumeric(CharAt(line, at + 1)));
}

bool IsLinkByte(char c)
{
    // Only ASCII bytes qualify, so a non-ASCII letter ends a run, while trailing punctuation such
    // as a full stop stays in it.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("#%&+-./:;=?_").contains(c);
}

bool ReadsAsAddress(const QByteArray& run)
{
    const QUrl url(QString::fromLatin1(run), QUrl::StrictMode);
    // The "://" test keeps out runs such as "a:b" that QUrl still parses with a scheme.
    return url.isValid() && !url.scheme().isEmpty() && run.contains("://");
}

QString StripEnds(const QString& word)
{
    const auto stripped = [](QChar c) { return c == u'\'' || c == u'"' || c == u'.' || c == u','; };
    qsizetype start = 0;
    qsizetype end = word.size();
    while (start < end && stripped(word[start]))
        ++start;
    while (end > start && stripped(word[end - 1]))
        --end;
    return word.mid(start, end - start);
}

QStringList SplitAtCapitals(const QString& word)
{
    QStringList parts;
    qsizetype start = 0;
    // Starting at 1 keeps a leading capital from splitting: "myWordList" gives "my", "Word" and
    // "List", and "ABC" gives "A", "B" and "C".
    for (qsizetype i = 1; i < word.size(); ++i) {
        if (word[i].isUpper()) {
            parts.append(word.mid(start, i - start));
            start = i;
        }
    }
    parts.append(word.mid(start));
    return parts;
}

} // namespace

std::vector<LexSpan> FindMarkup(const QByteArray& line, char marker)
{
    std::vector<LexSpan> spans;
    int from = 0;
    for (;;) {
        int open = static_cast<int>(line.indexOf(marker, from));
        while (open >= 0 && !Opens(line, open))
            open = static_cast<int>(line.indexOf(marker, open + 1));
        if (open < 0)
            break;
        int close = static_cast<int>(line.indexOf(marker, open + 1));
        while (close >= 0 && !Closes(line, close))
            close = static_cast<int>(line.indexOf(marker, close + 1));
        if (close < 0)
            break;
        spans.push_back({open + 1, close - open - 1});
        // Searching on from the closing marker cannot reuse it as an opener, because a letter or
        // digit precedes it.
        from = close;
    }
    return spans;
}

std::vector<LexSpan> FindLinks(const QByteArray& text)
{
    std::vector<LexSpan> links;
    int start = 0;
    while (start < text.size()) {
        if (!IsLinkByte(text[start])) {
            ++start;
            continue;
        }
        int end = start;
        while (end < text.size() && IsLinkByte(text[end]))
            ++end;
        if (ReadsAsAddress(text.mid(start, end - start)))
            links.push_back({start, end - start});
        start = end;
    }
    return links;
}

bool IsMisspelt(const QString& word, const CSpellChecker& checker, const std::set<QString>& wordList)
{
    const QString stripped = StripEnds(word);
    if (stripped.isEmpty() || stripped[0].isDigit() || stripped.size() == 1 || checker.Accepts(stripped))
        return false;
    const QStringList parts = SplitAtCapitals(word);
    if (parts.size() == 1)
        return wordList.count(word) == 0 && wordList.count(stripped) == 0;
    // Parts under three characters, such as "my" in "myWordList", are skipped, and the word list
    // is not consulted for split words.
    for (const QString& part : parts)
        if (part.size() >= kShortestCheckedPart && !checker.Accepts(StripEnds(part)))
            return true;
    return false;
}

QStringList FindCompletions(const std::set<QString>& wordList, const QString& word)
{
    QStringList found;
    for (const QString& entry : wordList)
        if (entry.startsWith(word, Qt::CaseInsensitive))
            found.append(entry);
    return found;
}
