/*
 * Drives CMobileCore against a CFakePhone on a pseudo-terminal. Phone parses a script and starts
 * the fake phone. It keeps the phone's log lines under a mutex and sets the environment variables
 * that point port 7 and the test port modules at the terminal, so it is built before OpenLink
 * loads a module and opens the link. Each test then sends AT commands and a SUBMIT PDU through
 * Exchange and checks both the answer text and what the phone logged. One test swaps the GSM log
 * procedure for RecordLog so that it can count the log lines.
 */
#include "FakePhone.h"
#include "GsmLog.h"
#include "MobileCore.h"
#include "PduDecoder.h"
#include "PduEncoder.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The exchange against the simulated phone on a pseudo-terminal: the serial link through the program's own
// tallow.module (the phone mapped as port 7), the IrDA and Bluetooth links through test modules over the same
// terminal (LD_LIBRARY_PATH puts them first).
namespace {

// The port number that Phone maps to its terminal in ZAQ_SERIAL_PORTS; OpenLink opens the same
// number for serial links, so the two must agree.
constexpr int kPort = 7;

// Both the AT+CMGS length (SubmitTpduLength) and the phone's logged "pdu <hex>" line are compared
// against this one string, so every test derives them from the same call.
std::string HelloPdu()
{
    SmsSubmitParams params;
    params.text = "hello";
    params.number = "48600123456";
    params.international = 1;
    params.messageReference = 1;
    params.validityPresent = 1;
    params.validity = 0xAA;
    return EncodeSubmitPdu(params);
}

// Owns one simulated phone for the span of a test or a loop case and collects what it logs.
class Phone
{
public:
    // A script that fails to parse, or a terminal that fails to open, is a non-fatal failure, so
    // construction goes on and later checks fail too.
    explicit Phone(const std::string& scriptText)
    {
        FakePhoneScript script;
        std::string error;
        EXPECT_TRUE(ParseFakePhoneScript(scriptText, script, error)) << error;
        m_phone = std::make_unique<CFakePhone>(script, [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log.push_back(line);
        });
        EXPECT_TRUE(m_phone->Open(error)) << error;
        m_phone->Start();
        // Overwrite is 1, so each loop case's new Phone replaces the previous terminal path before
        // its link is opened.
        setenv("ZAQ_SERIAL_PORTS", (std::to_string(kPort) + "=" + m_phone->SlavePath()).c_str(), 1);
        setenv("ZAQ_FAKE_PORT_DEVICE", m_phone->SlavePath().c_str(), 1);
    }

    // Returns a copy taken under the same mutex the phone's callback locks, so a test reads a
    // snapshot while the phone may still append.
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_log;
    // Declared after the mutex and the log, so it is destroyed before the members its callback
    // uses.
    std::unique_ptr<CFakePhone> m_phone;
};

// Any kind other than serial or Bluetooth takes the IrDA path. Failures are only EXPECTs, so
// callers check IsOpen or let the next exchange fail.
std::unique_ptr<CMobileCore> OpenLink(int32_t kind, int exchangeDeadlineMs = CMobileCore::kExchangeDeadlineMs)
{
    auto link = std::make_unique<CMobileCore>(kind, exchangeDeadlineMs);
    switch (kind) {
    case kGsmLinkSerial:
        EXPECT_TRUE(link->CSerialCore::LoadModule());
        EXPECT_TRUE(link->OpenSerial(kPort));
        break;
    case kGsmLinkBluetooth:
        EXPECT_TRUE(link->CBlueCore::LoadModule());
        EXPECT_TRUE(link->OpenBluetooth(0x0011223344556677));
        break;
    default:
        EXPECT_TRUE(link->CIrCore::LoadModule());
        EXPECT_TRUE(link->OpenIrDA());
    }
    return link;
}

// Each case gets a fresh phone and link. The script's echo line varies what the phone sends back
// of the PDU, and a pass means the answer holds "+CMGS:" and the phone logged the whole PDU. The
// PDU is closed by Ctrl-Z (0x1A), which ends PDU input after the '>' prompt.
TEST(PhoneExchangeTest, SendsAPduWhateverThePhoneEchoes)
{
    struct Case
    {
        const char* echo;
        int32_t kind;
    } const cases[] = {
        {"echo whole", kGsmLinkSerial}, {"echo bytes", kGsmLinkSerial},    {"echo none", kGsmLinkSerial},
        {"echo none", kGsmLinkIrDA},    {"echo bytes", kGsmLinkBluetooth},
    };
    const std::string pdu = HelloPdu();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.echo) + ", link kind " + std::to_string(c.kind));
        Phone phone(std::string(c.echo) + "\n");
        const auto link = OpenLink(c.kind);
        ASSERT_TRUE(link->IsOpen());
        EXPECT_TRUE(link->Exchange("AT", "OK", "\r\n", "ERROR", nullptr, 500));
        EXPECT_TRUE(link->Exchange("AT+CPMS=\"SM\"", "OK", "\r", "ERROR", nullptr, 500));
        EXPECT_TRUE(
            link->Exchange("AT+CMGS=" + std::to_string(SubmitTpduLength(pdu)), ">", "\r", "ERROR", nullptr, 500));
        std::string answer;
        EXPECT_TRUE(link->Exchange(pdu, "OK", "\x1A", "ERROR", &answer, 45000));
        EXPECT_NE(answer.find("+CMGS:"), std::string::npos) << answer;
        const std::vector<std::string> log = phone.Log();
        EXPECT_NE(std::find(log.begin(), log.end(), "pdu " + pdu), log.end());
    }
}

