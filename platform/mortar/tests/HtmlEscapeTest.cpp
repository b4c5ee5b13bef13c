/*
 * Table-driven checks of EscapeHtmlText: empty text, text that stays, the three markup characters
 * with the quotes kept, an existing entity that is escaped again, line feeds replaced even inside
 * "\r\n", and a character beyond U+FFFF next to '<'.
 */
#include "mortar/XmlEscape.h"

#include <gtest/gtest.h>

TEST(EscapeHtmlText, EscapesMarkupAndReplacesLineFeedsButKeepsQuotes)
{
    struct Case
    {
        QString text;
        QString lineBreak;
        QString escaped;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("<br>"), QString()},
        {QStringLiteral("zwykły tekst"), QStringLiteral("<br>"), QStringLiteral("zwykły tekst")},
        {QStringLiteral("a & <b> > \"c\" 'd'"), QStringLiteral("<br>"),
         QStringLiteral("a &amp; &lt;b&gt; &gt; \"c\" 'd'")},
        {QStringLiteral("&amp;"), QStringLiteral("<br>"), QStringLiteral("&amp;amp;")},
        {QStringLiteral("a\nb\r\n\n"), QStringLiteral("\n<br/>"), QStringLiteral("a\n<br/>b\r\n<br/>\n<br/>")},
        {QStringLiteral("a\nb"), QStringLiteral("<br>"), QStringLiteral("a<br>b")},
        {QStringLiteral("\U0001F600<"), QStringLiteral("<br>"), QStringLiteral("\U0001F600&lt;")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeHtmlText(c.text, c.lineBreak), c.escaped) << c.text.toStdString();
}
