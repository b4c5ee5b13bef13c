/*
 * Checks the console formatting helpers on hand-built byte arrays and packets, without any window.
 * The cases fix the exact hex line layout, the trimming order of text lines, HTML escaping, block
 * colours, packet length limits and the account filter. Expected blocks are mostly built with
 * Block, Escape and HexLines themselves. Those tests therefore check which path PacketBlock takes
 * rather than the markup again.
 */
#include "ProtoConsoleFormat.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ProtoConsoleFormat;

namespace {

// Builds bytes from ints, so values such as 0x00 and 0xFF can sit anywhere in the array.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

QString Blanks(int count)
{
    return QString(count, QLatin1Char(' '));
}

// The first field is the struct's own size; data, length and flags follow as given.
zaqRawPacket Packet(const char* data, int32_t length, int32_t flags)
{
    return zaqRawPacket{sizeof(zaqRawPacket), data, length, flags};
}

} // namespace

TEST(ProtoConsoleFormat, ThreeBytesMakeOneHexLineWithPaddedColumns)
{
    // Three bytes leave 13 of the 16 columns empty, each three blanks wide.
    const QString line = HexLines(Bytes({0x41, 0x00, 0xFF}));
    // 0x41 shows as "A", while 0x00 and 0xFF show as dots.
    EXPECT_EQ(line, QStringLiteral(" 0000 : 41 00 FF ") + Blanks(13 * 3) + QStringLiteral(" : A..\n"));
    // 41 blanks between "FF" and ":" become 20 pairs and one blank.
    QString pairs;
    // The 41 blanks are the blank after "FF", the 39 padding blanks and the blank before ":", so 1
    // + 39 + 1.
    for (int i = 0; i < 20; ++i)
        pairs += QStringLiteral(" &nbsp;");
    EXPECT_EQ(Escape(line), QStringLiteral(" 0000 : 41 00 FF") + pairs + QStringLiteral(" : A..<br>"));
}

TEST(ProtoConsoleFormat, SeventeenBytesMakeTwoLines)
{
    QByteArray bytes;
    for (int i = 0; i < 17; ++i)
        bytes.append(static_cast<char>(0x30 + i));
    const QStringList lines = HexLines(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The first line is full, so no padding sits between the last byte's blank and " : ".
    EXPECT_EQ(lines[0], QStringLiteral(" 0000 : 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F  : 0123456789:;<=>?"));
    // The second line starts at offset 0x10 and holds one byte, padded for the other 15.
    EXPECT_EQ(lines[1], QStringLiteral(" 0010 : 40 ") + Blanks(15 * 3) + QStringLiteral(" : @"));
}

TEST(ProtoConsoleFormat, CharacterColumnShowsOnlyPrintableAsciiAndDelete)
{
    const QString line = HexLines(Bytes({0x1F, 0x20, 0x7E, 0x7F, 0x80}));
    // 0x1F and 0x80 become dots; 0x20, 0x7E and 0x7F are kept as they are.
    EXPECT_TRUE(line.endsWith(QStringLiteral(" : . ~") + QChar(0x7F) + QStringLiteral(".\n"))) << line.toStdString();
}

TEST(ProtoConsoleFormat, TextLines)
{
    struct Case
    {
        QByteArray bytes;
        std::optional<QString> line;
    };
    // Each case gives the expected line, or nullopt where fewer than two characters remain.
    const Case cases[] = {
        {QByteArrayLiteral("x"), std::nullopt},
        {QByteArrayLiteral("ok"), QStringLiteral("ok")},
        {QByteArrayLiteral("  x  "), std::nullopt},
        // Blanks go first, then tabs: blanks inside the tabs stay.
        {QByteArrayLiteral(" \t ok \t "), QStringLiteral(" ok ")},
        {QByteArrayLiteral("\t\tok"), QStringLiteral("ok")},
        {QByteArray("ab\0cd", 5), QStringLiteral("ab")},
        {QByteArrayLiteral("zażółć"), QStringLiteral("zażółć")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextLine(c.bytes), c.line) << c.bytes.toStdString();
}

TEST(ProtoConsoleFormat, PacketIsReadOnlyUpToItsLength)
{
    // No terminating zero anywhere: the whole buffer is the packet.
    const std::string text = "<presence/>";
    // The array has no spare byte after the text, so the packet ends exactly where the buffer
    // does.
    const auto exact = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), exact.get());
    const auto textPacket = Packet(exact.get(), static_cast<int32_t>(text.size()), zaqPacketText);
    // The text comes back whole and escaped, in the received colour.
    EXPECT_EQ(PacketBlock(textPacket, zaqEventDataReceived, false),
              Block(QStringLiteral("&lt;presence/&gt;"), 0xFDFDFD));

    const char longer[] = "okay-and-more";
    // Only the first 4 of the 13 bytes are taken.
    EXPECT_EQ(PacketBytes(Packet(longer, 4, 0)), QByteArrayLiteral("okay"));
    EXPECT_EQ(TextLine(PacketBytes(Packet(longer, 4, zaqPacketText))), QStringLiteral("okay"));
    // A negative length and a null pointer both give no bytes.
    EXPECT_TRUE(PacketBytes(Packet(longer, -1, 0)).isEmpty());
    EXPECT_TRUE(PacketBytes(Packet(nullptr, 5, 0)).isEmpty());
}

