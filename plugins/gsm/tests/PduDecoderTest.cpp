/*
 * Checks the PDU decoder against hand-built hex PDUs: delivered messages, stored submits and
 * status reports, along with septet unpacking and refusal of input that is cut short or malformed.
 * Deliver and the k constants put PDUs together from fixed sender and time-stamp fields. The
 * fixture sends every decoder log line into g_log, so tests can assert that a refused PDU logs
 * exactly one line and a good one logs none. Tests that depend on local time set TZ themselves and
 * then unset it.
 */
#include "GsmLog.h"
#include "PduDecoder.h"
#include "PduEncoder.h"
#include "TimeZones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr char kOrangeHello[] = "07918406010013F0040BD04F79D87D2E0300005210715144508005E8329BFD06";
// Sender address field shared by the built PDUs; the status-report test shows it decodes to
// 48600123456.
constexpr char kSender[] = "0B918406103254F6";
constexpr char kStamp[] = "52107151445080"; // 2025-01-17 15:44:05

// A DELIVER from +48600123456 without SMSC field.
std::string Deliver(const std::string& firstOctet, const std::string& dcs, const std::string& udl,
                    const std::string& userData)
{
    // Layout is SMSC length 00 (no SMSC), first octet, sender, protocol identifier 00, coding
    // scheme, time stamp, user-data length and user data, so callers control only the fields that
    // tests vary.
    return "00" + firstOctet + kSender + "00" + dcs + kStamp + udl + userData;
}

// Collects the log lines written during one test; SetUp empties it so earlier tests leave nothing
// behind.
std::vector<std::string> g_log;

void RecordLog(int, const char* text)
{
    g_log.emplace_back(text);
}

class PduDecoderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        SetGsmLogProc(RecordLog);
    }
    // Removing the callback keeps later suites from logging into this file's vector.
    void TearDown() override { SetGsmLogProc(nullptr); }
};

TEST_F(PduDecoderTest, DecodesADeliverWithAlphanumericSender)
{
    // With TZ forced to UTC, the expected epoch 1737128645 is simply 2025-01-17 15:44:05 UTC; a
    // failed EXPECT does not return early, so the unset at the end still runs.
    setenv("TZ", "UTC0", 1);
    tzset();
    const SmsPduInfo info = DecodePdu(kOrangeHello);
    EXPECT_EQ(info.decoded, 1);
    EXPECT_EQ(info.smscNumber, "48601000310");
    EXPECT_EQ(info.smscTypeOfNumber, 1);
    EXPECT_EQ(info.smscNumberingPlan, 1);
    EXPECT_EQ(info.address, "Orange");
    EXPECT_EQ(info.typeOfNumber, 5);
    EXPECT_EQ(info.text, "hello");
    EXPECT_EQ(info.timeText, "2025-01-17 15:44:05");
    EXPECT_EQ(info.year, 25);
    EXPECT_EQ(info.second, 5);
    EXPECT_EQ(info.time, 1737128645);
    // The OLE value counts days, and the time of day is its fraction: 56645 seconds over 86400.
    EXPECT_NEAR(info.oleTime, 45674 + (15 * 3600 + 44 * 60 + 5) / 86400.0, 1e-9);
    EXPECT_EQ(info.incoming, 1);
    EXPECT_EQ(info.moreMessages, 0);
    EXPECT_EQ(info.userDataLength, 5);
    // A clean decode must log nothing.
    EXPECT_TRUE(g_log.empty());
    unsetenv("TZ");
    tzset();
}

TEST_F(PduDecoderTest, TimeStampsAreLocalTimeWithTheSystemsDaylightSaving)
{
    // The winter stamp gives 1737125045, which is 3600 less than the UTC result in the first test,
    // so the decoder reads stamps as local time with the offset in force on that date.
    UseCentralEuropeanTime();
    struct Case
    {
        const char* stamp;
        int64_t time;
    } const cases[] = {
        {"52107151445080", 1737125045}, // 2025-01-17 15:44:05, UTC+1
        {"52701021000080", 1751364000}, // 2025-07-01 12:00:00, UTC+2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        // A minimal DELIVER with no SMSC, PID and DCS both 00, and a one-octet body.
        const std::string pdu = std::string("0004") + kSender + "0000" + c.stamp + "0100";
        EXPECT_EQ(DecodePdu(pdu).time, c.time);
    }
    unsetenv("TZ");
    tzset();
}

