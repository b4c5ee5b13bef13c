// pagerly.plug loaded and started by the host's plug-in manager; its transport sends through the real serial port
// module to the simulated phone on a pseudo-terminal.
#include "PagerlyFixture.h"

#include "CategoryMessages.h"

#include "DeliveryReport.h"
#include "FakePhone.h"
#include "GsmLinkConfig.h"
#include "HostTable.h"
#include "LogService.h"
#include "MobileCore.h"
#include "PduDecoder.h"
#include "PluginEntry.h"
#include "SmsSendThread.h"
#include "mortar/Base64.h"

#include "Button.h"
#include "Dialog.h"
#include "ComboBox.h"
#include "Wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace {

// What the host's sending thread tells its window: the log as the window shows it, and the result (-2 until the end).
struct ThreadOutcome
{
    QStringList lines;
    int result = -2;

    // Unlike LineLog, an append that arrives before any line exists starts a new line. Errors
    // become lines prefixed "error: ", and finished stores the result.
    SmsSendEvents Events()
    {
        SmsSendEvents events;
        events.log = [this](const QString& text, bool append) {
            if (append && !lines.isEmpty())
                lines.last() += text;
            else
                lines << text;
        };
        events.error = [this](const QString& text) { lines << QStringLiteral("error: ") + text; };
        events.finished = [this](int answer) { result = answer; };
        return events;
    }
};

// The numbers the host's sending thread writes into the archive, in order.
class ArchivedNumbers
{
public:
    SmsArchiveWriter Writer()
    {
        // Only the number is kept; the lock lets the sending thread write while the test reads.
        return [this](const QString& number, const QString&) {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_numbers << number;
        };
    }
    QStringList Numbers()
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_numbers;
    }

private:
    std::mutex m_lock;
    QStringList m_numbers;
};

class PagerlyTest : public PagerlyFixture
{
protected:
    SmsSendRequest RequestThroughComPort1(const QString& recipients, bool report = false,
                                          const QString& text = QStringLiteral("Hej"))
    {
        // The COM 1 link setting, encoded in Base64, travels as the request's config.
        const GsmLinkConfig link = ComPort(1, report);
        SmsSendRequest request;
        request.recipients = recipients;
        request.text = text;
        request.transport = Transport();
        request.config = lutBase64Encode(&link, sizeof(link));
        return request;
    }
};

} // namespace

TEST_F(PagerlyTest, TheTransportIsRegisteredWithItsRecordAndRemovedAtStop)
{
    Start();
    ASSERT_EQ(registry->TransportCount(), 1);
    const CSmsTransportEntry& transport = Transport();
    EXPECT_EQ(transport.id, QString::fromUtf16(kGsmId));
    EXPECT_EQ(transport.name, QStringLiteral("Transport GSM (BT/Ir/COM)"));
    EXPECT_EQ(transport.info, QString());
    // The four parameters are compared as one vector, so a mismatch shows all of them at once.
    EXPECT_EQ(std::vector<int32_t>({transport.param1, transport.param2, transport.param3, transport.param4}),
              std::vector<int32_t>({0, 10, 160, 50}));
    EXPECT_NE(transport.send, nullptr);
    EXPECT_NE(transport.configure, nullptr);
    EXPECT_TRUE(
        log.LinesWithTag(QStringLiteral("SMSX")).contains(QStringLiteral("GSM transport plugin starting up...")));
    EXPECT_EQ(entry->name, QStringLiteral("pagerly"));
    EXPECT_EQ(entry->description, QStringLiteral("Transport oraz monitor GSM dla ZAQ"));
    EXPECT_EQ(entry->type, 3u);
    EXPECT_EQ(entry->version, 0x000000030019013EULL);
    EXPECT_EQ(entry->reservedVersion, 0x000100000000044CULL);
    entry->Stop(zaqLoadByUser);
    entry.reset();
    // Stopping and freeing the entry removes the transport.
    EXPECT_EQ(registry->TransportCount(), 0);
}

