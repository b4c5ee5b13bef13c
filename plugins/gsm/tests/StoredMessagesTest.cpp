// The phone's listing of stored messages read into rows: the entries of an AT+CMGL answer, and the parts of long
// messages joined.
#include "CmglList.h"
#include "LongMessages.h"
#include "PduDecoder.h"
#include "StoredPdus.h"

#include <gtest/gtest.h>

namespace {

// A stored SMS-DELIVER used as the known-good entry; the first test expects it to decode to
// "hello".
const std::string kHelloFromOrange = "07918406010013F0040BD04F79D87D2E0300005210715144508005E8329BFD06";

// Builds an AT+CMGL=4 answer: the echoed command, then "+CMGL: index,1,,length" and the PDU for
// each entry, numbered from 1, then OK. The length is the hex length halved minus one, so a
// 30-digit hex PDU gives 14.
std::string Listing(const std::vector<std::string>& pdus)
{
    std::string answer = "AT+CMGL=4\r\r\n";
    int index = 1;
    for (const std::string& pdu : pdus)
        answer +=
            "+CMGL: " + std::to_string(index++) + ",1,," + std::to_string(pdu.size() / 2 - 1) + "\r\n" + pdu + "\r\n";
    return answer + "\r\nOK\r\n";
}

// A total of 0 makes StoredSubmit leave out the concatenation, so the part decodes as a single
// message.
SmsPduInfo Part(const std::string& address, int reference, int sequence, int total, const std::string& text)
{
    return DecodePdu(StoredDeliver(address, text, reference, sequence, total));
}

std::vector<std::string> Texts(const std::vector<SmsListEntry>& entries)
{
    std::vector<std::string> texts;
    for (const SmsListEntry& entry : entries)
        texts.push_back(entry.text);
    return texts;
}

} // namespace

// The index comes from the listing as a string, and the storage name is the argument passed in. A
// DELIVER counts as incoming and a SUBMIT does not.
TEST(CmglList, EachListedEntryIsDecodedWithItsIndexAndMemory)
{
    std::vector<SmsPduInfo> messages;
    ParseCmglList(Listing({kHelloFromOrange, StoredSubmit("600123456", "Do ciebie")}), "SM", messages);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "hello");
    EXPECT_EQ(messages[0].address, "Orange");
    EXPECT_EQ(messages[0].storageIndex, "1");
    EXPECT_EQ(messages[0].storageName, "SM");
    EXPECT_EQ(messages[0].incoming, 1);
    EXPECT_EQ(messages[1].text, "Do ciebie");
    EXPECT_EQ(messages[1].storageIndex, "2");
    EXPECT_EQ(messages[1].incoming, 0);
}

TEST(CmglList, GarbageAndUndecodableEntriesAreSkippedAndTheOthersKept)
{
    struct Case
    {
        std::string answer;
        size_t kept;
    };
    // A bad entry is skipped without losing the rest. Header and PDU must be split by a line
    // break; a bare \r suffices, and a space yields nothing.
    const Case cases[] = {
        {"", 0},
        {"ERROR\r\n", 0},
        {"+CMGL:", 0},
        {"+CMGL:+CMGL:+CMGL:", 0},
        {"+CMGL: 1,1,,5\r\nZZZZZZZZZZZZZZZZZZZZZZZZZZZZ\r\n+CMGL: 2,1,,30\r\n" + kHelloFromOrange + "\r\nOK\r\n", 1},
        {"+CMGL: 1,1,,30\r\n" + kHelloFromOrange.substr(0, 40) + "\r\n+CMGL: 2,1,,30\r\n" + kHelloFromOrange + "\r\n",
         1},
        {"+CMGL: 7,1,,30 " + kHelloFromOrange, 0},
        {"+CMGL: 7,1,,30\r" + kHelloFromOrange, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::vector<SmsPduInfo> messages;
        ParseCmglList(c.answer, "ME", messages);
        EXPECT_EQ(messages.size(), c.kept);
    }
}

TEST(CmglList, AnEndlessListingStopsAfter2048Entries)
{
    std::string answer;
    for (int index = 0; index < 3000; ++index)
        answer += "+CMGL: " + std::to_string(index) + ",1,,30\r\n" + kHelloFromOrange + "\r\n";
    std::vector<SmsPduInfo> messages;
    ParseCmglList(answer, "MT", messages);
    EXPECT_EQ(messages.size(), 2047u); // the first pass reads the text before the first entry
}

// Parts join only when address, reference and total all match, and are ordered by sequence. A
// repeated sequence starts a new message. Rows follow the order in which each message first
// appears. Every listed part lands in exactly one row.
TEST(LongMessages, PartsJoinInSequenceOrderByAddressReferenceAndTotal)
{
    struct Case
    {
        const char* name;
        std::vector<SmsPduInfo> listed;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"in order",
         {Part("600111222", 7, 1, 3, "A"), Part("600111222", 7, 2, 3, "B"), Part("600111222", 7, 3, 3, "C")},
         {"ABC"}},
        {"out of order",
         {Part("600111222", 7, 2, 3, "B"), Part("600111222", 7, 1, 3, "A"), Part("600111222", 7, 3, 3, "C")},
         {"ABC"}},
        {"two messages of one reference",
         {Part("600111222", 7, 1, 2, "A1"), Part("600111222", 7, 2, 2, "A2"), Part("600111222", 7, 1, 2, "B1"),
          Part("600111222", 7, 2, 2, "B2")},
         {"A1A2", "B1B2"}},
        {"a part missing", {Part("600111222", 7, 1, 3, "A"), Part("600111222", 7, 3, 3, "C")}, {"AC"}},
        {"other senders and totals stay apart",
         {Part("600111222", 7, 1, 2, "A"), Part("600333444", 7, 2, 2, "X"), Part("600111222", 7, 2, 3, "Y"),
          Part("600111222", 7, 2, 2, "B")},
         {"AB", "X", "Y"}},
        {"single messages between parts",
         {Part("600111222", 7, 1, 2, "A"), Part("600111222", 0, 0, 0, "solo"), Part("600111222", 7, 2, 2, "B")},
         {"AB", "solo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SmsListEntry> entries = JoinLongMessages(c.listed);
        EXPECT_EQ(Texts(entries), c.rows);
        size_t parts = 0;
        for (const SmsListEntry& entry : entries)
            parts += entry.parts.size();
        EXPECT_EQ(parts, c.listed.size());
    }
}

// Parts are sorted, so parts.front() is sequence 1 even when listed second. A single message
// reports reference -1.
TEST(LongMessages, AnEntryKnowsItsReferenceAndItsFirstPart)
{
    const std::vector<SmsListEntry> entries = JoinLongMessages(
        {Part("600111222", 200, 2, 2, "B"), Part("600111222", 200, 1, 2, "A"), Part("600111222", 0, 0, 0, "solo")});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].concatReference, 200);
    EXPECT_EQ(entries[0].concatTotal, 2);
    EXPECT_EQ(entries[0].parts.front().concatSequence, 1);
    EXPECT_EQ(entries[1].concatReference, -1);
}