TEST(ProtoConsoleFormat, BlockColours)
{
    struct Case
    {
        int32_t type;
        int32_t flags;
        uint32_t colour;
    };
    // For sent raw data, red 0xEA becomes 0xEF; received raw data hits the 0xFF cap.
    const Case cases[] = {
        {zaqEventDataReceived, zaqPacketText, 0xFDFDFD},
        {zaqEventDataSent, zaqPacketText, 0xEAEAEA},
        {zaqEventDataSent, zaqPacketText | zaqPacketRaw, 0xEFEAEA},
        // The red part is full already: the colour stays a colour.
        {zaqEventDataReceived, zaqPacketText | zaqPacketRaw, 0xFFFDFD},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlockColour(c.type, c.flags), c.colour) << c.type << " " << c.flags;
}

TEST(ProtoConsoleFormat, BlocksOfTextAndHexPackets)
{
    // The full markup is pinned once here, and the later checks compare against Block itself.
    EXPECT_EQ(Block(QStringLiteral("a&lt;b"), 0xEFEAEA),
              QStringLiteral("<div style=\"font-size: 8pt; background-color: #EFEAEA; font-family: Lucida Console, "
                             "Courier New; border-bottom: 2px solid #CCCCCC; padding: 8px; word-break: break-all;\">"
                             "a&lt;b</div>"));

    const char text[] = "a<b";
    EXPECT_EQ(PacketBlock(Packet(text, 3, zaqPacketText), zaqEventDataSent, false),
              Block(QStringLiteral("a&lt;b"), 0xEAEAEA));
    // A one-character text packet yields no block.
    EXPECT_EQ(PacketBlock(Packet("x", 1, zaqPacketText), zaqEventDataSent, false), std::nullopt);
    // BIN dumps text packets too, even a single character.
    EXPECT_EQ(PacketBlock(Packet("x", 1, zaqPacketText), zaqEventDataSent, true),
              Block(Escape(HexLines(QByteArrayLiteral("x"))), 0xEAEAEA));
    // Without the text flag the packet is dumped, even though its bytes are printable.
    EXPECT_EQ(PacketBlock(Packet(text, 3, 0), zaqEventDataReceived, false),
              Block(Escape(HexLines(QByteArrayLiteral("a<b"))), 0xFDFDFD));
}

TEST(ProtoConsoleFormat, EscapesMarkupLineFeedsAndBlankPairs)
{
    // Existing entities are escaped again, so "&amp;" becomes "&amp;amp;", while quotes are left
    // as they are.
    EXPECT_EQ(Escape(QStringLiteral("<a href=\"x\">&amp;</a>")),
              QStringLiteral("&lt;a href=\"x\"&gt;&amp;amp;&lt;/a&gt;"));
    EXPECT_EQ(Escape(QStringLiteral("a\nb")), QStringLiteral("a<br>b"));
    // Three blanks give " &nbsp; " and four give " &nbsp; &nbsp;", one pair at a time from the
    // left.
    EXPECT_EQ(Escape(QStringLiteral("a   b    c")), QStringLiteral("a &nbsp; b &nbsp; &nbsp;c"));
}

TEST(ProtoConsoleFormat, OnlyTheChosenAccountIsWatchedWhileRecording)
{
    const char16_t* tlen = u"TLEN";
    struct Case
    {
        const char16_t* netClass;
        int32_t eventNetId;
        bool recording;
        int32_t chosenNetId;
        bool watched;
    };
    // The cases cover a match, recording off, another id, a net class differing only in case, a
    // null class, and an id of 0 on both sides.
    const Case cases[] = {
        {tlen, 3, true, 3, true},     {tlen, 3, false, 3, false},   {tlen, 4, true, 3, false},
        {u"tlen", 3, true, 3, false}, {nullptr, 3, true, 3, false}, {tlen, 0, true, 0, false},
    };
    for (const Case& c : cases) {
        // Only net class and id vary; type and phase stay fixed.
        const zaqProtocolEvent event{sizeof(zaqProtocolEvent), c.netClass,     c.eventNetId,
                                     zaqEventDataReceived,     zaqPhaseBefore, nullptr};
        EXPECT_EQ(IsWatched(event, c.recording, QStringLiteral("TLEN"), c.chosenNetId), c.watched)
            << c.eventNetId << " " << c.recording << " " << c.chosenNetId;
    }
}
