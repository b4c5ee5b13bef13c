/*
 * Tests sending one AT command to a scripted phone and reading its answer. Each test loads
 * CScriptedPhone with the pieces its reads return, or with text it repeats without end, along with
 * stop, lost-link or refused-write settings. It then calls Exchange with a command, the token
 * sought, a line ending, an error token, an optional answer string and a silence time-out. The
 * checks cover the result, what was written, the answer handed out, and the phone's simulated
 * clock and sleeps. LogRecording routes the GSM log into g_log so tests can count log lines with
 * LogLinesWith.
 */
#include "GsmLog.h"
#include "ScriptedPhone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Lines the GSM log gave RecordLog. All tests share this vector, so each LogRecording empties it
// first and counts taken later see only that recording's lines.
std::vector<std::string> g_log;

// Only the text is kept; the first argument is ignored.
void RecordLog(int, const char* text)
{
    g_log.emplace_back(text);
}

// The GSM log goes into g_log, emptied first, while this lives.
class LogRecording
{
public:
    LogRecording()
    {
        // The vector is cleared before the callback is installed, so no line from an earlier test
        // is counted.
        g_log.clear();
        SetGsmLogProc(RecordLog);
    }
    // RecordLog stops being the log callback once the recording ends.
    ~LogRecording() { SetGsmLogProc(nullptr); }

    // Copying is not allowed: a copy's destructor would reset the callback while the original
    // still expects to record.
    LogRecording(const LogRecording&) = delete;
    LogRecording& operator=(const LogRecording&) = delete;
};

