/*
 * Provides the fixture for the plug-in tests. SetUp adds a log service and test settings. Start
 * loads and starts the plug-in. StartPhone runs a scripted fake phone and points COM 1 at its
 * terminal. Send builds a send job from a config block, recipients and text, then calls the
 * registered transport's send. The phone's log lines are gathered under phoneLock, and PhoneLines
 * and SentPdus filter and decode them. TearDown stops and frees the plug-in before the phone, then
 * removes the port mapping.
 */
#pragma once

// pagerly.plug loaded and started by the host's plug-in manager, the simulated phone on a pseudo-terminal known as
// COM 1 through the real serial port module, and the SMS registry of the host.
#include "SmsFixture.h"

#include "FakePhone.h"
#include "GsmLinkConfig.h"
#include "HostTable.h"
#include "LogService.h"
#include "PduDecoder.h"
#include "PluginEntry.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The transport id each job names.
constexpr char16_t kGsmId[] = u"07FD20C5-BA5D-44a3-BCB1-7A3C7961D8E1";

// Builds a COM-port link setting; report sets deliveryReport to 1.
GsmLinkConfig ComPort(int port, bool report = false)
{
    GsmLinkConfig config;
    config.connection = kGsmConnectionComPort;
    config.comPort = static_cast<uint8_t>(port);
    config.deliveryReport = report ? 1 : 0;
    return config;
}

// The job's log as the lines it would show.
struct LineLog
{
    // log comes first, so the zaqSmsLog pointer passed back to Add is the LineLog's own address;
    // the cast in Add depends on this.
    zaqSmsLog log{sizeof(zaqSmsLog), &LineLog::Add};
    QStringList lines;
    std::mutex lock;

    // A nonzero append adds the text to the last line, and zero starts a new line. An append
    // before any line exists is dropped. The lock guards lines against concurrent calls.
    static void Add(zaqSmsLog* log, const char16_t* text, int32_t append)
    {
        auto* self = reinterpret_cast<LineLog*>(log);
        const std::lock_guard<std::mutex> guard(self->lock);
        if (append != 0 && !self->lines.isEmpty())
            self->lines.last() += QString::fromUtf16(text);
        else if (append == 0)
            self->lines << QString::fromUtf16(text);
    }
};

struct SendOutcome
{
    // Stays -1 until send returns.
    int32_t result = -1;
    QStringList lines;
    // The recipients' flags after the call: 1 means still to send, 0 means sent.
    std::vector<int32_t> pending;
};

class PagerlyFixture : public SmsFixture
{
protected:
    void SetUp() override
    {
        SmsFixture::SetUp();
        RegisterLogService();
        qputenv("TZ", "UTC");
        qputenv("ZAQ_GSM_PAUSE_DIVISOR", "100");
    }
    void TearDown() override
    {
        // The plug-in is stopped and freed while the phone it may still be using is alive.
        if (entry)
            entry->Stop(zaqLoadByUser);
        entry.reset();
        phone.reset();
        qunsetenv("ZAQ_SERIAL_PORTS");
        SmsFixture::TearDown();
    }

    void Start(bool withSms = true)
    {
        // With withSms false, no SMS registry is made; the warning test relies on this.
        if (withSms)
            MakeRegistry();
        entry = std::make_unique<CPluginEntry>();
        ASSERT_EQ(entry->LoadFrom(QStringLiteral(ZAQ_PAGERLY_PLUG)), 1);
        ASSERT_EQ(entry->Start(zaqLoadAtStartup, HostTable()), 1);
        // Lets the events queued during start run before the test goes on.
        QCoreApplication::processEvents();
    }
    // The phone on a pseudo-terminal known as COM 1.
    void StartPhone(const std::string& scriptText)
    {
        FakePhoneScript script;
        std::string error;
        ASSERT_TRUE(ParseFakePhoneScript(scriptText, script, error)) << error;
        // Each line the phone logs goes into phoneLog under the lock, so PhoneLines can read it
        // while the phone writes.
        phone = std::make_unique<CFakePhone>(script, [this](const std::string& line) {
            const std::lock_guard<std::mutex> guard(phoneLock);
            phoneLog.push_back(line);
        });
        ASSERT_TRUE(phone->Open(error)) << error;
        phone->Start();
        // COM 1 is mapped to the phone's slave terminal only after the phone has opened it.
        qputenv("ZAQ_SERIAL_PORTS", ("1=" + phone->SlavePath()).c_str());
    }
    std::vector<std::string> PhoneLines(const std::string& prefix)
    {
        const std::lock_guard<std::mutex> guard(phoneLock);
        std::vector<std::string> lines;
        // Keeps the lines that start with the prefix, with the prefix cut off; for example, "pdu "
        // turns "pdu 0011" into "0011".
        for (const std::string& line : phoneLog)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line.substr(prefix.size()));
        return lines;
    }
    std::vector<SmsPduInfo> SentPdus()
    {
        std::vector<SmsPduInfo> pdus;
        for (const std::string& pdu : PhoneLines("pdu "))
            if (pdu.rfind("refused", 0) != 0)
                pdus.push_back(DecodePdu(pdu));
        return pdus;
    }

    const CSmsTransportEntry& Transport() { return registry->GetTransport(0); }

    SendOutcome Send(const QByteArray& block, const QStringList& recipients, const QString& text,
                     std::vector<int32_t> pending = {})
    {
        // numbers owns the UTF-16 copies and pointers points into them, so both must live until
        // send returns.
        std::vector<std::u16string> numbers;
        for (const QString& recipient : recipients)
            numbers.emplace_back(reinterpret_cast<const char16_t*>(recipient.utf16()), recipient.size());
        std::vector<const char16_t*> pointers;
        for (const std::u16string& number : numbers)
            pointers.push_back(number.c_str());
        // By default every recipient is pending.
        if (pending.empty())
            pending.assign(recipients.size(), 1);
        LineLog log;
        zaqSmsJob job{};
        job.size = sizeof(job);
        job.data = reinterpret_cast<const uint8_t*>(block.constData());
        job.dataLength = static_cast<int32_t>(block.size());
        job.transportId = kGsmId;
        job.recipients = pointers.data();
        job.pending = pending.data();
        job.count = static_cast<int32_t>(recipients.size());
        job.text = reinterpret_cast<const char16_t*>(text.utf16());
        job.logList = &log.log;
        SendOutcome outcome;
        // Calls send on the first registered transport, with a null second argument and the
        // recipient count.
        outcome.result = Transport().send(&job, nullptr, job.count);
        outcome.lines = log.lines;
        // The job held pending by pointer, so this copy shows what send changed.
        outcome.pending = pending;
        return outcome;
    }
    SendOutcome Send(const GsmLinkConfig& config, const QStringList& recipients, const QString& text,
                     std::vector<int32_t> pending = {})
    {
        // The config's raw bytes become the job's data block.
        return Send(QByteArray(reinterpret_cast<const char*>(&config), sizeof(config)), recipients, text, pending);
    }

    std::unique_ptr<CPluginEntry> entry;
    std::unique_ptr<CFakePhone> phone;
    std::mutex phoneLock;
    std::vector<std::string> phoneLog;
};

} // namespace