TEST_F(PagerlyTest, WithoutSmsSupportTheWarningIsShownAndThePluginRunsOn)
{
    Start(false);
    bool warned = false;
    // Looks for a level -2 line that starts with the warning text.
    for (const LogLine& line : log.lines)
        warned |= line.level == -2 && line.text.startsWith(QStringLiteral("Usiłujesz używać transportu sms (pagerly)"));
    EXPECT_TRUE(warned);
    EXPECT_EQ(entry->GetState(), CPluginEntry::kRunning);
}

TEST_F(PagerlyTest, UnusableJobsAnswerTwoAndLinkFailuresOne)
{
    Start();
    // A 12-byte block of zeros is answered 2 without a single log line.
    SendOutcome shortBlock = Send(QByteArray(12, '\0'), {"600123456"}, "Hej");
    EXPECT_EQ(shortBlock.result, 2);
    EXPECT_TRUE(shortBlock.lines.isEmpty());

    GsmLinkConfig badConnection = ComPort(1);
    // Connection kind 5 gets past the parameters line, but the job is still answered 2.
    badConnection.connection = 5;
    SendOutcome bad = Send(badConnection, {"600123456"}, "Hej");
    EXPECT_EQ(bad.result, 2);
    EXPECT_EQ(bad.lines, QStringList({"Parametry... OK"}));

    // No port is mapped in this test, so connecting to COM 7 fails: the answer is 1 and the
    // recipient stays pending.
    SendOutcome noPort = Send(ComPort(7), {"600123456"}, "Hej");
    EXPECT_EQ(noPort.result, 1);
    EXPECT_EQ(noPort.lines, QStringList({"Parametry... OK", "Lączenie... Błąd"}));
    EXPECT_EQ(noPort.pending, std::vector<int32_t>({1}));
}

TEST_F(PagerlyTest, ASinglePartWithADirectReportGoesLineForLine)
{
    Start();
    StartPhone("report 1500 0\n");
    const SendOutcome sent = Send(ComPort(1, true), {"600123456"}, "Dzień dobry");
    EXPECT_EQ(sent.result, 0);
    EXPECT_EQ(sent.pending, std::vector<int32_t>({0}));
    // If the count is wrong, the message shows both the job's lines and the phone's log.
    ASSERT_EQ(sent.lines.size(), 9) << sent.lines.join(u'\n').toStdString() << "\n"
                                    << [this] {
                                           std::string all;
                                           for (const std::string& line : phoneLog)
                                               all += line + "\n";
                                           return all;
                                       }();
    EXPECT_EQ(sent.lines.mid(0, 7),
              QStringList({"Parametry... OK", "Lączenie... OK", "Inicjalizacja... OK", "Adresat: 600123456",
                           "Wiadomość 1 z 1 (1 z 1 ogółem)", "Wysyłam... OK", "Oczekuję na raport... dostarczona"}));
    EXPECT_TRUE(sent.lines[7].startsWith(QStringLiteral(" Czas: 20"))) << sent.lines[7].toStdString();
    EXPECT_EQ(sent.lines[8], QStringLiteral("Rozłączenie... OK"));
    const std::vector<SmsPduInfo> pdus = SentPdus();
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(pdus[0].address, "600123456");
    // The phone receives "Dzien" for "Dzień": the test expects the letter to be sent without its
    // mark.
    EXPECT_EQ(pdus[0].text, "Dzien dobry");
    // A status report is requested because the link setting asked for one.
    EXPECT_EQ(pdus[0].statusReport, 1);
}