// How many lines of the recorded log hold the text.
size_t LogLinesWith(const std::string& text)
{
    // Counts lines, not occurrences, so a line holding the text twice counts once. For example,
    // with g_log {"link lost", "ok"}, LogLinesWith("lost") returns 1.
    return static_cast<size_t>(std::count_if(
        g_log.begin(), g_log.end(), [&text](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// Turns the text into one-character pieces, so each read of the scripted phone delivers a single
// byte. For example, "OK" becomes {"O", "K"}.
std::deque<std::string> ByteByByte(const std::string& text)
{
    std::deque<std::string> pieces;
    for (char c : text)
        pieces.emplace_back(1, c);
    return pieces;
}

// True if any recorded sleep lasted exactly 1000 ms. The tests treat such a sleep as the pause
// that follows the token before an answer is handed out.
bool HasLongSleep(const CScriptedPhone& phone)
{
    return std::find(phone.sleeps.begin(), phone.sleeps.end(), 1000) != phone.sleeps.end();
}

// No answer string is passed, so the test expects no 1000 ms pause after the token in any case.
TEST(ExchangeTest, AnswersWithAndWithoutEcho)
{
    // A long command whose echo can arrive whole, one byte at a time, or not at all.
    const std::string pdu = "0011010B918406103254F60000AA05E8329BFD06";
    // One scripted exchange: the pieces that successive reads return, the token sought, and the
    // result Exchange must give.
    struct Case
    {
        const char* name;
        std::string command;
        std::deque<std::string> pieces;
        const char* expected;
        bool result;
    } const cases[] = {
        {"echo, then the prompt", "AT+CMGS=19", {"AT+CMGS=19\r\r\n> "}, ">", true},
        {"prompt without echo", "AT+CMGS=19", {"\r\n> "}, ">", true},
        {"PDU echoed whole", pdu, {pdu + "\x1A\r\n+CMGS: 5\r\n\r\nOK\r\n"}, "OK", true},
        {"PDU not echoed", pdu, {"\r\n+CMGS: 5\r\n\r\nOK\r\n"}, "OK", true},
        {"PDU echoed byte by byte", pdu, ByteByByte(pdu + "\r\n+CMGS: 5\r\n\r\nOK\r\n"), "OK", true},
        {"echo in pieces after a line break", "ATE1", {"\r\n", "AT", "E", "1\r", "\r\nOK\r\n"}, "OK", true},
        {"token inside the echo only", "AT+CPMS=\"OK\"", {"AT+CPMS=\"OK\"\r"}, "OK", false},
        {"token inside the echo, then the answer", "AT+CPMS=\"OK\"", {"AT+CPMS=\"OK\"\r", "\r\nOK\r\n"}, "OK", true},
        {"error before the token", "AT", {"\r\n+CMS ERROR: 41\r\n", "\r\nOK\r\n"}, "OK", false},
        {"unsolicited line before the echo", "AT", {"\r\n+CDSI: \"SR\",3\r\n", "AT\r\r\nOK\r\n"}, "+CDSI:", true},
        {"garbage", "AT", {"\x01\x02garbage", "\xFF\xFE"}, "OK", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh phone for each case keeps writes, the clock and sleeps from carrying over.
        CScriptedPhone phone;
        phone.pieces = c.pieces;
        // The line ending is "\r", no answer is wanted, and 500 ms of silence is allowed.
        EXPECT_EQ(phone.Exchange(c.command, c.expected, "\r", "ERROR", nullptr, 500), c.result);
        // Exactly the command plus the line ending is written, whatever the phone echoes or fails
        // to echo.
        EXPECT_EQ(phone.written, c.command + "\r");
        EXPECT_FALSE(HasLongSleep(phone)); // nothing to hand out: no pause after the token
    }
}

TEST(ExchangeTest, AnswerIsHandedOutASecondAfterTheToken)
{
    CScriptedPhone phone;
    // The OK comes on the first read, then three empty reads, and the report only on the fourth.
    phone.pieces = {"\r\nOK\r\n", "", "", "\r\n+CDS: 25\r\n"};
    std::string answer = "old";
    // With a 45000 ms silence time-out, only the pause after the token ends the reading.
    EXPECT_TRUE(phone.Exchange("AT", "OK", "\r\n", "ERROR", &answer, 45000));
    // One read after the pause: it found nothing, so the report line that came later is not part of the answer.
    EXPECT_EQ(answer, "\r\nOK\r\n");
    EXPECT_TRUE(HasLongSleep(phone));
    EXPECT_GE(phone.now, 1000);

    // With "+CDS:" as the token, the answer also holds the line that follows it, which arrives in
    // the second piece.
    CScriptedPhone report;
    report.pieces = {"\r\n+CDS: 25\r\n", "0006...\r\n"};
    EXPECT_TRUE(report.Exchange("AT", "+CDS:", "\r\n", "ERROR", &answer, 45000));
    EXPECT_EQ(answer, "\r\n+CDS: 25\r\n0006...\r\n");

    // The error line makes Exchange fail, yet the answer still holds everything heard, echo
    // included.
    CScriptedPhone refused;
    refused.pieces = {"AT+CMGR=3\r", "\r\n+CMS ERROR: 321\r\n"};
    EXPECT_FALSE(refused.Exchange("AT+CMGR=3", "OK", "\r", "ERROR", &answer, 45000));
    EXPECT_EQ(answer, "AT+CMGR=3\r\r\n+CMS ERROR: 321\r\n");
}

TEST(ExchangeTest, SilenceEndsTheExchangeButTalkKeepsItAlive)
{
    CScriptedPhone silent;
    std::string answer = "untouched";
    // No pieces are given, so every read finds nothing.
    EXPECT_FALSE(silent.Exchange("AT", "OK", "\r", "ERROR", &answer, 500));
    EXPECT_EQ(answer, "untouched");
    // The clock ends past the 500 ms time-out but within two more polls of 100 ms.
    EXPECT_GT(silent.now, 500);
    EXPECT_LE(silent.now, 700);

    // A line every 400 ms for four seconds, then the token: never 500 ms of silence.
    CScriptedPhone talkative;
    // Ten times: four empty reads, then a line. At 100 ms for each empty read, every quiet spell
    // lasts 400 ms, which stays under the 500 ms time-out.
    for (int line = 0; line < 10; ++line)
        talkative.pieces.insert(talkative.pieces.end(), {"", "", "", "", "+CIEV: 1\r\n"});
    talkative.pieces.push_back("OK\r\n");
    EXPECT_TRUE(talkative.Exchange("AT", "OK", "\r", "ERROR", nullptr, 500));
    // Ten quiet spells of 400 ms put the clock at 4000 ms or more.
    EXPECT_GE(talkative.now, 4000);
}

TEST(ExchangeTest, GivenBackTextIsReadFirstAndEachExchangeKeepsWhatItHeard)
{
    CScriptedPhone phone;
    // The first read brings the OK together with the start of a report that follows it.
    phone.pieces = {"AT+CNMI=2,0,0,1,0\r\r\nOK\r\n\r\n+CDS: 6\r\n0006", "AT\r\r\nOK\r\n"};
    EXPECT_TRUE(phone.Exchange("AT+CNMI=2,0,0,1,0", "OK", "\r\n", "ERROR", nullptr, 500));
    // Heard keeps everything the exchange read, including the text past the token.
    EXPECT_EQ(phone.Heard(), "AT+CNMI=2,0,0,1,0\r\r\nOK\r\n\r\n+CDS: 6\r\n0006");

    // Gives back the report's part of what was heard. The next exchange is expected to read this
    // before any new piece.
    phone.Unread(phone.Heard().substr(phone.Heard().find("+CDS:")));
    // The rest of the report, queued after the given-back text.
    phone.pieces.push_front("01020304\r\n");
    std::string answer;
    EXPECT_TRUE(phone.Exchange("AT", "+CDS:", "\r\n", "ERROR", &answer, 45000));
    // "0006" from the given-back text and "01020304" from the new piece join into one line.
    EXPECT_EQ(answer, "+CDS: 6\r\n000601020304\r\n");
    // Heard now holds only what the second exchange read.
    EXPECT_EQ(phone.Heard(), answer);

    phone.open = false;
    // A closed link empties Heard even though nothing is read.
    EXPECT_FALSE(phone.Exchange("AT", "OK", "\r\n", "ERROR", nullptr, 500));
    EXPECT_EQ(phone.Heard(), "");
}

TEST(ExchangeTest, ClosedLinkWritesNothing)
{
    CScriptedPhone phone;
    phone.open = false;
    // A piece is ready, but on a closed link neither the write nor the read may happen.
    phone.pieces = {"OK"};
    std::string answer = "untouched";
    EXPECT_FALSE(phone.Exchange("AT", "OK", "\r", "ERROR", &answer, 500));
    EXPECT_EQ(phone.written, "");
    EXPECT_EQ(answer, "untouched");
}

TEST(ExchangeTest, EndlessAnswerFailsPastOneMebibyte)
{
    struct Case
    {
        const char* name;
        // Text the phone repeats without end.
        std::string endless;
    } const cases[] = {
        {"lines", "+CIEV: 1,2\r\n"},
        {"zero bytes", std::string(255, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recording for each case, so that exactly one log line can be expected per case.
        const LogRecording recording;
        CScriptedPhone phone;
        phone.endless = c.endless;
        std::string answer = "untouched";
        EXPECT_FALSE(phone.Exchange("AT", "OK", "\r", "ERROR", &answer, 500));
        EXPECT_EQ(answer, "untouched");
        EXPECT_EQ(g_log.size(), 1u);
        // The single line names the 1 MiB limit.
        EXPECT_EQ(LogLinesWith("1 MiB"), 1u);
    }
}

TEST(ExchangeTest, APhoneThatNeverStopsTalkingIsCutOffAtTheDeadline)
{
    const LogRecording recording;
    // A byte a second, never the token: the silence time-out never comes.
    CScriptedPhone phone;
    phone.endless = ".";
    phone.endlessEvery = 10;
    std::string answer = "untouched";
    // Bytes keep coming, so the 3000 ms silence time-out never expires; only
    // CMobileCore::kExchangeDeadlineMs can end the exchange.
    EXPECT_FALSE(phone.Exchange("AT+CMGL=4", "OK", "\r", "ERROR", &answer, 3000));
    EXPECT_EQ(answer, "untouched");
    EXPECT_GT(phone.now, CMobileCore::kExchangeDeadlineMs);
    // The deadline is looked at before every read, and a read that finds nothing waits one poll of 100 ms.
    EXPECT_LE(phone.now, CMobileCore::kExchangeDeadlineMs + 100);
    EXPECT_EQ(g_log.size(), 1u);
    // The one log line says the exchange did not end.
    EXPECT_EQ(LogLinesWith("did not end"), 1u);
}

// What the phone answered before a stop decides the outcome, wherever the stop falls in the exchange's reads: an
// answer that reached the link while the exchange paused between two reads is read out at the stop.
TEST(ExchangeTest, AStopClosesTheLinkWithOneLineAndTheJobsLaterExchangesFailAtOnce)
{
    struct Case
    {
        const char* name;
        // Clock time in ms at which the scripted phone raises the stop. 0 means the stop is
        // already set when the exchange begins.
        int64_t stopAt;
        std::deque<std::string> pieces;
        std::string written;
        bool result;
        std::string answer;
        // The latest clock value the exchange may end at.
        int64_t endsBy;
    } const cases[] = {
        {"stopped before the exchange", 0, {}, "", false, "untouched", 100},
        {"stopped while the phone is awaited", 300, {}, "AT\r", false, "untouched", 400},
        {"stopped in the poll pause, the answer unread in two reads",
         100,
         {"", "AT\r\r\n+CMGS: 5\r\n", "\r\nOK\r\n"},
         "AT\r",
         true,
         "AT\r\r\n+CMGS: 5\r\n\r\nOK\r\n",
         100},
        {"stopped in the poll pause, the OK and a report unread",
         100,
         {"", "AT\r\r\n+CMGS: 5\r\n\r\nOK\r\n\r\n+CDS: 25\r\n", "0006...\r\n"},
         "AT\r",
         true,
         "AT\r\r\n+CMGS: 5\r\n\r\nOK\r\n\r\n+CDS: 25\r\n0006...\r\n",
         100},
        {"stopped in the poll pause, an error unread",
         100,
         {"", "AT\r\r\n+CMS ERROR: 38\r\n"},
         "AT\r",
         false,
         "AT\r\r\n+CMS ERROR: 38\r\n",
         100},
        {"stopped in the pause after the token, a report read before",
         300,
         {"AT\r\r\n+CMGS: 5\r\n\r\nOK\r\n", "\r\n+CDS: 25\r\n"},
         "AT\r",
         true,
         "AT\r\r\n+CMGS: 5\r\n\r\nOK\r\n\r\n+CDS: 25\r\n",
         1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogRecording recording;
        CScriptedPhone phone;
        phone.pieces = c.pieces;
        phone.stopAt = c.stopAt;
        // A stopAt of 0 sets the stop before the first call.
        phone.stop = c.stopAt == 0;
        std::string answer = "untouched";
        EXPECT_EQ(phone.Exchange("AT", "OK", "\r", "ERROR", &answer, 45000), c.result);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(phone.written, c.written);
        EXPECT_LE(phone.now, c.endsBy);
        // The stop closes the link exactly once.
        EXPECT_EQ(phone.closes, 1);
        // A later exchange of the same job fails at once and adds nothing to what was written.
        EXPECT_FALSE(phone.Exchange("AT+CMGF=0", "OK", "\r", "ERROR", nullptr, 500));
        EXPECT_EQ(phone.written, c.written);
        // Only one log line across both exchanges, and it mentions the stop.
        EXPECT_EQ(g_log.size(), 1u);
        EXPECT_EQ(LogLinesWith("stopped"), 1u);
    }
}

TEST(ExchangeTest, ALostLinkIsClosedAndEndsTheExchangeAtOnce)
{
    struct Case
    {
        const char* name;
        std::deque<std::string> pieces;
        bool result;
        std::string answer;
    } const cases[] = {
        {"lost while waiting", {"AT\r\r\nOK\r\n"}, false, "untouched"},
        {"lost after the token", {"\r\n+CDS: 25\r\n"}, true, "\r\n+CDS: 25\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogRecording recording;
        CScriptedPhone phone;
        phone.pieces = c.pieces;
        phone.lost = true;
        std::string answer = "untouched";
        // With "+CDS:" as the token, the first case holds only an OK, so the link is lost before
        // the token is found. In the second case the report line is the token, so Exchange
        // succeeds with what it read.
        EXPECT_EQ(phone.Exchange("AT", "+CDS:", "\r\n", "ERROR", &answer, 45000), c.result);
        EXPECT_EQ(answer, c.answer);
        // Well under two seconds: neither a silence time-out nor the pause after the token is
        // waited out.
        EXPECT_LT(phone.now, 2000);
        EXPECT_EQ(phone.closes, 1);
        // The next exchange finds the link closed: nothing is written, nothing more logged.
        EXPECT_FALSE(phone.Exchange("AT", "OK", "\r\n", "ERROR", &answer, 500));
        // written still holds only the first exchange's "AT\r\n".
        EXPECT_EQ(phone.written, "AT\r\n");
        EXPECT_EQ(g_log.size(), 1u);
        EXPECT_EQ(LogLinesWith("lost"), 1u);
    }
}

TEST(ExchangeTest, AFailedWriteClosesTheLinkAndEndsTheExchangeAtOnce)
{
    const LogRecording recording;
    CScriptedPhone phone;
    phone.refusesWrites = true;
    std::string answer = "untouched";
    EXPECT_FALSE(phone.Exchange("AT", "OK", "\r\n", "ERROR", &answer, 45000));
    EXPECT_EQ(answer, "untouched");
    // Without sleeps, the exchange ended without polling for an answer.
    EXPECT_TRUE(phone.sleeps.empty()) << "no answer is awaited";
    EXPECT_EQ(phone.closes, 1);
    EXPECT_FALSE(phone.Exchange("AT", "OK", "\r\n", "ERROR", &answer, 500));
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("could not be written"), std::string::npos) << g_log[0];
}

TEST(ExchangeTest, ZeroByteEndsWhatOneReadDelivers)
{
    CScriptedPhone phone;
    // A zero byte follows "O" in the first piece. The test expects that read cut at the zero, so
    // "K" is lost and the token is found only in the second piece.
    phone.pieces = {std::string("\r\nO\0K", 5), "\r\nOK"};
    std::string answer;
    EXPECT_TRUE(phone.Exchange("AT", "OK", "\r", "ERROR", &answer, 500));
    EXPECT_EQ(answer, "\r\nO\r\nOK");
}

} // namespace
