/*
 * Tests CFakePhoneModem directly, without a terminal. Each test builds a modem from script text,
 * feeds it bytes with Receive and moves a fake clock with Poll. It then compares the joined writes
 * and the lines the modem logged. Time moves only when PollAfter adds to `now`, so report delays
 * and drip intervals are checked to the millisecond. Make replaces the modem but keeps `log` and
 * `now`, so a test that calls it twice sees log entries from both modems.
 */
#include "FakePhoneModem.h"

#include <gtest/gtest.h>

namespace {

// "hello" to +48600123456 (19 octets after the empty service-centre field), and the same asking for a report.
const std::string kHello = "0011010B918406103254F60000AA05E8329BFD06";
// Differs from kHello only in its first TPDU octet, 31 instead of 11.
const std::string kHelloWithReport = "0031010B918406103254F60000AA05E8329BFD06";

class FakePhoneModemTest : public ::testing::Test
{
protected:
    // A fatal assertion here returns only from Make, so after a bad script the test is marked
    // failed and its caller goes on with the previous modem. The log callback appends each logged
    // line to `log`.
    void Make(const std::string& scriptText)
    {
        FakePhoneScript script;
        std::string error;
        ASSERT_TRUE(ParseFakePhoneScript(scriptText, script, error)) << error;
        modem = std::make_unique<CFakePhoneModem>(script, [this](const std::string& line) { log.push_back(line); });
    }

    // Receive gets the current `now` without moving it. The returned writes are joined, so their
    // split and pauses are lost; the echo test reads them itself.
    std::string Say(const std::string& text)
    {
        std::string answer;
        for (const FakePhoneWrite& write : modem->Receive(text, now))
            answer += write.data;
        return answer;
    }

    // The clock moves before the poll, so PollAfter(0) gets only what is already due.
    std::string PollAfter(int ms)
    {
        now += std::chrono::milliseconds(ms);
        std::string answer;
        for (const FakePhoneWrite& write : modem->Poll(now))
            answer += write.data;
        return answer;
    }

    // Sends a PDU the way a host does: AT+CMGS with the octet count, a check of the "\r\n> "
    // prompt, then the hex and Ctrl+Z. The default 19 is kHello's length.
    std::string Send(const std::string& pdu, int length = 19)
    {
        EXPECT_EQ(Say("AT+CMGS=" + std::to_string(length) + "\r"), "\r\n> ");
        return Say(pdu + "\x1A");
    }

    std::unique_ptr<CFakePhoneModem> modem;
    std::vector<std::string> log;
    // Starts at the real time and moves only through PollAfter.
    CFakePhoneModem::Clock::time_point now = CFakePhoneModem::Clock::now();
};

TEST_F(FakePhoneModemTest, EchoesWholeLinesSingleBytesOrNothing)
{
    // With "bytes 7", each echoed byte is a write of its own with a 7 ms pause, and the answer
    // after them has pause 0. With "none", only the answer is left.
    const struct
    {
        const char* script;
        std::vector<std::string> writes;
        std::vector<int> pauses;
    } cases[] = {
        {"echo whole", {"AT\r\n", "\r\nOK\r\n"}, {0, 0}},
        {"echo bytes 7", {"A", "T", "\r", "\n", "\r\nOK\r\n"}, {7, 7, 7, 7, 0}},
        {"echo none", {"\r\nOK\r\n"}, {0}},
    };
    for (const auto& c : cases) {
        Make(c.script);
        std::vector<std::string> writes;
        std::vector<int> pauses;
        for (const FakePhoneWrite& write : modem->Receive("AT\r\n", now)) {
            writes.push_back(write.data);
            pauses.push_back(write.pauseMs);
        }
        EXPECT_EQ(writes, c.writes) << c.script;
        EXPECT_EQ(pauses, c.pauses) << c.script;
    }
}

TEST_F(FakePhoneModemTest, SendsAPduOfTheAnnouncedLengthAndLogsIt)
{
    Make("echo none");
    EXPECT_EQ(Send(kHello), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    // A length one short of the PDU and a truncated PDU are both refused with 304. Refused sends
    // take no message reference, so the next good send gets 2.
    EXPECT_EQ(Send(kHello, 18), "\r\n+CMS ERROR: 304\r\n");
    EXPECT_EQ(Send("00110", 19), "\r\n+CMS ERROR: 304\r\n");
    EXPECT_EQ(Send(kHello), "\r\n+CMGS: 2\r\n\r\nOK\r\n");
    EXPECT_EQ(Say("AT+CMGS=19\r"), "\r\n> ");
    // Escape instead of Ctrl+Z abandons the PDU: the answer is OK with no +CMGS.
    EXPECT_EQ(Say("0011\x1B"), "\r\nOK\r\n");
    // Only the first two entries are compared, because the later sends add more lines.
    const std::vector<std::string> expected = {"command AT+CMGS=19", "pdu " + kHello};
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 2), expected);
}

