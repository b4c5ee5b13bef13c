#pragma once

#include "FakePhoneScript.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One write of the phone, made `pauseMs` after the write before it.
struct FakePhoneWrite
{
    std::string data;
    int pauseMs = 0;
};

// A GSM phone answering AT commands of ETSI 07.05/07.07 and PDUs as its script says, without any device: it takes
// what the computer wrote and gives back the phone's writes. Every command and PDU it receives goes to the log, one
// line each ("command AT+CMGS=19", "pdu 0011..."), together with what it did about them.
class CFakePhoneModem
{
public:
    using Clock = std::chrono::steady_clock;
    using LogFunction = std::function<void(const std::string&)>;

    CFakePhoneModem(FakePhoneScript script, LogFunction log);

    // The phone's writes in answer to `bytes`. Anything received ends endless lines.
    std::vector<FakePhoneWrite> Receive(std::string_view bytes, Clock::time_point now);
    // The writes that fell due by `now`: the status reports that can go out and the dripped byte. The phone waits with
    // the reports until AT+CNMI asked for them (then a report due already comes its delay after the asking) and while
    // a PDU is typed.
    std::vector<FakePhoneWrite> Poll(Clock::time_point now);
    // When the next status report that can go out, or the next dripped byte, falls due.
    std::optional<Clock::time_point> NextWriteDue() const;

    // When the line drops, once the command that drops it was received.
    std::optional<Clock::time_point> UnplugDue() const { return m_unplugDue; }

    bool IsEndless() const { return m_endless; }
    // The endless line with its line ending.
    std::string EndlessLine() const { return m_script.endlessLine + "\r\n"; }

private:
    enum class State
    {
        Command,
        Pdu,
        Text
    };

    struct Stored
    {
        int index = 0;
        int stat = 0;
        std::string pdu;
    };

    struct PendingReport
    {
        Clock::time_point due;
        int reference = 0;
        std::string recipient; // the address field of the SMS-SUBMIT, in hex
        std::chrono::system_clock::time_point sent;
    };

    void ReceiveCommandByte(std::string_view bytes, size_t& at, std::vector<FakePhoneWrite>& out);
    void ReceiveMessageByte(char byte, std::vector<FakePhoneWrite>& out);
    void Echo(std::string text, std::vector<FakePhoneWrite>& out) const;
    std::string Execute(const std::string& command);
    std::string SelectMemory(const std::string& arguments);
    std::string SetIndication(const std::string& setting);
    std::string StartSending(const std::string& argument);
    std::string List(const std::string& argument) const;
    std::string Read(const std::string& argument) const;
    std::string TakePdu();
    std::string TakeText();
    std::optional<std::string> ScriptedError(const std::string& pdu);
    std::string DeliverReport(const PendingReport& report);
    std::vector<const Stored*> Messages(const std::string& memory) const;
    int Store(const std::string& memory, int stat, const std::string& pdu);
    bool ReportsCanGoOut() const;
    bool IsDripping() const { return m_nextDrip.has_value(); }
    void StartDripping();

    FakePhoneScript m_script;
    LogFunction m_log;
    State m_state = State::Command;
    bool m_textMode = false;
    std::string m_line;
    std::string m_message;
    int m_announcedLength = 0;
    std::string m_readMemory = "SM";
    int m_reportIndication = 0;
    int m_lastReference = 0;
    std::map<std::string, std::vector<Stored>> m_memories;
    std::vector<PendingReport> m_reports;
    bool m_endless = false;
    std::optional<Clock::time_point> m_unplugDue;
    std::optional<Clock::time_point> m_nextDrip;
    bool m_silent = false;
    // When the bytes being answered arrived.
    Clock::time_point m_now;
};
