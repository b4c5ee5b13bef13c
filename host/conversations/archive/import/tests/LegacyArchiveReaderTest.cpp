/*
 * Checks the reader's functions on bytes built with LegacyArchiveFiles. The cases cover field
 * decoding, contact mapping, date conversion, the SMS text time, chat line filtering and skip
 * versus damage. They also cover code page decoding and a seeded mutation run over all three
 * record kinds. Every case fixes Central European time first, since dates convert as local time
 * and the expected values are UTC seconds.
 */
#include "LegacyArchiveFiles.h"
#include "LegacyArchiveReader.h"
#include "TimeZones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>

namespace {

// Central European time with its summer time, written out so that no time-zone database is needed.
constexpr double kJuly6th2009Noon = 40000.5;
// 2009-07-06 12:00:00 in summer time is 10:00:00 UTC.
constexpr int64_t kJuly6th2009NoonUtc = 1246874400;
// 2009-03-07 14:05:09 in winter time is 13:05:09 UTC.
constexpr int64_t kMarch7th2009Utc = 1236431109;

class LegacyArchiveReaderTest : public testing::Test
{
protected:
    void SetUp() override { UseCentralEuropeanTime(); }
};

TEST_F(LegacyArchiveReaderTest, MessageRecordGivesContactTextLocalTimeAndDirection)
{
    LegacyArchiveFiles files;
    files.AddMessage("12345", kJuly6th2009Noon, true, "hej");
    // The second message is one day later, so its time is exactly 86400 seconds on.
    files.AddMessage("alice", kJuly6th2009Noon + 1, false, "za\xbf\xf3\xb3\xe6");

    const LegacyRecord<LegacyMessage> sent = CLegacyArchiveReader::ReadMessage(files.index, files.data, 0);
    ASSERT_EQ(sent.state, LegacyRecord<LegacyMessage>::kItem);
    EXPECT_EQ(sent.item.contactId, QStringLiteral("12345"));
    EXPECT_EQ(sent.item.netClass, QStringLiteral("GG"));
    EXPECT_EQ(sent.item.text, QStringLiteral("hej"));
    EXPECT_EQ(sent.item.flags, 2u);
    EXPECT_EQ(sent.item.time, kJuly6th2009NoonUtc);

    const LegacyRecord<LegacyMessage> received = CLegacyArchiveReader::ReadMessage(files.index, files.data, 1);
    ASSERT_EQ(received.state, LegacyRecord<LegacyMessage>::kItem);
    EXPECT_EQ(received.item.contactId, QStringLiteral("alice@tlen.pl"));
    EXPECT_EQ(received.item.netClass, QStringLiteral("TLEN"));
    EXPECT_EQ(received.item.text, QStringLiteral("zażółć"));
    EXPECT_EQ(received.item.flags, 1u);
    EXPECT_EQ(received.item.time, kJuly6th2009NoonUtc + 86400);
}

TEST_F(LegacyArchiveReaderTest, IdsAboveOneHundredAreGaduNumbersAndTheRestTlenLogins)
{
    // 100 is the largest login. Ids keep their leading blanks when they count as numbers, a
    // saturated 23-digit id is still a number, and a negative or empty id gets the domain.
    const struct
    {
        const char* id;
        const char* contactId;
        const char* netClass;
    } cases[] = {
        {"12345", "12345", "GG"},
        {"101", "101", "GG"},
        {"  4000", "  4000", "GG"},
        {"99999999999999999999999", "99999999999999999999999", "GG"},
        {"100", "100@tlen.pl", "TLEN"},
        {"alice", "alice@tlen.pl", "TLEN"},
        {"-12345", "-12345@tlen.pl", "TLEN"},
        {"", "@tlen.pl", "TLEN"},
    };
    for (const auto& entry : cases) {
        QString contactId;
        QString netClass;
        CLegacyArchiveReader::MapContact(QString::fromLatin1(entry.id), contactId, netClass);
        EXPECT_EQ(contactId, QString::fromLatin1(entry.contactId)) << entry.id;
        EXPECT_EQ(netClass, QString::fromLatin1(entry.netClass)) << entry.id;
    }
}

TEST_F(LegacyArchiveReaderTest, OleDatesOutsideTheirRangeFailWithoutFault)
{
    EXPECT_EQ(CLegacyArchiveReader::OleDateToTime(kJuly6th2009Noon), kJuly6th2009NoonUtc);
    // Less than half a second before midnight rounds into the next day.
    EXPECT_EQ(CLegacyArchiveReader::OleDateToTime(40000.0 - 0.4 / 86400), kJuly6th2009NoonUtc - 12 * 3600);
    // Day 25569 is 1970-01-01, and its midnight in winter time is one hour before 00:00 UTC.
    EXPECT_EQ(CLegacyArchiveReader::OleDateToTime(25569.0), -3600);
    // Each value fails the range check: 2958466 is the exclusive end and -657435 is one day before
    // the first day.
    const double failing[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              2958466.0,
                              -657435.0};
    for (double date : failing)
        EXPECT_LE(CLegacyArchiveReader::OleDateToTime(date), 0) << date;
}

TEST_F(LegacyArchiveReaderTest, SmsTimeCountsOnlyWithAllItsDigitsInsideTheText)
{
    // The time may lie anywhere in the text but needs all 26 bytes after "Czas:". A missing last
    // digit, or a letter or sign in a digit position, gives nothing.
    const struct
    {
        const char* text;
        std::optional<int64_t> time;
    } cases[] = {
        {"Czas:  2009-03-07 14:05:09", kMarch7th2009Utc},
        {"Tresc\nCzas:  2009-03-07 14:05:09 koniec", kMarch7th2009Utc},
        {"Czas:  2009-03-07 14:05:0", std::nullopt},
        {"Czas:  2009-03-07 14:05", std::nullopt},
        {"Czas:", std::nullopt},
        {"Czas:  2009-x3-07 14:05:09", std::nullopt},
        {"Czas:  -009-03-07 14:05:09", std::nullopt},
        {"bez czasu", std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(CLegacyArchiveReader::SmsTextTime(QByteArrayView(entry.text)), entry.time) << entry.text;
}

TEST_F(LegacyArchiveReaderTest, SmsTakesItsTimeFromTheTextAndDirectionZeroAsSent)
{
    LegacyArchiveFiles files;
    files.AddSms("+48600100200", kJuly6th2009Noon, 0, "Czas:  2009-03-07 14:05:09");
    // The second text lacks its last digit, so its time falls back to the record's OLE date.
    files.AddSms("600100200", kJuly6th2009Noon, 1, "Czas:  2009-03-07 14:05:0");

    const LegacyRecord<LegacySms> sent = CLegacyArchiveReader::ReadSms(files.index, files.data, 0);
    ASSERT_EQ(sent.state, LegacyRecord<LegacySms>::kItem);
    EXPECT_EQ(sent.item.phoneNumber, QStringLiteral("+48600100200"));
    EXPECT_EQ(sent.item.time, kMarch7th2009Utc);
    // Direction 0 reads as sent (2) and direction 1 as received (1).
    EXPECT_EQ(sent.item.flags, 2);

    const LegacyRecord<LegacySms> received = CLegacyArchiveReader::ReadSms(files.index, files.data, 1);
    ASSERT_EQ(received.state, LegacyRecord<LegacySms>::kItem);
    EXPECT_EQ(received.item.time, kJuly6th2009NoonUtc);
    EXPECT_EQ(received.item.flags, 1);
}

TEST_F(LegacyArchiveReaderTest, ChatTakesOnlyItsOwnUnmarkedLinesUpToItsCount)
{
    LegacyArchiveFiles files;
    // Trace with count 3 and key 7: "one" is kept, "other" has key 8, and "hidden" is marked at
    // byte 9. Then "two" is kept, "three" is kept with its date 0.0, and "beyond the count" is
    // never reached.
    files.AddChat("12345", 3, 7);
    files.AddChatLine(7, kJuly6th2009Noon, false, "one");
    files.AddChatLine(8, kJuly6th2009Noon, true, "other");
    files.AddChatLine(7, kJuly6th2009Noon, true, "hidden", true);
    files.AddChatLine(7, kJuly6th2009Noon + 0.25, true, "two");
    files.AddChatLine(7, 0.0, false, "three");
    files.AddChatLine(7, kJuly6th2009Noon, false, "beyond the count");

    const LegacyRecord<LegacyChat> chat = CLegacyArchiveReader::ReadChat(files.index, files.data, 0);
    ASSERT_EQ(chat.state, LegacyRecord<LegacyChat>::kItem);
    EXPECT_EQ(chat.item.contactId, QStringLiteral("12345"));
    ASSERT_EQ(chat.item.lines.size(), 3u);
    EXPECT_EQ(chat.item.lines[0].text, QStringLiteral("one"));
    EXPECT_EQ(chat.item.lines[0].flags, 1u);
    EXPECT_EQ(chat.item.lines[1].text, QStringLiteral("two"));
    EXPECT_EQ(chat.item.lines[1].flags, 2u);
    // A quarter day after noon is 18:00 local time.
    EXPECT_EQ(chat.item.lines[1].time, kJuly6th2009NoonUtc + 6 * 3600);
    // Chat lines keep whatever time their date gives.
    EXPECT_EQ(chat.item.lines[2].text, QStringLiteral("three"));
    // Date 0.0 is 1899-12-30, so its time is before 1970.
    EXPECT_LT(chat.item.lines[2].time, 0);
}

TEST_F(LegacyArchiveReaderTest, RecordsTheFormatSkipsAreSkippedNotDamaged)
{
    LegacyArchiveFiles files;
    // An empty text and a date before 1970 are both skips, not damage.
    files.AddMessage("12345", kJuly6th2009Noon, true, "");
    files.AddMessage("12345", 0.0, true, "before 1970");
    EXPECT_EQ(CLegacyArchiveReader::ReadMessage(files.index, files.data, 0).state,
              LegacyRecord<LegacyMessage>::kSkipped);
    EXPECT_EQ(CLegacyArchiveReader::ReadMessage(files.index, files.data, 1).state,
              LegacyRecord<LegacyMessage>::kSkipped);

    LegacyArchiveFiles chats;
    // A zero count is skipped. A count of 5 with only one line in the data stops at the end of the
    // data and still gives an item.
    chats.AddChat("12345", 0, 1);
    chats.AddChat("12345", 5, 1);
    chats.AddChatLine(1, kJuly6th2009Noon, true, "only line");
    EXPECT_EQ(CLegacyArchiveReader::ReadChat(chats.index, chats.data, 0).state, LegacyRecord<LegacyChat>::kSkipped);
    const LegacyRecord<LegacyChat> shortChat = CLegacyArchiveReader::ReadChat(chats.index, chats.data, 1);
    ASSERT_EQ(shortChat.state, LegacyRecord<LegacyChat>::kItem);
    EXPECT_EQ(shortChat.item.lines.size(), 1u);
}

TEST_F(LegacyArchiveReaderTest, UndefinedCodePageBytesBecomeReplacementCharacters)
{
    // 0x81 has no character in the code page and becomes U+FFFD. The second call shows the text
    // ending at the zero byte even though the length is given.
    EXPECT_EQ(CLegacyArchiveReader::DecodeText("a\x81z\x8c"), QStringLiteral("a\uFFFDzŚ"));
    EXPECT_EQ(CLegacyArchiveReader::DecodeText(QByteArrayView("ab\0cd", 5)), QStringLiteral("ab"));
}

// Flips, cuts and grows the fixtures at random (with a fixed seed) and reads every record of every pair: the
// sanitizers of the asan build see each access.
TEST_F(LegacyArchiveReaderTest, SeededMutationsOfTheFixturesReadWithoutFault)
{
    LegacyArchiveFiles messages;
    messages.AddMessage("12345", kJuly6th2009Noon, true, "hej");
    messages.AddMessage("alice", kJuly6th2009Noon, false, "tekst");
    LegacyArchiveFiles sms;
    sms.AddSms("600100200", kJuly6th2009Noon, 0, "Czas:  2009-03-07 14:05:09");
    sms.AddSms("600100201", kJuly6th2009Noon, 1, "x");
    LegacyArchiveFiles chats;
    chats.AddChat("12345", 2, 7);
    chats.AddChatLine(7, kJuly6th2009Noon, false, "one");
    chats.AddChatLine(8, kJuly6th2009Noon, true, "other");
    chats.AddChatLine(7, kJuly6th2009Noon, true, "two");

    // A fixed seed makes every run mutate the same way, so a fault can be replayed.
    std::mt19937 random(20091);
    // Makes one to four edits, each overwriting a byte, truncating at a position or inserting a
    // byte; it stops early once the bytes are empty.
    auto mutate = [&random](QByteArray bytes) {
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < edits && !bytes.isEmpty(); ++i) {
            const qsizetype at = static_cast<qsizetype>(random() % static_cast<uint32_t>(bytes.size()));
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.truncate(at);
                break;
            default:
                bytes.insert(at, static_cast<char>(random()));
            }
        }
        return bytes;
    };
    // Adding up text sizes and line counts uses each result, and the final check shows some
    // records still decode.
    size_t items = 0;
    // Each round mutates copies of the index and data of all three pairs independently and reads
    // every record that RecordCount reports, cut ones included.
    for (int round = 0; round < 3000; ++round) {
        const QByteArray messageIndex = mutate(messages.index);
        const QByteArray messageData = mutate(messages.data);
        for (size_t r = 0;
             r < CLegacyArchiveReader::RecordCount(messageIndex, CLegacyArchiveReader::kMessageRecordSize); ++r)
            items += CLegacyArchiveReader::ReadMessage(messageIndex, messageData, r).item.text.size();
        const QByteArray smsIndex = mutate(sms.index);
        const QByteArray smsData = mutate(sms.data);
        for (size_t r = 0; r < CLegacyArchiveReader::RecordCount(smsIndex, CLegacyArchiveReader::kSmsRecordSize); ++r)
            items += CLegacyArchiveReader::ReadSms(smsIndex, smsData, r).item.text.size();
        const QByteArray chatIndex = mutate(chats.index);
        const QByteArray chatData = mutate(chats.data);
        for (size_t r = 0; r < CLegacyArchiveReader::RecordCount(chatIndex, CLegacyArchiveReader::kChatRecordSize); ++r)
            items += CLegacyArchiveReader::ReadChat(chatIndex, chatData, r).item.lines.size();
    }
    EXPECT_GT(items, 0u);
}

} // namespace
