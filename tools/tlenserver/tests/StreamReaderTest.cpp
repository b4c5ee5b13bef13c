/*
 * Checks that StreamReader cuts a byte stream into an opening, packets, keep-alives, an end or an
 * error, whatever sizes the bytes arrive in. FeedInPieces feeds one stream in slices of a set size
 * and gathers every item, so the same expectations must hold for each slicing.
 */
#include "StreamReader.h"

#include <gtest/gtest.h>

namespace {

// The client-to-server stream of a session: opening, key element, login iq, 21 blanks, a presence
// and the stream end.
const QByteArray kStream = "<s s='1' v='10' t='06060606'>"
                           "<cipher k1='a1' k2='b2'/>"
                           "<iq type='set' id='1'><query xmlns='jabber:iq:auth'><username>alice</username>"
                           "</query></iq>"
                           "     "
                           "                "
                           "<presence><show>away</show><status>Zaraz+wracam</status></presence>"
                           "</s>";

std::vector<StreamReader::Item> FeedInPieces(const QByteArray& stream, qsizetype piece)
{
    StreamReader reader;
    std::vector<StreamReader::Item> items;
    // Slices are fed in order, and the last may be shorter than piece.
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        for (StreamReader::Item& item : reader.Feed(stream.mid(at, piece)))
            items.push_back(std::move(item));
    }
    return items;
}

TEST(StreamReader, PiecesOfAnySizeGiveTheSamePackets)
{
    // First the whole stream at once, then single bytes, then sizes that cut tags and 16-byte
    // blocks part-way.
    for (qsizetype piece : {kStream.size(), qsizetype(1), qsizetype(7), qsizetype(16)}) {
        SCOPED_TRACE(piece);
        const std::vector<StreamReader::Item> items = FeedInPieces(kStream, piece);
        ASSERT_EQ(items.size(), 6u);
        EXPECT_EQ(items[0].kind, StreamReader::Item::Opening);
        EXPECT_EQ(items[0].text, "<s s='1' v='10' t='06060606'>");
        EXPECT_EQ(items[0].element.Attribute(QStringLiteral("v")), QStringLiteral("10"));
        EXPECT_EQ(items[1].kind, StreamReader::Item::Packet);
        EXPECT_EQ(items[1].text, "<cipher k1='a1' k2='b2'/>");
        EXPECT_EQ(items[2].kind, StreamReader::Item::Packet);
        EXPECT_EQ(items[2].text, "<iq type='set' id='1'><query xmlns='jabber:iq:auth'><username>alice</username>"
                                 "</query></iq>");
        const PacketElement* query = items[2].element.Child(QStringLiteral("query"));
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(query->Attribute(QStringLiteral("xmlns")), QStringLiteral("jabber:iq:auth"));
        EXPECT_EQ(query->Child(QStringLiteral("username"))->text, QStringLiteral("alice"));
        // The five blanks of padding and a keep-alive's sixteen make one keep-alive.
        EXPECT_EQ(items[3].kind, StreamReader::Item::KeepAlive);
        EXPECT_EQ(items[4].kind, StreamReader::Item::Packet);
        EXPECT_EQ(items[4].element.Child(QStringLiteral("status"))->text, QStringLiteral("Zaraz+wracam"));
        EXPECT_EQ(items[5].kind, StreamReader::Item::End);
    }
}

TEST(StreamReader, KeepAlivesAreCountedAsTheyArrive)
{
    StreamReader reader;
    reader.Feed("<s s='1' v='10' t='06060606'>");
    // Fifteen blanks make no keep-alive and the sixteenth makes one, so blanks are counted across
    // Feed calls; 32 more make two.
    EXPECT_EQ(reader.Feed(QByteArray(15, ' ')).size(), 0u);
    ASSERT_EQ(reader.Feed(" ").size(), 1u);
    EXPECT_EQ(reader.Feed(QByteArray(32, ' ')).size(), 2u);
}

TEST(StreamReader, WhatIsNoStreamIsAnErrorAndEndsTheReading)
{
    // Each case breaks the stream once: a NUL in text, a NUL after brackets, a control byte, text
    // outside any element, a mismatched end tag, a repeated attribute, and a packet longer than
    // kMaxPacketBytes. The first two give their lengths so the NUL is kept.
    const QByteArray cases[] = {QByteArray("<s><a>\0</a>", 11),
                                QByteArray("<s><a>]]]]\0|", 12),
                                "<s><a>\x01</a>",
                                "<s>text<a/>",
                                "<s><a></b>",
                                "<s><a x='1' x='2'/>",
                                "<s><a>" + QByteArray(StreamReader::kMaxPacketBytes, 'x')};
    for (const QByteArray& stream : cases) {
        SCOPED_TRACE(stream.left(20).toStdString());
        StreamReader reader;
        const std::vector<StreamReader::Item> items = reader.Feed(stream);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.back().kind, StreamReader::Item::Error);
        EXPECT_TRUE(reader.Failed());
        // Once failed, the reader yields nothing for whatever is fed after.
        EXPECT_TRUE(reader.Feed("<b/>").empty());
    }
}

} // namespace
