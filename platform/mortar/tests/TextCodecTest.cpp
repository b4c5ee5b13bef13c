/*
 * Tests the text helpers: wtoi2 and i2tow between QString and ISO 8859-2 bytes, form-value URL
 * encoding and decoding, lutCP's escaped element text, and braced random UUIDs. The code-page
 * tests expect one byte per character in both directions and one '?' for each character the code
 * page lacks. The URL tests pin which bytes are escaped and how malformed escapes decode.
 */
#include "mortar/CodePage.h"
#include "mortar/UrlCodec.h"
#include "mortar/Uuid.h"
#include "mortar/XmlEscape.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(CodePage, PolishTextRoundTripsThroughIso88592)
{
    const QString polish = QStringLiteral("Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ");
    const QByteArray bytes = wtoi2(polish);
    // One byte per character, because every character of the Polish sample exists in ISO 8859-2.
    EXPECT_EQ(bytes.size(), polish.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 0xBF) << "ż";
    EXPECT_EQ(i2tow(bytes), polish);
    EXPECT_EQ(i2tow(wtoi2(QString())), QString());
}

TEST(CodePage, CharactersOutsideIso88592BecomeOneQuestionMarkEach)
{
    EXPECT_EQ(wtoi2(QStringLiteral("a€b")), QByteArray("a?b"));
    EXPECT_EQ(wtoi2(QStringLiteral("x😀y")), QByteArray("x?y")) << "a surrogate pair is one character";
    EXPECT_EQ(wtoi2(QStringLiteral("日本")), QByteArray("??"));
}

TEST(CodePage, EveryIso88592ByteHasItsCharacter)
{
    QByteArray all;
    // Byte 0 is left out, so the round trip covers the 255 bytes 1 to 255, each expected to give
    // one character.
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const QString text = i2tow(all);
    ASSERT_EQ(text.size(), 255);
    EXPECT_EQ(wtoi2(text), all);
}

TEST(UrlCodec, EncodesFormValuesAndDecodesThemBack)
{
    // Each pair is checked both ways: only letters, digits, '-', '_' and '.' pass through, '*' and
    // '~' are escaped too, a space becomes '+', and hex digits come out upper-case.
    const struct
    {
        QByteArray plain;
        QByteArray encoded;
    } cases[] = {
        {"", ""},
        {"abcXYZ019-_.", "abcXYZ019-_."},
        {"*~", "%2A%7E"},
        {"a b", "a+b"},
        {"a+b&c=d/e%f", "a%2Bb%26c%3Dd%2Fe%25f"},
        {"\xBF\xF3\xB3", "%BF%F3%B3"},
        {QByteArray("\0\n", 2), "%00%0A"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(lutURLEncodeA(plain), encoded) << plain.toStdString();
        EXPECT_EQ(lutURLDecodeA(encoded), plain) << encoded.toStdString();
    }
}

TEST(UrlCodec, DecodingKeepsWhatIsNoEscape)
{
    // A '%' without two hex digits after it is kept as it stands, while lower-case hex such as %4a
    // still decodes.
    EXPECT_EQ(lutURLDecodeA("%"), QByteArray("%"));
    EXPECT_EQ(lutURLDecodeA("%4"), QByteArray("%4"));
    EXPECT_EQ(lutURLDecodeA("%zz%41"), QByteArray("%zzA"));
    EXPECT_EQ(lutURLDecodeA("%4a%4A%20"), QByteArray("JJ "));
    // The QString form decodes the escapes to bytes and reads them as UTF-8: %C5%BC becomes ż, and
    // '+' becomes a space.
    EXPECT_EQ(lutURLDecode(QStringLiteral("%3Ca+href%3D%22x%22%3E%C5%BC%C3%B3%C5%82w")),
              QStringLiteral("<a href=\"x\">żółw"));
    EXPECT_EQ(lutURLDecode(QStringLiteral("ż%")), QStringLiteral("ż%"));
}

TEST(ElementText, EscapesAttributesAndTextAndNestsBuiltChildren)
{
    EXPECT_EQ(lutCP(QStringLiteral("cipher"), QString(), {{QStringLiteral("type"), QStringLiteral("ok")}}),
              QStringLiteral("<cipher type=\"ok\"/>"));
    EXPECT_EQ(lutCP(QStringLiteral("body"), QStringLiteral("a<b>&\"c'")),
              QStringLiteral("<body>a&lt;b&gt;&amp;&quot;c&apos;</body>"));
    EXPECT_EQ(
        lutCP(QStringLiteral("iq"), QString(),
              {{QStringLiteral("to"), QStringLiteral("x\" evil='1")}, {QStringLiteral("id"), QStringLiteral("2")}}),
        QStringLiteral("<iq to=\"x&quot; evil=&apos;1\" id=\"2\"/>"));
    // The fourth argument is inserted as already-built markup and is not escaped again, which is
    // how elements nest.
    const QString query = lutCP(QStringLiteral("query"), QString(), {{QStringLiteral("xmlns"), QStringLiteral("q")}},
                                lutCP(QStringLiteral("digest"), QStringLiteral("abc")));
    EXPECT_EQ(query, QStringLiteral("<query xmlns=\"q\"><digest>abc</digest></query>"));
}

TEST(Uuid, NewUuidsAreBracedAndUnique)
{
    const QRegularExpression form(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString uuid = lutGenerateUUID();
        EXPECT_TRUE(form.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100);
}