TEST_F(PagerlyTest, EachReportWayIsReadAndJudged)
{
    struct Case
    {
        const char* script;
        const char* reportLine;
    };
    // Each script changes how or when the report reaches the plug-in; every case must end with the
    // listed report line.
    const Case cases[] = {
        {"report 1500 0 nosmsc\n", "Oczekuję na raport... dostarczona"},
        {"report 1500 0\nrefuse-cnmi 2,0,0,1,0\n", "Oczekuję na raport... dostarczona"},
        {"report 1500 0\nrefuse-cnmi 2,0,0,1,0 1,0,0,2,1\n", "Oczekuję na raport... dostarczona"},
        {"report 1500 70\n", "Oczekuję na raport... błąd SMSC"},
        {"report 1500 0\nrefuse-cnmi 2,0,0,1,0 1,0,0,2,1 1,0,0,2,0\n", "Oczekuję na raport... błąd modemu"},
        // Reports (or their announcements) that come before the wait for them: right after the PDU was accepted,
        // as the phone still shows them the way an earlier job asked, or right after the asking.
        {"report 0 0\ncnmi 2,0,0,1,0\n", "Oczekuję na raport... dostarczona"},
        {"report 0 0\n", "Oczekuję na raport... dostarczona"},
        {"report 0 0\ncnmi 1,0,0,2,1\nrefuse-cnmi 2,0,0,1,0\n", "Oczekuję na raport... dostarczona"},
        {"report 0 0\nrefuse-cnmi 2,0,0,1,0\n", "Oczekuję na raport... dostarczona"},
    };
    Start();
    // The plug-in stays started across the cases; only the phone is replaced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        StartPhone(c.script);
        QElapsedTimer sending;
        sending.start();
        const SendOutcome sent = Send(ComPort(1, true), {"+48600123456"}, "Hej");
        EXPECT_EQ(sent.result, 0);
        EXPECT_TRUE(sent.lines.contains(QString::fromUtf8(c.reportLine))) << sent.lines.join(u'\n').toStdString();
        // Far below the 45 s that the phone is given to report.
        EXPECT_LT(sending.elapsed(), 15000);
        // Dropping the phone ends the case, and the next StartPhone points COM 1 at a new
        // terminal.
        phone.reset();
    }
}

TEST_F(PagerlyTest, APhoneUnpluggedWhileTheReportIsAwaitedEndsTheWaitAtOnce)
{
    Start();
    StartPhone("report 60000 0\nunplug AT+CNMI=2,0,0,1,0 1000\n");
    // Collects zaq.tallow messages; exactly one is expected once the terminal goes away.
    const CCategoryMessages portWarnings("zaq.tallow");
    QElapsedTimer sending;
    sending.start();
    // The first recipient is sent and its report wait ends when the link is lost. The second
    // cannot be sent.
    const SendOutcome sent = Send(ComPort(1, true), {"600123456", "600654321"}, "Hej");
    EXPECT_LT(sending.elapsed(), 10000);
    EXPECT_EQ(sent.result, 1);
    EXPECT_EQ(sent.pending, std::vector<int32_t>({0, 1}));
    // Lines from the sixth on; the first five are the opening steps and the first recipient's
    // headers.
    EXPECT_EQ(sent.lines.mid(5),
              QStringList({"Wysyłam... OK", "Oczekuję na raport... błąd, timeout", "Adresat: 600654321",
                           "Wiadomość 1 z 1 (2 z 2 ogółem)", "Wysyłam... Błąd", "Rozłączenie... OK"}))
        << sent.lines.join(u'\n').toStdString();
    EXPECT_EQ(portWarnings.Messages().size(), 1u);
    // One SMSX log line mentions the lost link.
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("SMSX")).filter(QStringLiteral("lost")).size(), 1);
}

TEST_F(PagerlyTest, ATextModePhoneIsSwitchedToPdus)
{
    Start();
    StartPhone("mode text\necho none\n");
    const SendOutcome sent = Send(ComPort(1), {"600123456"}, "Hej");
    EXPECT_EQ(sent.result, 0);
    const std::vector<std::string> commands = PhoneLines("command ");
    // The plug-in asks for PDU mode with AT+CMGF=0.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+CMGF=0"), commands.end());
    // Nothing was sent as a text-mode message.
    EXPECT_EQ(PhoneLines("text ").size(), 0u);
    ASSERT_EQ(SentPdus().size(), 1u);
}

