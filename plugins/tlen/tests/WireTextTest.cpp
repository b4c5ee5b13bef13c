/*
 * Checks that SplitJid breaks an identifier into user, server and resource, lowercasing the first
 * two and keeping the resource's case, and that EncodeWireText, DecodeWireText, ToWire and
 * FromWire convert between text and its ISO-8859-2 wire form.
 */
#include "JidParts.h"
#include "WireText.h"

#include <gtest/gtest.h>

// The first '/' starts the resource, and the first '@' before it ends the user. So "a/b@c" has no
// user, and "a@b@c/d/e" keeps "b@c" as its server. A trailing '/' sets hasResource with an empty
// resource.
TEST(SplitJid, PartsOfIdentifiers)
{
    const struct
    {
        QString jid;
        QString user, server, resource, bare;
        int hasUser, hasResource;
    } cases[] = {
        {"Ala@Tlen.PL", "ala", "tlen.pl", "", "ala@tlen.pl", 1, 0},
        {"Ala@Tlen.PL/Dom", "ala", "tlen.pl", "Dom", "ala@tlen.pl", 1, 1},
        {"Tlen.PL", "", "tlen.pl", "", "tlen.pl", 0, 0},
        {"tlen.pl/Res", "", "tlen.pl", "Res", "tlen.pl", 0, 1},
        {"ala@tlen.pl/", "ala", "tlen.pl", "", "ala@tlen.pl", 1, 1},
        {"a/b@c", "", "a", "b@c", "a", 0, 1},
        {"/@", "", "", "@", "", 0, 1},
        {"", "", "", "", "", 0, 0},
        {"a@b@c/d/e", "a", "b@c", "d/e", "a@b@c", 1, 1},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.jid.toStdString());
        const JidParts parts = SplitJid(expected.jid);
        EXPECT_EQ(parts.user, expected.user);
        EXPECT_EQ(parts.server, expected.server);
        EXPECT_EQ(parts.resource, expected.resource);
        EXPECT_EQ(parts.bare, expected.bare);
        EXPECT_EQ(parts.hasUser, expected.hasUser);
        EXPECT_EQ(parts.hasResource, expected.hasResource);
    }
}

TEST(WireText, FreeTextTravelsAsUrlEncodedIso88592)
{
    QString text = QStringLiteral("Zaraz wracam, żółw & <b>");
    EncodeWireText(text);
    EXPECT_EQ(text, QStringLiteral("Zaraz+wracam%2C+%BF%F3%B3w+%26+%3Cb%3E"));
    DecodeWireText(text);
    EXPECT_EQ(text, QStringLiteral("Zaraz wracam, żółw & <b>"));

    // Each character outside ISO-8859-2 becomes one '?', sent as %3F; the emoji is two UTF-16
    // units but still yields a single one.
    QString outside = QStringLiteral("€😀");
    EncodeWireText(outside);
    EXPECT_EQ(outside, QStringLiteral("%3F%3F"));

    QString broken = QStringLiteral("100%+sure%");
    DecodeWireText(broken);
    EXPECT_EQ(broken, QStringLiteral("100% sure%"));
}

TEST(WireText, PacketsAreIso88592Bytes)
{
    EXPECT_EQ(ToWire(QStringLiteral("<m tp='t' to='ż'/>")), QByteArray("<m tp='t' to='\xBF'/>"));
    EXPECT_EQ(FromWire(QByteArray("\xB1\xE6")), QStringLiteral("ąć"));
}