TEST_F(FakePhoneModemTest, RefusesChosenPdusAsManyTimesAsTold)
{
    // The entry for kHello comes first and is used once. After it, "*" refuses any PDU twice, the
    // report-asking one included. The fourth send goes through with reference 1, since the refused
    // sends took none.
    Make("echo none\ncms-error 41 " + kHello + " 1\ncms-error 38 * 2\n");
    EXPECT_EQ(Send(kHello), "\r\n+CMS ERROR: 41\r\n");
    EXPECT_EQ(Send(kHelloWithReport), "\r\n+CMS ERROR: 38\r\n");
    EXPECT_EQ(Send(kHello), "\r\n+CMS ERROR: 38\r\n");
    EXPECT_EQ(Send(kHello), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
}

TEST_F(FakePhoneModemTest, ShowsADelayedReportOnceDirectReportsAreAskedFor)
{
    Make("echo none\nreport 300 0\n");
    Send(kHelloWithReport);
    // The report is due 300 ms after the send, but no AT+CNMI has asked for reports yet, so
    // nothing comes at 400 ms.
    EXPECT_EQ(PollAfter(400), "");
    EXPECT_EQ(Say("AT+CNMI=2,0,0,1,0\r"), "\r\nOK\r\n");
    // Asking for direct reports starts the 300 ms again from the moment of asking, so the report
    // comes exactly at 300 ms.
    EXPECT_EQ(PollAfter(299), "") << "a report due already comes its delay after the asking";
    const std::string report = PollAfter(1);
    // Reference 1, recipient +48600123456, two time stamps, TP-ST 0.
    const std::string tpduStart = "06010B918406103254F6";
    // A service-centre field comes before the TPDU here. In the nosmsc case below, the TPDU
    // follows the header line directly.
    ASSERT_EQ(report.rfind("\r\n+CDS: 25\r\n07918406010013F0" + tpduStart, 0), 0u) << report;
    // The body is 16 hex digits of service-centre field plus 25 octets written as 50 hex digits.
    EXPECT_EQ(report.size(), std::string("\r\n+CDS: 25\r\n\r\n").size() + 16 + 50);
    EXPECT_EQ(report.substr(report.size() - 4), "00\r\n");
    // A report comes only once.
    EXPECT_EQ(PollAfter(1000), "");

    // Status 70 and no delay, with direct reports asked for before the send.
    Make("echo none\nreport 0 70 nosmsc\n");
    Say("AT+CNMI=2,0,0,1,0\r");
    Send(kHelloWithReport);
    EXPECT_EQ(PollAfter(0).rfind("\r\n+CDS: 25\r\n" + tpduStart, 0), 0u);
    Send(kHello);
    // kHello asks for no report, so nothing follows it.
    EXPECT_EQ(PollAfter(10), "") << "no report was asked for";
}

TEST_F(FakePhoneModemTest, AReportAskedForByAnEarlierJobComesRightAfterTheSend)
{
    // cnmi starts the phone with direct reports already asked for, so a 0 ms report is due at the
    // send itself.
    Make("echo none\nreport 0 0\ncnmi 2,0,0,1,0\n");
    EXPECT_EQ(Send(kHelloWithReport), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(PollAfter(0).rfind("\r\n+CDS: 25\r\n", 0), 0u);
}

TEST_F(FakePhoneModemTest, StoresTheReportInSrWhenDirectReportsAreRefused)
{
    Make("echo none\nreport 0 64\nrefuse-cnmi 2,0,0,1,0\n");
    // The refused direct setting answers ERROR, while 1,0,0,2,1 asks for stored reports, which go
    // to SR and are announced with +CDSI.
    EXPECT_EQ(Say("AT+CNMI=2,0,0,1,0\r"), "\r\nERROR\r\n");
    EXPECT_EQ(Say("AT+CNMI=1,0,0,2,1\r"), "\r\nOK\r\n");
    Send(kHelloWithReport);
    EXPECT_EQ(PollAfter(0), "\r\n+CDSI: \"SR\",1\r\n");
    // AT+CMGR reads from the current memory, still SM, which has no message 1, hence 321.
    EXPECT_EQ(Say("AT+CMGR=1\r"), "\r\n+CMS ERROR: 321\r\n") << "the reading memory is still SM";
    EXPECT_EQ(Say("AT+CPMS=\"SR\"\r"), "\r\n+CPMS: 1,30,1,30,1,30\r\n\r\nOK\r\n");
    const std::string read = Say("AT+CMGR=1\r");
    EXPECT_EQ(read.rfind("\r\n+CMGR: 0,,25\r\n07918406010013F006010B918406103254F6", 0), 0u) << read;
    // Status 64 is 0x40, the last octet before the line end and OK.
    EXPECT_EQ(read.substr(read.size() - 10), "40\r\n\r\nOK\r\n");
}

TEST_F(FakePhoneModemTest, ListsTheMemoriesItAccepts)
{
    // Messages are kept per memory: ME holds one and SM holds two, while MT is refused.
    Make("echo none\nrefuse-memory MT\nstored ME 1 0001AA\nstored SM 0 0011BB\nstored SM 1 0022CC\n");
    EXPECT_EQ(Say("AT+CPMS=\"MT\"\r"), "\r\n+CMS ERROR: 302\r\n");
    EXPECT_EQ(Say("AT+CPMS=\"ME\"\r"), "\r\n+CPMS: 1,30,1,30,1,30\r\n\r\nOK\r\n");
    // Each +CMGL line gives the index, the STAT, an empty field and the length without the leading
    // service-centre length octet. 0001AA is three octets, shown as 2.
    EXPECT_EQ(Say("AT+CMGL=4\r"), "\r\n+CMGL: 1,1,,2\r\n0001AA\r\n\r\nOK\r\n");
    EXPECT_EQ(Say("at+cpms=\"SM\"\r"), "\r\n+CPMS: 2,30,2,30,2,30\r\n\r\nOK\r\n");
    EXPECT_EQ(Say("AT+CMGL=4\r"), "\r\n+CMGL: 1,0,,2\r\n0011BB\r\n+CMGL: 2,1,,2\r\n0022CC\r\n\r\nOK\r\n");
    // AT+CMGL=1 lists only the messages with STAT 1.
    EXPECT_EQ(Say("AT+CMGL=1\r"), "\r\n+CMGL: 2,1,,2\r\n0022CC\r\n\r\nOK\r\n");

    Make("echo none\nstored ME 1 0011AA\nstored SM 1 0011BB\n");
    // When MT is not refused, it counts ME and SM together (2) and lists each message under its
    // own index 1.
    EXPECT_EQ(Say("AT+CPMS=\"MT\"\r"), "\r\n+CPMS: 2,30,2,30,2,30\r\n\r\nOK\r\n");
    EXPECT_EQ(Say("AT+CMGL=4\r"), "\r\n+CMGL: 1,1,,2\r\n0011AA\r\n+CMGL: 1,1,,2\r\n0011BB\r\n\r\nOK\r\n");

    Make("echo none\nrefuse-listing ME\nstored ME 1 0011AA\nstored SM 1 0011BB\n");
    EXPECT_EQ(Say("AT+CPMS=\"ME\"\r"), "\r\n+CPMS: 1,30,1,30,1,30\r\n\r\nOK\r\n");
    // refuse-listing still lets AT+CPMS select ME; only the listing is refused.
    EXPECT_EQ(Say("AT+CMGL=4\r"), "\r\n+CMS ERROR: 302\r\n");
    EXPECT_EQ(Say("AT+CPMS=\"SM\"\r"), "\r\n+CPMS: 1,30,1,30,1,30\r\n\r\nOK\r\n");
    EXPECT_EQ(Say("AT+CMGL=4\r"), "\r\n+CMGL: 1,1,,2\r\n0011BB\r\n\r\nOK\r\n");
}

TEST_F(FakePhoneModemTest, StaysInTextModeUntilPduModeIsChosen)
{
    Make("echo none\nmode text\nstored SM 1 0011BB\n");
    // In text mode, the PDU listing is refused with 302. AT+CMGS still takes the hex and logs it
    // with a "text" prefix.
    EXPECT_EQ(Say("AT+CMGL=4\r"), "\r\n+CMS ERROR: 302\r\n");
    EXPECT_EQ(Say("AT+CMGS=19\r"), "\r\n> ");
    EXPECT_EQ(Say(kHello + "\x1A"), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(log.back(), "text " + kHello);
    EXPECT_EQ(Say("AT+CMGF=0\r"), "\r\nOK\r\n");
    EXPECT_EQ(Say("AT+CMGL=4\r"), "\r\n+CMGL: 1,1,,2\r\n0011BB\r\n\r\nOK\r\n");
}

TEST_F(FakePhoneModemTest, ATextOnlyPhoneRefusesPduMode)
{
    Make("echo none\nmode text-only\nstored SM 1 0011BB\n");
    // A text-only phone answers AT+CMGF=0 with plain ERROR, so the listing stays refused while
    // text mode is still accepted.
    EXPECT_EQ(Say("AT+CMGF=0\r"), "\r\nERROR\r\n");
    EXPECT_EQ(Say("AT+CMGL=4\r"), "\r\n+CMS ERROR: 302\r\n");
    EXPECT_EQ(Say("AT+CMGF=1\r"), "\r\nOK\r\n");
}

TEST_F(FakePhoneModemTest, PrintsEndlessLinesOnCueUntilItHearsMore)
{
    Make("echo none\nendless AT+CMGL=4 +CIEV: 1\n");
    // The endless cue answers nothing here. The repeated line, with CRLF added, is reported
    // through IsEndless and EndlessLine.
    EXPECT_EQ(Say("AT+CMGL=4\r"), "");
    EXPECT_TRUE(modem->IsEndless());
    EXPECT_EQ(modem->EndlessLine(), "+CIEV: 1\r\n");
    // Any further input ends the endless state and gets its normal answer.
    EXPECT_EQ(Say("AT\r"), "\r\nOK\r\n");
    EXPECT_FALSE(modem->IsEndless());
}

TEST_F(FakePhoneModemTest, DripsAByteOnCueForEverAndAnswersNothingMore)
{
    const struct
    {
        const char* script;
        bool onPdu; // else on AT+CMGL=4
    } cases[] = {
        {"echo none\ndrip AT+CMGL=4 250\n", false},
        {"echo none\ndrip PDU 250\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Make(c.script);
        EXPECT_EQ(Say("AT\r"), "\r\nOK\r\n");
        // Before the cue nothing is scheduled. After it, NextWriteDue lies one interval past the
        // cue time.
        EXPECT_FALSE(modem->NextWriteDue());
        EXPECT_EQ(c.onPdu ? Send(kHello) : Say("AT+CMGL=4\r"), "");
        EXPECT_EQ(modem->NextWriteDue(), now + std::chrono::milliseconds(250));
        EXPECT_EQ(PollAfter(249), "");
        EXPECT_EQ(PollAfter(1), ".");
        // After the cue, commands get no answer, and with "echo none" no bytes at all, yet they
        // are still logged, as log.back() shows.
        EXPECT_EQ(Say("AT\r"), "");
        EXPECT_EQ(Say("AT+CPMS=\"SM\"\r"), "");
        std::string dripped;
        // Forty polls one interval apart give exactly one dot each, so the drip neither stops nor
        // catches up.
        for (int poll = 0; poll < 40; ++poll)
            dripped += PollAfter(250);
        EXPECT_EQ(dripped, std::string(40, '.'));
        EXPECT_EQ(log.back(), "command AT+CPMS=\"SM\"");
    }
}

TEST_F(FakePhoneModemTest, FallsSilentOnCueAndSendsNothingButEchoesAfter)
{
    // With "echo whole", the cue command and everything after it are echoed but never answered.
    // Nothing is scheduled, even a minute later.
    Make("echo whole\nstored SM 1 0791AB\nsilent AT+CPMS=\"MT\"\n");
    EXPECT_EQ(Say("AT+CMGF=0\r"), "AT+CMGF=0\r\r\nOK\r\n");
    EXPECT_EQ(Say("AT+CPMS=\"MT\"\r"), "AT+CPMS=\"MT\"\r");
    for (const char* command : {"AT", "AT+CPMS=\"SM\"", "AT+CMGL=4"})
        EXPECT_EQ(Say(std::string(command) + "\r"), std::string(command) + "\r");
    EXPECT_FALSE(modem->NextWriteDue());
    EXPECT_EQ(PollAfter(60000), "");
    EXPECT_EQ(log.back(), "command AT+CMGL=4");
}

TEST_F(FakePhoneModemTest, AnswersUnknownCommandsWithError)
{
    Make("echo none");
    EXPECT_EQ(Say("AT+CGMI\r"), "\r\nERROR\r\n");
    EXPECT_EQ(Say("HELLO\r"), "\r\nERROR\r\n");
    EXPECT_EQ(Say("AT+CMGS=abc\r"), "\r\nERROR\r\n");
    EXPECT_EQ(Say("AT+CMGR=\r"), "\r\nERROR\r\n");
    // 5000 bytes with no line end are still answered with ERROR.
    EXPECT_EQ(Say(std::string(5000, 'A')), "\r\nERROR\r\n");
}

} // namespace
