/*
 * Splits the text between a tag's angle brackets into a name and an attribute text, reads an
 * attribute text into name and value pairs, and reads the number of a "<br=N>" or "<t=N>" tag.
 * Parse yields the attribute text that ReadAttributes and Count then read.
 */
#include "UIHtmlTag.h"

#include "UIMarkupNumbers.h"
#include "UIMarkupChars.h"

namespace {

qsizetype SkipBlanks(const QString& text, qsizetype i)
{
    while (i < text.size() && uimarkup::IsBlank(text[i]))
        ++i;
    return i;
}

} // namespace

CUIHtmlTag CUIHtmlTag::Parse(const QString& inside)
{
    CUIHtmlTag tag;
    qsizetype end = 0;
    // The name also stops at "=", so "br=3" gives the name "br" and the attribute text "=3", which
    // Count reads.
    while (end < inside.size() && !uimarkup::IsBlank(inside[end]) && inside[end] != u'=')
        ++end;
    tag.name = inside.left(end);
    tag.attributes = inside.mid(SkipBlanks(inside, end));
    // Two more for the brackets: an inside of "td" gives a length of 4.
    tag.length = inside.size() + 2;
    return tag;
}

std::vector<HTML_ATTRIBUTE> CUIHtmlTag::ReadAttributes(const QString& text)
{
    std::vector<HTML_ATTRIBUTE> attributes;
    qsizetype i = 0;
    while (true) {
        // Characters that cannot start a name, such as stray quotes or "=", are passed over
        // between attributes.
        while (i < text.size() && !uimarkup::IsNameStart(text[i]))
            ++i;
        if (i >= text.size())
            return attributes;
        qsizetype end = i;
        while (end < text.size() && !uimarkup::IsBlank(text[end]) && text[end] != u'=')
            ++end;
        // An attribute without "=" keeps an empty value.
        HTML_ATTRIBUTE attribute{text.mid(i, end - i), QString()};
        i = SkipBlanks(text, end);
        if (i < text.size() && text[i] == u'=') {
            i = SkipBlanks(text, i + 1);
            if (i < text.size() && (text[i] == u'\'' || text[i] == u'"')) {
                // An unclosed quote takes the rest of the text as the value.
                const qsizetype close = text.indexOf(text[i], i + 1);
                const qsizetype stop = close < 0 ? text.size() : close;
                attribute.value = text.mid(i + 1, stop - i - 1);
                i = stop + 1;
            } else {
                qsizetype stop = i;
                while (stop < text.size() && !uimarkup::IsBlank(text[stop]))
                    ++stop;
                attribute.value = text.mid(i, stop - i);
                i = stop;
            }
        }
        attributes.push_back(std::move(attribute));
    }
}

int CUIHtmlTag::Count(int fallback) const
{
    if (!attributes.startsWith(u'='))
        return fallback;
    // "=12" gives 12, while "=x" gives 0 rather than the fallback.
    return uimarkup::LeadingNumber(attributes.mid(1));
}
