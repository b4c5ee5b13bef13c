// A peer's message text on its way into a conversation view: escaped, then given links and word breaks. The input is
// the text in UTF-8.
//
// Checks: every tag in the result is one the formatter makes (a link to an http or https address, its end, a word
// break, a line break); taking them out again gives back the escaped text.
#include "FuzzFail.h"
#include "ThemeText.h"

#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString escaped = EscapeMessageText(text);
    QString linked = escaped;
    LinkifyText(linked);

    static const QRegularExpression anchor(
        QStringLiteral("<a href=\"(https?://[^\"<>]*)\" target=\"_self\" title=\"\\1\">"));
    static const QRegularExpression knownTags(QStringLiteral("<a href=\"[^\"<>]*\" target=\"_self\" "
                                                             "title=\"[^\"<>]*\">|</a>|<wbr/>|<br/>"));
    QString rest = linked;
    rest.remove(knownTags);
    if (rest.contains(u'<') || rest.contains(u'>'))
        Fail("the result holds a tag the formatter does not make");
    QRegularExpressionMatchIterator anchors = QRegularExpression(QStringLiteral("<a href=[^>]*>")).globalMatch(linked);
    while (anchors.hasNext())
        if (!anchor.match(anchors.next().captured(0)).hasMatch())
            Fail("a link goes to no web address or its attributes differ");

    QString unlinked = linked;
    unlinked.remove(QStringLiteral("<wbr/>"));
    unlinked.remove(
        QRegularExpression(QStringLiteral("<a href=\"[^\"<>]*\" target=\"_self\" title=\"[^\"<>]*\">|</a>")));
    if (unlinked != escaped)
        Fail("links and breaks changed the text");
    return 0;
}