TEST_F(PagerlyTest, APhoneRefusingPduModeGetsNothing)
{
    Start();
    StartPhone("mode text-only\n");
    const SendOutcome sent = Send(ComPort(1), {"600123456"}, "Hej");
    EXPECT_EQ(sent.result, 1);
    EXPECT_EQ(sent.pending, std::vector<int32_t>({1}));
    EXPECT_EQ(sent.lines, QStringList({"Parametry... OK", "Lączenie... OK", "Inicjalizacja... Błąd"}));
    const std::vector<std::string> commands = PhoneLines("command ");
    // The commands stop at the refused AT+CMGF=0.
    EXPECT_EQ(commands, std::vector<std::string>({"AT", "ATE1", "AT+CMGF=0"}));
    EXPECT_TRUE(PhoneLines("pdu ").empty());
    EXPECT_TRUE(PhoneLines("text ").empty());
}

TEST_F(PagerlyTest, PartsAreCutBySeptets)
{
    struct Case
    {
        QString text;
        std::vector<int> udl;
        int firstOctet;
    };
    // 161 characters make two parts. The first carries 153 after the header, 160 septets in all;
    // the remaining 8 plus the header give 15. The euro sign takes two septets, so 159 characters
    // and the euro also make 161 septets. 0x51 differs from 0x11 by the 0x40 bit, which marks a
    // user data header in SMS-SUBMIT.
    const Case cases[] = {
        {QString(160, u'a'), {160}, 0x11},
        {QString(161, u'a'), {160, 15}, 0x51},
        {QString(159, u'a') + QStringLiteral("€"), {160, 15}, 0x51},
    };
    Start();
    StartPhone("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        {
            const std::lock_guard<std::mutex> guard(phoneLock);
            // The phone log is cleared so that only this case's PDUs are counted.
            phoneLog.clear();
        }
        EXPECT_EQ(Send(ComPort(1), {"600123456"}, c.text).result, 0);
        const std::vector<std::string> pdus = PhoneLines("pdu ");
        ASSERT_EQ(pdus.size(), c.udl.size());
        QString joined;
        for (size_t index = 0; index < pdus.size(); ++index) {
            const SmsPduInfo info = DecodePdu(pdus[index]);
            EXPECT_EQ(info.userDataLength, c.udl[index]);
            joined += QString::fromStdString(info.text);
            // The empty SMSC field, then the first octet.
            EXPECT_EQ(std::stoi(pdus[index].substr(2, 2), nullptr, 16), c.firstOctet);
        }
        // The decoded parts, joined, must give back the whole text.
        EXPECT_EQ(joined, c.text);
    }
}

TEST_F(PagerlyTest, TwoRecipientsOfThreePartsCountSixWithAReferenceEach)
{
    Start();
    StartPhone("");
    // 400 characters exceed two parts of 153 (306) and fit in three (459), so each recipient gets
    // three parts.
    const SendOutcome sent = Send(ComPort(1), {"600111222", "600333444"}, QString(400, u'x'));
    EXPECT_EQ(sent.result, 0);
    EXPECT_EQ(sent.lines.filter(QStringLiteral("Wiadomość")),
              QStringList({"Wiadomość 1 z 3 (1 z 6 ogółem)", "Wiadomość 2 z 3 (2 z 6 ogółem)",
                           "Wiadomość 3 z 3 (3 z 6 ogółem)", "Wiadomość 1 z 3 (4 z 6 ogółem)",
                           "Wiadomość 2 z 3 (5 z 6 ogółem)", "Wiadomość 3 z 3 (6 z 6 ogółem)"}));
    const std::vector<SmsPduInfo> pdus = SentPdus();
    ASSERT_EQ(pdus.size(), 6u);
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(pdus[index].concatTotal, 3);
        EXPECT_EQ(pdus[index].concatSequence, index % 3 + 1);
        // Every part for one recipient shares the reference of that recipient's first part.
        EXPECT_EQ(pdus[index].concatReference, pdus[index / 3 * 3].concatReference);
    }
    EXPECT_EQ(pdus[0].address, "600111222");
    EXPECT_EQ(pdus[3].address, "600333444");
}