TEST(PhoneExchangeTest, RefusedPdusFailWithTheirError)
{
    const std::string pdu = HelloPdu();
    // The script refuses this PDU once with error 38; later sends of it are accepted.
    Phone phone("echo whole\ncms-error 38 " + pdu + " 1\n");
    const auto link = OpenLink(kGsmLinkSerial);
    const std::string length = "AT+CMGS=" + std::to_string(SubmitTpduLength(pdu));
    std::string answer;
    ASSERT_TRUE(link->Exchange(length, ">", "\r", "ERROR", nullptr, 500));
    EXPECT_FALSE(link->Exchange(pdu, "OK", "\x1A", "ERROR", &answer, 45000));
    EXPECT_NE(answer.find("+CMS ERROR: 38"), std::string::npos) << answer;
    // The second time it goes; a PDU of another length than announced does not.
    ASSERT_TRUE(link->Exchange(length, ">", "\r", "ERROR", nullptr, 500));
    EXPECT_TRUE(link->Exchange(pdu, "OK", "\x1A", "ERROR", &answer, 45000));
    // Announcing 5 octets for a PDU of another length makes the phone answer with error 304.
    ASSERT_TRUE(link->Exchange("AT+CMGS=5", ">", "\r", "ERROR", nullptr, 500));
    EXPECT_FALSE(link->Exchange(pdu, "OK", "\x1A", "ERROR", &answer, 45000));
    EXPECT_NE(answer.find("+CMS ERROR: 304"), std::string::npos) << answer;
}

// After the PDU the phone drips a byte every 100 ms, so input never falls silent. The exchange
// must still end at the link's 1500 ms deadline rather than at its own 45000 ms timeout. It must
// take at least 1500 ms and less than 1900 ms.
TEST(PhoneExchangeTest, APhoneDrippingAfterThePduIsLeftAtTheDeadline)
{
    constexpr int kDeadlineMs = 1500;
    // One poll of the link after the deadline, and room for a loaded machine.
    constexpr int kLateMs = 100 + 300;
    const std::string pdu = HelloPdu();
    Phone phone("echo none\ndrip PDU 100\n");
    const auto link = OpenLink(kGsmLinkSerial, kDeadlineMs);
    ASSERT_TRUE(link->Exchange("AT+CMGS=" + std::to_string(SubmitTpduLength(pdu)), ">", "\r", "ERROR", nullptr, 500));
    std::atomic<bool> rescue{false};
    // The stop flag is set only after the wait, so that an exchange still hung after 11500 ms is
    // ended and sent.get() can return.
    link->SetStopFlag(&rescue);
    const auto started = std::chrono::steady_clock::now();
    std::future<bool> sent = std::async(
        std::launch::async, [&link, &pdu] { return link->Exchange(pdu, "OK", "\x1A", "ERROR", nullptr, 45000); });
    const bool ended = sent.wait_for(std::chrono::milliseconds(kDeadlineMs + 10000)) == std::future_status::ready;
    rescue = true;
    EXPECT_TRUE(ended) << "the exchange was still running 10 s after its deadline";
    EXPECT_FALSE(sent.get());
    if (ended) {
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        EXPECT_GE(took.count(), kDeadlineMs);
        EXPECT_LT(took.count(), kDeadlineMs + kLateMs);
    }
    const std::vector<std::string> log = phone.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "dripping begins, a byte every 100 ms"), log.end());
}

