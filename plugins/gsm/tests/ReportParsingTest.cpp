/*
 * Table tests for reading delivery reports and splitting texts. ParseReportAnnouncement reads a
 * storage name and index from "+CDSI:". ExtractReportPdu takes the PDU line after "+CDS:" and
 * decides whether it already holds an SMSC field. JudgeReport compares a report's address and
 * reference with a sent message. Further tests cover reading message references and SplitSmsText's
 * part sizes. kReportTpdu is the shared base case, and a leading "00" is an empty SMSC field.
 */
#include "DeliveryReport.h"
#include "SmsTextParts.h"

#include <gtest/gtest.h>

namespace {

// A status report for 600123456, reference 0x2A, status 0, without its SMSC field: 24 octets.
const std::string kReportTpdu = "062A098106103254F6"
                                "52101231000000"
                                "52101231000500"
                                "00";

// Replaces the last octet, which holds the status. kReportTpdu ends in "00", so passing "46" gives
// a report whose status JudgeReport reads as 0x46, a failure.
std::string WithStatus(const std::string& tpdu, const char* status)
{
    return tpdu.substr(0, tpdu.size() - 2) + status;
}

} // namespace

TEST(ReportParsing, TheAnnouncementNamesAStorageOfLettersAndDigitsOnly)
{
    struct Case
    {
        std::string answer;
        std::string storage; // empty: none
        int index;
    };
    // Accepted: quoted or unquoted names, with spaces around the comma. Rejected: escaped quotes,
    // trailing commands, an over-long name, an empty name, a non-numeric index, a missing line
    // end, and a missing index.
    const Case cases[] = {
        {"AT\r\r\nOK\r\n\r\n+CDSI: \"SR\",3\r\n", "SR", 3},
        {"+CDSI: SM , 12\r\n", "SM", 12},
        {"+CDSI: \"S\\\"R\",3\r\n", "", 0},
        {"+CDSI: \"SR\";AT+CMGD=1,4,3\r\n", "", 0},
        {"+CDSI: \"SRABC\",3\r\n", "", 0},
        {"+CDSI: \"\",3\r\n", "", 0},
        {"+CDSI: \"SR\",x\r\n", "", 0},
        {"+CDSI: \"SR\",3", "", 0},
        {"+CDSI: \"SR\"\r\n", "", 0},
        {"OK\r\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::optional<ReportLocation> location = ParseReportAnnouncement(c.answer);
        ASSERT_EQ(location.has_value(), !c.storage.empty());
        if (location) {
            EXPECT_EQ(location->storage, c.storage);
            EXPECT_EQ(location->index, c.index);
        }
    }
}

TEST(ReportParsing, TheDirectReportsLengthDecidesAboutTheSmscField)
{
    // Length octet 03 covers the type octet and two digit octets, so this field adds 4 octets to
    // the line.
    const std::string shortSmsc = "03912143"; // 8 digits: with the TPDU still under 62
    struct Case
    {
        std::string answer;
        bool direct;
        std::optional<std::string> pdu;
    };
    // With "+CDS: 24", a 24-octet line gets "00" prepended. A 28-octet line (shortSmsc plus the
    // TPDU) is taken to start with its SMSC and is kept as is. Without a length, "00" is always
    // prepended. The stored form (direct false) is kept as is. Spaces and line breaks inside the
    // line are joined. A missing line end or a "+CMGR:" header gives no PDU.
    const Case cases[] = {
        {"\r\n+CDS: 24\r\n" + kReportTpdu + "\r\n", true, "00" + kReportTpdu},
        {"\r\n+CDS: 24\r\n" + shortSmsc + kReportTpdu + "\r\n", true, shortSmsc + kReportTpdu},
        {"\r\n+CDS:\r\n" + kReportTpdu + "\r\n", true, "00" + kReportTpdu},
        {"\r\n+CDS:\r\n" + shortSmsc + kReportTpdu + "\r\n", true, "00" + shortSmsc + kReportTpdu},
        {"+CDS: 0,,24\r\n" + shortSmsc + kReportTpdu + "\r\n\r\nOK\r\n", false, shortSmsc + kReportTpdu},
        {"\r\n+CDS: 24\r\n062A 0981\n06103254F6\r\n", true, "062A098106103254F6"},
        {"\r\n+CDS: 24\r\n" + kReportTpdu, true, std::nullopt},
        {"\r\n+CMGR: 24\r\n" + kReportTpdu + "\r\n", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(ExtractReportPdu(c.answer, c.direct), c.pdu);
    }
}

TEST(ReportParsing, AReportIsJudgedByItsAddressAndItsReference)
{
    const std::string pdu = "00" + kReportTpdu;
    struct Case
    {
        std::string pdu;
        std::string number;
        std::optional<int> reference;
        ReportVerdict verdict;
    };
    // The number may be longer than the report's address; "48600123456" still matches "600123456".
    // A reference of nullopt skips the reference check.
    const Case cases[] = {
        {pdu, "600123456", 0x2A, ReportVerdict::Delivered},
        {pdu, "48600123456", std::nullopt, ReportVerdict::Delivered},
        {pdu, "600123456", 0x2B, ReportVerdict::WrongReport},
        {pdu, "600999999", 0x2A, ReportVerdict::WrongReport},
        {"00" + WithStatus(kReportTpdu, "46"), "600123456", 0x2A, ReportVerdict::Failed},
        // No address at all is contained in every number; it matches none.
        {"00062A0081"
         "52101231000000"
         "52101231000500"
         "00",
         "600123456", std::nullopt, ReportVerdict::WrongReport},
        {pdu.substr(0, 30), "600123456", 0x2A, ReportVerdict::Undecoded},
        {"ZZ", "600123456", std::nullopt, ReportVerdict::WrongReport},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdu + " " + c.number);
        EXPECT_EQ(JudgeReport(c.pdu, c.number, c.reference).verdict, c.verdict);
    }
    // A failed report still carries its status and discharge time for the caller.
    const ReportJudgement failed = JudgeReport("00" + WithStatus(kReportTpdu, "46"), "600123456", 0x2A);
    EXPECT_EQ(failed.status, 0x46);
    EXPECT_EQ(failed.dischargeTime, "2025-01-21 13:00:50");
}

// Hex with signs or too few octets yields no reference rather than a parsed number.
TEST(ReportParsing, TheSentReferenceIsReadFromTheAnswer)
{
    EXPECT_EQ(SentMessageReference("\r\n+CMGS: 17\r\n\r\nOK\r\n"), 17);
    EXPECT_EQ(SentMessageReference("\r\nOK\r\n"), std::nullopt);
    EXPECT_EQ(ReportMessageReference("00" + kReportTpdu), 0x2A);
    EXPECT_EQ(ReportMessageReference("0791"), std::nullopt);
    for (const char* pdu : {"-1AB", "-3", "+10601", "FF"})
        EXPECT_EQ(ReportMessageReference(pdu), std::nullopt) << pdu;
}

// Each part holds at most 153 septets, and a single message holds 160. The euro sign counts as two
// septets: 158 a plus the euro is 160 septets and one part, while 152 a plus the euro would be
// 154, so the euro moves whole to the next part. An empty text still gives one empty part.
TEST(SmsTextParts, PartsHoldAtMost153SeptetsAndKeepExtensionCharactersWhole)
{
    struct Case
    {
        std::string text;
        std::vector<size_t> sizes; // bytes
    };
    const std::string euro = "\xE2\x82\xAC";
    const Case cases[] = {
        {std::string(160, 'a'), {160}},
        {std::string(158, 'a') + euro, {161}},
        {std::string(161, 'a'), {153, 8}},
        {std::string(159, 'a') + euro, {153, 6 + 3}},
        {std::string(152, 'a') + euro + std::string(10, 'b'), {152, 3 + 10}},
        {std::string(153 * 2, 'a'), {153, 153}},
        {"", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        std::vector<size_t> sizes;
        for (const std::string& part : SplitSmsText(c.text))
            sizes.push_back(part.size());
        EXPECT_EQ(sizes, c.sizes);
    }
}