TEST_F(PagerlyTest, NumbersKeepTheirDigitsAndSentRecipientsAreSkipped)
{
    Start();
    StartPhone("echo bytes 0\n");
    // The first recipient is already sent and is skipped. The second loses its spaces and plus.
    // "brak" has no digits and fails.
    const SendOutcome sent = Send(ComPort(1), {"600111222", " +48 600 123 456 ", "brak"}, "Hej", {0, 1, 1});
    EXPECT_EQ(sent.result, 1);
    // Only the third stays pending, so the job is answered 1.
    EXPECT_EQ(sent.pending, std::vector<int32_t>({0, 0, 1}));
    EXPECT_FALSE(sent.lines.contains(QStringLiteral("Adresat: 600111222")));
    // The failure word is appended to the recipient's own line.
    EXPECT_TRUE(sent.lines.contains(QStringLiteral("Adresat: brakBłąd")));
    const std::vector<SmsPduInfo> pdus = SentPdus();
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(pdus[0].address, "48600123456");
    // The plus becomes type of number 1 instead of a digit.
    EXPECT_EQ(pdus[0].typeOfNumber, 1);
}

TEST_F(PagerlyTest, TemporaryRefusalsAreRetriedOnce)
{
    Start();
    StartPhone("cms-error 38 * 1\n");
    // With one refusal, the single retry goes through.
    const SendOutcome once = Send(ComPort(1), {"600123456"}, "Hej");
    EXPECT_EQ(once.result, 0);
    EXPECT_EQ(once.lines.mid(4),
              QStringList({"Wiadomość 1 z 1 (1 z 1 ogółem)", "Wysyłam... Błąd", "Tymczasowy błąd, ponowienie za 5s...",
                           "Wysyłam... OK", "Rozłączenie... OK"}));
    phone.reset();
    StartPhone("cms-error 38 * 2\n");
    const SendOutcome twice = Send(ComPort(1), {"600123456"}, "Hej");
    EXPECT_EQ(twice.result, 1);
    EXPECT_EQ(twice.pending, std::vector<int32_t>({1}));
    // With two refusals, the retry fails as well and the recipient stays pending.
    EXPECT_EQ(twice.lines.filter(QStringLiteral("Wysyłam")), QStringList({"Wysyłam... Błąd", "Wysyłam... Błąd"}));
}

// The host's sending thread calls again after an answer 1: the link closed by the first call opens again, and the
// recipients the first call failed are sent by the second.
TEST_F(PagerlyTest, TheSendingThreadsSecondCallSendsWhatTheFirstFailed)
{
    Start();
    StartPhone("cms-error 38 * 2\n");
    QObject receiver;
    ThreadOutcome outcome;
    const QStringList& lines = outcome.lines;
    const int& result = outcome.result;
    ArchivedNumbers archived;
    CSmsSendThread thread(RequestThroughComPort1(QStringLiteral("600111222;600333444")), &receiver, outcome.Events(),
                          archived.Writer(), 50);
    thread.Start();
    // Waits up to 60 s for finished to set the result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result != -2; }, 60000)) << lines.join(u'\n').toStdString();
    thread.Join();
    EXPECT_EQ(result, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Adresat: 600111222")).size(), 2);
    EXPECT_EQ(lines.filter(QStringLiteral("Adresat: 600333444")).size(), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("Wystąpił błąd (1), ponownie za 4s...")));
    // Each call connects once, so there are two connections in all.
    EXPECT_EQ(lines.filter(QStringLiteral("Lączenie... OK")).size(), 2);
    EXPECT_EQ(archived.Numbers(), QStringList({"600111222", "600333444"}));
    const std::vector<SmsPduInfo> pdus = SentPdus();
    // The first two PDUs are the first recipient's tries in the first call, the third is the
    // second recipient, and the last is the first recipient again in the second call. Only two
    // were taken with a reference.
    ASSERT_EQ(pdus.size(), 4u);
    EXPECT_EQ(pdus[2].address, "600333444");
    EXPECT_EQ(pdus[3].address, "600111222");
    EXPECT_EQ(PhoneLines("sent with reference").size(), 2u);
}