TEST_F(PduDecoderTest, ConcatenationReferences)
{
    struct Case
    {
        const char* name;
        std::string pdu;
        int reference, total, sequence;
        const char* text;
    } const cases[] = {
        // 16-bit reference: a 7-octet header, the text starts at septet 8 with no fill bit.
        {"16-bit", Deliver("44", "00", "0A", "060804123402016131"), 4660, 2, 1, "ab"},
        // 8-bit reference with sequence 8; the text begins after one fill bit.
        {"8-bit", Deliver("44", "00", "09", "0500030A0308C262"), 0x0A, 3, 8, "ab"},
        // A zero-length element before the concatenation element does not end the walk.
        {"after an empty element",
         Deliver("44", "08", "0A",
                 "07700000030B0201"
                 "0061"),
         0x0B, 2, 1, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmsPduInfo info = DecodePdu(c.pdu);
        EXPECT_EQ(info.decoded, 1);
        EXPECT_EQ(info.concatenated, 1);
        EXPECT_EQ(info.concatReference, c.reference);
        EXPECT_EQ(info.concatTotal, c.total);
        EXPECT_EQ(info.concatSequence, c.sequence);
        EXPECT_EQ(info.text, c.text);
    }
}

// Checks how the coding-scheme octet picks alphabet, class flag and class. For alphabets 1 and 3
// the text is a fixed Polish notice instead of decoded user data.
TEST_F(PduDecoderTest, AlphabetFollowsTheCodingGroups)
{
    const std::string polish = "005A0061017C00F301420107"; // "Zażółć"
    struct Case
    {
        const char* dcs;
        int alphabet, classGiven, messageClass;
        std::string udl, userData;
        const char* text;
    } const cases[] = {
        {"08", 2, 0, 0, "0C", polish, "Zażółć"},
        {"48", 2, 0, 0, "0C", polish, "Zażółć"}, // automatic deletion: as 0x08
        {"E8", 2, 0, 0, "0C", polish, "Zażółć"}, // message waiting, UCS2
        {"18", 2, 1, 0, "0C", polish, "Zażółć"},
        {"C0", 0, 0, 0, "05", "E8329BFD06", "hello"},
        {"D8", 0, 0, 0, "05", "E8329BFD06", "hello"},
        {"90", 0, 0, 0, "05", "E8329BFD06", "hello"}, // reserved group: the default alphabet
        {"F0", 0, 1, 0, "05", "E8329BFD06", "hello"}, // flash
        {"F6", 1, 1, 2, "02", "4142", "Nierozpoznany format kodowania, 8bit?"},
        {"0C", 3, 0, 0, "02", "4142", "Nierozpoznany format kodowania, 8bit?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dcs);
        const SmsPduInfo info = DecodePdu(Deliver("04", c.dcs, c.udl, c.userData));
        EXPECT_EQ(info.decoded, 1);
        EXPECT_EQ(info.alphabet, c.alphabet);
        EXPECT_EQ(info.classGiven, c.classGiven);
        EXPECT_EQ(info.messageClass, c.messageClass);
        EXPECT_EQ(info.text, c.text);
    }
}

// Round-trips strings through PackSeptets and checks the decoder returns exactly the packed number
// of septets, with no padding septet turned into an "@".
TEST_F(PduDecoderTest, UnpacksExactlyTheSeptetsOfTheLength)
{
    // Seven characters leave seven zero bits in the last octet, which are no "@"; real trailing "@" stay.
    std::string packed;
    const struct
    {
        const char* text;
    } texts[] = {{"abcdefg"}, {"abc@@"}, {"@"}, {"@@@@@@@@"}, {"x\u20AC"}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        const int septets = PackSeptets(t.text, packed, 0);
        char udl[3];
        // The packed septet count becomes the two-hex-digit UDL, so a text's euro sign counts as
        // two septets.
        std::snprintf(udl, sizeof udl, "%02X", septets);
        EXPECT_EQ(DecodePdu(Deliver("04", "00", udl, packed)).text, t.text);
    }
    // An escape as the last septet leaves no character, an unknown extension code a blank.
    EXPECT_EQ(UnpackSeptets("E1", 0, 1), "a");
    // 9B is an escape septet with no follow-up, which gives an empty result.
    EXPECT_EQ(UnpackSeptets("9B", 0, 1), "");
    EXPECT_EQ(UnpackSeptets("1B00", 0, 2), " ");
}

TEST_F(PduDecoderTest, StoredSubmitKeepsItsAlphabet)
{
    SmsSubmitParams params;
    params.text = "hello";
    params.number = "600123456";
    const SmsPduInfo seven = DecodePdu(EncodeSubmitPdu(params));
    EXPECT_EQ(seven.decoded, 1);
    EXPECT_EQ(seven.text, "hello");
    EXPECT_EQ(seven.address, "600123456");
    // A SUBMIT has no service time stamp, so the time text is the fixed "Brak" and the numeric
    // time falls back to the current clock, checked within 5 seconds.
    EXPECT_EQ(seven.timeText, "Brak");
    EXPECT_EQ(seven.incoming, 0);
    EXPECT_NEAR(static_cast<double>(seven.time), static_cast<double>(std::time(nullptr)), 5);

    // UCS2, relative validity, no recipient digits.
    const SmsPduInfo ucs2 = DecodePdu("00110000810008AA0C005A0061017C00F301420107");
    EXPECT_EQ(ucs2.decoded, 1);
    EXPECT_EQ(ucs2.text, "Zażółć");
    // With zero recipient digits the address becomes a fixed placeholder text.
    EXPECT_EQ(ucs2.address, "Nieokreślony");
    // Enhanced validity (seven octets), empty text.
    const SmsPduInfo empty = DecodePdu("0009000481214300000000000000000000");
    EXPECT_EQ(empty.decoded, 1);
    EXPECT_EQ(empty.address, "1234");
    EXPECT_EQ(empty.text, "");
}

TEST_F(PduDecoderTest, StatusReportText)
{
    // In the first octet 06 the message type is status report; the reference octet 12 (18 decimal)
    // shows up as "(18)" in the expected text, and the second stamp is the discharge time.
    const std::string report = std::string("000612") + kSender + kStamp + "52107151445580";
    struct Case
    {
        const char* status;
        const char* text;
    } const cases[] = {
        {"00", "Ok, wiadomość dostarczona"},
        {"46", "Błąd, upłynął limit ważności SMS'a"},
        {"30", "nieznany"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const SmsPduInfo info = DecodePdu(report + c.status);
        EXPECT_EQ(info.decoded, 1);
        EXPECT_EQ(info.messageType, 2);
        EXPECT_EQ(info.address, "48600123456");
        EXPECT_EQ(info.text, std::string("Raport doręczenia (18)\r\nStan: ") + c.text +
                                 "\r\n\r\nCzas wysłania: 2025-01-17 15:44:05\r\nCzas dostarczenia: "
                                 "2025-01-17 15:44:55\r\n");
        EXPECT_EQ(info.serviceTimeText, "2025-01-17 15:44:05");
        EXPECT_EQ(info.dischargeTimeText, "2025-01-17 15:44:55");
        EXPECT_EQ(info.incoming, 1);
    }
}

// Every even-length prefix of four valid PDUs, the empty one included, must fail and log exactly
// one line; the full PDU is never tried because the loop stops two characters short.
TEST_F(PduDecoderTest, EveryShortenedPduDecodesWithNothingDecoded)
{
    const std::string pdus[] = {
        kOrangeHello,
        Deliver("44", "00", "0A", "060804123402016131"),
        Deliver("04", "08", "0C", "005A0061017C00F301420107"),
        std::string("000612") + kSender + kStamp + "5210715144558000",
    };
    for (const std::string& pdu : pdus) {
        for (size_t length = 0; length + 2 <= pdu.size(); length += 2) {
            SCOPED_TRACE(pdu.substr(0, length));
            g_log.clear();
            EXPECT_EQ(DecodePdu(pdu.substr(0, length)).decoded, 0);
            EXPECT_EQ(g_log.size(), 1u);
        }
    }
}

// Each length field or type that asks for more than the hex holds must be refused with one log
// line naming the part that failed.
TEST_F(PduDecoderTest, LengthsBeyondTheDataAreRefused)
{
    struct Case
    {
        const char* name;
        std::string pdu;
        const char* logged;
    } const cases[] = {
        {"SMSC length", "0F91840601", "SMSC number"},
        {"address length", "0004FF91840601", "address"},
        {"user data length", Deliver("04", "00", "A0", "E8329BFD06"), "user data"},
        {"UCS2 length", Deliver("04", "08", "0D", "005A0061017C00F301420107"), "user data"},
        {"header length", Deliver("44", "08", "04", "0A000302"), "user data header longer than the user data"},
        {"header septets", Deliver("44", "00", "03", "0500030A0201"), "user data header longer than the user data"},
        {"element length", Deliver("44", "08", "06", "0400050A0201"), "header element longer than the header"},
        {"not hex", Deliver("04", "00", "05", "E8329BFDXY"), "user data"},
        {"reserved type", "0003", "reserved message type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        EXPECT_EQ(DecodePdu(c.pdu).decoded, 0);
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_NE(g_log[0].find(c.logged), std::string::npos) << g_log[0];
    }
}

TEST_F(PduDecoderTest, UnpackSeptetsRefusesWhatTheHexDoesNotHold)
{
    EXPECT_EQ(UnpackSeptets("E8329BFD06", 0, 5), "hello");
    // Five septets need 35 bits, that is 5 octets, and only 4 are given.
    EXPECT_EQ(UnpackSeptets("E8329BFD", 0, 5), std::nullopt);
    EXPECT_EQ(UnpackSeptets("E8329BFD0", 0, 5), std::nullopt);
    EXPECT_EQ(UnpackSeptets("E8329BFDZZ", 0, 5), std::nullopt);
    // The second argument counts header octets and the third counts all septets, header included;
    // a 6-octet header alone needs 7 septets, so 6 is refused and 7 yields empty text.
    EXPECT_EQ(UnpackSeptets("0500030A0201", 6, 6), std::nullopt);
    EXPECT_EQ(UnpackSeptets("0500030A020100", 6, 7), "");
    EXPECT_EQ(UnpackSeptets("", 0, -1), std::nullopt);
}

} // namespace
