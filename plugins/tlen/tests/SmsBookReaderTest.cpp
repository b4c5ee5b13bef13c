/*
 * Tests the SMS book reader. UnscrambleSmsBook turns a file made of a little-endian two-byte round
 * count and scrambled bytes into text. ReadSmsBook parses that text into entries, reading ids and
 * texts as Windows-1250. Files that are short, damaged or hold bytes outside the code page give no
 * entries.
 */
#include "SmsBookReader.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// A file as the other client writes it: the round count, then the text scrambled (the scrambling is its own inverse).
QByteArray Scrambled(const QByteArray& text, uint16_t rounds)
{
    QByteArray file;
    file.append(static_cast<char>(rounds & 0xFF)).append(static_cast<char>(rounds >> 8)).append(text);
    // Because the scrambling is its own inverse, unscrambling the plain text under the same header
    // gives the scrambled body; the two header bytes are then put back in front.
    return file.left(2) + UnscrambleSmsBook(file);
}

} // namespace

TEST(SmsBookReader, UnscramblesTheKnownBytes)
{
    const QByteArray file = QByteArray::fromHex("01 00 72 0c a7 b1");
    EXPECT_EQ(UnscrambleSmsBook(file), QByteArray("<a/>"));
    // A root with no children gives no entries.
    const std::vector<SmsBookEntry> entries = ReadSmsBook(file);
    EXPECT_TRUE(entries.empty());
}

TEST(SmsBookReader, ReadsEveryChildOfTheRoot)
{
    const QByteArray text = "<b><e id=\"a@b.pl\" pt=\"TLEN\">123</e><e id=\"c@d.pl\" pt=\"tlen\">456</e>"
                            "<e id=\"\xb9\xea\" pt=\"GG\">\xb3\xf3\xbf</e></b>";
    const std::vector<SmsBookEntry> entries = ReadSmsBook(Scrambled(text, 2));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, QStringLiteral("a@b.pl"));
    EXPECT_EQ(entries[0].pt, QStringLiteral("TLEN"));
    EXPECT_EQ(entries[0].text, QStringLiteral("123"));
    EXPECT_EQ(entries[1].pt, QStringLiteral("tlen"));
    // Windows-1250: ą ę and ł ó ż.
    EXPECT_EQ(entries[2].id, QStringLiteral("ąę"));
    EXPECT_EQ(entries[2].text, QStringLiteral("łóż"));
}

TEST(SmsBookReader, ShortDamagedAndForeignFilesGiveNothing)
{
    // The cases are: empty, a single byte, a header with no body, arbitrary bytes under a header,
    // and text with a byte outside the code page.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\x01", 1),
        QByteArray("\x05\x00", 2),
        QByteArray::fromHex("0300ffeeddccbbaa99887766"),
        // 0x98 has no character in Windows-1250.
        Scrambled("<b><e pt=\"TLEN\">\x98</e></b>", 0),
    };
    for (const QByteArray& file : cases)
        EXPECT_TRUE(ReadSmsBook(file).empty()) << file.toHex().constData();
    // A file shorter than the two-byte header unscrambles to nothing.
    EXPECT_TRUE(UnscrambleSmsBook(QByteArray("\x01", 1)).isEmpty());
}