// The plug-in's stop comes before the host waits for the send (when its transport goes, and at the program's exit).
TEST_F(PagerlyTest, StoppingThePluginEndsASendAwaitingAPhoneThatNeverStopsTalking)
{
    Start();
    // Should the send not end, the line drops 10 s into it.
    StartPhone("drip PDU 200\nunplug AT+CPMS=\"SM\" 10000\n");
    QObject receiver;
    ThreadOutcome outcome;
    const QStringList& lines = outcome.lines;
    const int& result = outcome.result;
    CSmsSendThread thread(RequestThroughComPort1(QStringLiteral("600123456")), &receiver, outcome.Events(), nullptr);
    thread.Start();
    // Waits until the phone starts dripping its answer to the PDU.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !PhoneLines("dripping begins").empty(); }, 30000))
        << "the phone never took the PDU";

    QElapsedTimer stopping;
    stopping.start();
    entry->Stop(zaqLoadByUser);
    entry.reset();
    // Stopping returns within a second, even though the phone is still talking.
    EXPECT_LT(stopping.elapsed(), 1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return result != -2; }, 1000)) << "the send did not tell its end";
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("Wysyłam... Błąd"))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("SMSX")).filter(QStringLiteral("stopped")).size(), 1);
    CMobileCore again(kGsmLinkSerial);
    // Opening COM 1 again succeeds only if the stopped send released the port.
    EXPECT_TRUE(again.CSerialCore::LoadModule() && again.OpenSerial(1)) << "the stopped send left the port open";
}