// Lines handed to RecordLog; both helpers lock g_logLock, since the log procedure may be called
// while the test thread counts.
std::mutex g_logLock;
std::vector<std::string> g_log;

void RecordLog(int, const char* text)
{
    const std::lock_guard<std::mutex> lock(g_logLock);
    g_log.emplace_back(text);
}

// Counts the lines that contain the text anywhere, not only whole lines.
size_t LogLinesWith(const std::string& text)
{
    const std::lock_guard<std::mutex> lock(g_logLock);
    return static_cast<size_t>(std::count_if(
        g_log.begin(), g_log.end(), [&text](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// The serial port's one line about input dropped while nobody read reaches the phone code's log, which the plug-in
// hands on to the program's log.
TEST(PhoneExchangeTest, InputDroppedByTheSerialPortIsLoggedOnceWithThePhoneCode)
{
    g_log.clear();
    SetGsmLogProc(&RecordLog);
    {
        // The phone repeats RING without end while nothing reads the link. The port's unread input
        // therefore reaches its 1048576-byte limit, and the test checks that the drop notice is
        // logged exactly once.
        Phone phone("echo none\nendless AT RING\n");
        const auto link = OpenLink(kGsmLinkSerial);
        ASSERT_EQ(link->Write("AT\r", 3, 0), 3);
        EXPECT_TRUE(WaitFor([] { return LogLinesWith("dropped") > 0; }, 30000));
        EXPECT_EQ(LogLinesWith("the unread input reached 1048576 bytes; more is dropped until it is read"), 1u);
    }
    // Reset only after the block has destroyed the link and the phone, so any lines logged during
    // teardown still go to RecordLog.
    SetGsmLogProc(nullptr);
}

TEST(PhoneExchangeTest, DirectDeliveryReportIsCaughtWithItsPdu)
{
    SmsSubmitParams params;
    params.text = "report";
    params.number = "48600123456";
    params.international = 1;
    params.messageReference = 0x21;
    params.statusReport = 1;
    const std::string pdu = EncodeSubmitPdu(params);
    Phone phone("echo whole\nreport 200 0\n");
    const auto link = OpenLink(kGsmLinkSerial);
    // Per the AT+CNMI parameters, the fourth value 1 asks for status reports to be sent directly
    // as "+CDS:" lines.
    ASSERT_TRUE(link->Exchange("AT+CNMI=2,0,0,1,0", "OK", "\r\n", "ERROR", nullptr, 500));
    ASSERT_TRUE(link->Exchange("AT+CMGS=" + std::to_string(SubmitTpduLength(pdu)), ">", "\r", "ERROR", nullptr, 500));
    ASSERT_TRUE(link->Exchange(pdu, "OK", "\x1A", "ERROR", nullptr, 45000));
    std::string answer;
    // The report comes unprompted, so a plain AT is sent and the exchange waits until "+CDS:"
    // shows up in the answer.
    ASSERT_TRUE(link->Exchange("AT", "+CDS:", "\r\n", "ERROR", &answer, 45000));
    // The report's PDU line came within the second after "+CDS:".
    const size_t line = answer.find('\n', answer.find("+CDS:"));
    ASSERT_NE(line, std::string::npos) << answer;
    // The PDU is the text from the line after "+CDS:" up to the next carriage return; message type
    // 2 is a status report.
    std::string report = answer.substr(line + 1);
    report = report.substr(0, report.find('\r'));
    const SmsPduInfo info = DecodePdu(report);
    EXPECT_EQ(info.decoded, 1) << report;
    EXPECT_EQ(info.messageType, 2);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.address, "48600123456");
}

} // namespace