// A stop that comes once the phone has answered, wherever it falls in the exchange's reads: the message the phone took
// is shown sent and archived, and a report that came with an answer is judged; the steps after it (the report's wait,
// the next recipient, the next part, which leaves its message unsent) are cut.
TEST_F(PagerlyTest, AMessageThePhoneTookStaysSentWhenThePluginStopsRightAfter)
{
    struct Case
    {
        const char* name;
        const char* script;
        // The phone's log line that comes once its answer is on its way: the stop follows it at once.
        const char* answered;
        QString recipients;
        QString text;
        bool report;
        // Numbers expected in the archive. The split text has none, since its second part is cut.
        QStringList archived;
        int result;
        // The report line to expect, or nullptr when no report is judged.
        const char* reportLine;
    };
    const Case cases[] = {
        {"a report asked",
         "report 100 0\n",
         "sent with reference",
         QStringLiteral("600123456"),
         QStringLiteral("Hej"),
         true,
         {"600123456"},
         0,
         nullptr},
        {"a second recipient",
         "",
         "sent with reference",
         QStringLiteral("600111222;600333444"),
         QStringLiteral("Hej"),
         false,
         {"600111222"},
         1,
         nullptr},
        {"a second part",
         "",
         "sent with reference",
         QStringLiteral("600123456"),
         QString(161, u'a'),
         false,
         {},
         1,
         nullptr},
        {"a report shown right after the OK",
         "report 1 0\ncnmi 2,0,0,1,0\n",
         "report ",
         QStringLiteral("600123456"),
         QStringLiteral("Hej"),
         true,
         {"600123456"},
         0,
         "Oczekuję na raport... dostarczona"},
        {"a report shown right after the OK to asking for it",
         "report 0 0\n",
         "report ",
         QStringLiteral("600123456"),
         QStringLiteral("Hej"),
         true,
         {"600123456"},
         0,
         "Oczekuję na raport... dostarczona"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plug-in starts again for each case, because the previous case stopped it.
        Start();
        StartPhone(c.script);
        QObject receiver;
        ThreadOutcome outcome;
        const QStringList& lines = outcome.lines;
        const int& result = outcome.result;
        ArchivedNumbers archived;
        CSmsSendThread thread(RequestThroughComPort1(c.recipients, c.report, c.text), &receiver, outcome.Events(),
                              archived.Writer());
        thread.Start();
        // The stop comes right after the phone logs the line that marks its answer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !PhoneLines(c.answered).empty(); }, 30000))
            << "the phone never answered the PDU";
        entry->Stop(zaqLoadByUser);
        entry.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return result != -2; }, 1000)) << "the send did not tell its end";
        thread.Join();
        EXPECT_EQ(result, c.result);
        // value(0) yields an empty string if no send line exists, so a missing line fails here
        // too.
        EXPECT_EQ(lines.filter(QStringLiteral("Wysyłam... ")).value(0), QStringLiteral("Wysyłam... OK"))
            << lines.join(u'\n').toStdString();
        if (c.reportLine != nullptr) {
            EXPECT_TRUE(lines.contains(QString::fromUtf8(c.reportLine))) << lines.join(u'\n').toStdString();
        }
        EXPECT_EQ(archived.Numbers(), c.archived);
        EXPECT_EQ(PhoneLines("sent with reference").size(), 1u);
        EXPECT_EQ(log.LinesWithTag(QStringLiteral("SMSX")).filter(QStringLiteral("stopped")).size(), 1);
        // The registry, phone and logs are cleared so the next case's Start begins afresh.
        DeleteRegistry();
        phone.reset();
        phoneLog.clear();
        log.lines.clear();
    }
}

TEST_F(PagerlyTest, APortHeldByAnotherJobFails)
{
    Start();
    StartPhone("report 1500 0\n");
    const GsmLinkConfig config = ComPort(1);
    SendOutcome first;
    // On another thread, a first send holds COM 1 while it waits for a report. 300 ms later, a
    // second send to the same port must fail to connect.
    std::thread holder([&] { first = Send(ComPort(1, true), {"600123456"}, "Hej"); });
    QTest::qWait(300);
    const SendOutcome second = Send(config, {"600123456"}, "Hej");
    holder.join();
    EXPECT_EQ(second.result, 1);
    EXPECT_EQ(second.lines, QStringList({"Parametry... OK", "Lączenie... Błąd"}));
}

namespace {

// Works the modal dialog once it shows, then ends it by clicking the button.
void WhenDialogShows(std::function<void(CWnd&)> work, UINT button)
{
    // Runs 50 ms later, when the modal dialog opened by the following configure call is expected
    // to be active.
    QTimer::singleShot(50, [work, button] {
        auto* dialog = dynamic_cast<CDialog*>(QApplication::activeModalWidget());
        // A failure here only leaves this lambda, not the test.
        ASSERT_NE(dialog, nullptr);
        work(*dialog);
        // The dialog's item is the button window; the Qt button it hosts takes the click.
        auto* window = dynamic_cast<CWnd*>(dialog->GetDlgItem(button));
        auto* end = window != nullptr ? dynamic_cast<QAbstractButton*>(window->GetControl()) : nullptr;
        if (end == nullptr) {
            ADD_FAILURE() << "no button " << button;
            // Ending the dialog with -1 lets configure return instead of waiting.
            dialog->EndDialog(-1);
            return;
        }
        QTest::mouseClick(end, Qt::LeftButton);
    });
}

CComboBox* ComboOf(CWnd& dialog, UINT id)
{
    // Null if the item is missing or is not a combo box.
    return dynamic_cast<CComboBox*>(dialog.GetDlgItem(id));
}

} // namespace

TEST_F(PagerlyTest, TheLinkDialogShowsAndStoresTheProfile)
{
    // COM 1 and COM 3 are mapped, so the port list has entries to show.
    qputenv("ZAQ_SERIAL_PORTS", "1=/dev/null;3=/dev/zero");
    Start();
    zaqSmsConfigureProc configure = Transport().configure;
    std::vector<uint8_t> buffer(4097, 0);
    GsmLinkConfig stored = ComPort(3);
    stored.bluetoothAddress = 0x1122334455667788ULL;
    stored.flash = 1;
    stored.spare = 9;
    std::memcpy(buffer.data(), &stored, sizeof(stored));
    // The profile holds 4096 bytes of room and a stored length of 13.
    zaqSmsProfileConfig config{sizeof(config), buffer.data(), 4096, 13};

    QString selectedPort;
    bool bothDisabled = false;
    WhenDialogShows(
        [&](CWnd& dialog) {
            CComboBox* ports = ComboOf(dialog, 2001);
            selectedPort = ports->currentText();
            // Selects the second connection kind and sends the change notice the dialog reacts to;
            // the port list and the other list must both end up disabled.
            ComboOf(dialog, 2000)->SetCurSel(1);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2000, CBN_SELCHANGE), 0);
            bothDisabled = !ports->isEnabled() && !ComboOf(dialog, 2002)->isEnabled();
        },
        IDOK);
    EXPECT_EQ(configure(&config, nullptr), 0);
    // The stored COM 3 is the port selected when the dialog opens.
    EXPECT_TRUE(selectedPort.endsWith(QStringLiteral("(COM 3)"))) << selectedPort.toStdString();
    EXPECT_TRUE(bothDisabled);
    GsmLinkConfig after;
    std::memcpy(&after, buffer.data(), sizeof(after));
    // The stored length stays 13.
    EXPECT_EQ(config.length, 13u);
    // The second kind in the list is the one saved.
    EXPECT_EQ(after.connection, kGsmConnectionIrDA);
    EXPECT_EQ(after.comPort, 3);
    EXPECT_EQ(uint64_t{after.bluetoothAddress}, 0x1122334455667788ULL); // a copy: the packed field is unaligned
    EXPECT_EQ(after.flash, 1);
    EXPECT_EQ(after.spare, 9);
}

TEST_F(PagerlyTest, AnEmptyProfileOpensWithBluetoothAndCancelKeepsIt)
{
    Start();
    zaqSmsConfigureProc configure = Transport().configure;
    std::vector<uint8_t> buffer(4097, 0);
    buffer[0] = 2; // past the profile's length: read as 0
    zaqSmsProfileConfig config{sizeof(config), buffer.data(), 4096, 0};
    QString connection;
    bool ticked = true;
    WhenDialogShows(
        [&](CWnd& dialog) {
            connection = ComboOf(dialog, 2000)->currentText();
            ticked = dynamic_cast<CButton*>(dialog.GetDlgItem(2003))->GetCheck() != 0 ||
                     dynamic_cast<CButton*>(dialog.GetDlgItem(2004))->GetCheck() != 0;
        },
        IDCANCEL);
    EXPECT_EQ(configure(&config, nullptr), 0);
    EXPECT_EQ(connection, QStringLiteral("Bluetooth"));
    EXPECT_FALSE(ticked);
    // Cancel leaves the length at 0 and the buffer untouched.
    EXPECT_EQ(config.length, 0u);
    EXPECT_EQ(buffer[0], 2);

    // OK without changes stores the default profile: 13 bytes with a first byte of 0.
    WhenDialogShows([](CWnd&) {}, IDOK);
    EXPECT_EQ(configure(&config, nullptr), 0);
    EXPECT_EQ(config.length, 13u);
    EXPECT_EQ(buffer[0], 0);
    // A null profile is answered 0 as well.
    EXPECT_EQ(configure(nullptr, nullptr), 0);
}
