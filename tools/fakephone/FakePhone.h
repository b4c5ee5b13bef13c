#pragma once

#include "FakePhoneModem.h"

#include <atomic>
#include <deque>
#include <string>
#include <thread>

// The simulated phone on the master side of a pseudo-terminal in raw mode: the computer opens the slave side
// (SlavePath) as its serial port. The phone answers on a thread of its own from Start until Stop (or destruction).
// The phone keeps the slave side open itself, so that the line stays up between the computer's jobs, until the script
// unplugs it.
class CFakePhone
{
public:
    CFakePhone(FakePhoneScript script, CFakePhoneModem::LogFunction log);
    ~CFakePhone();

    CFakePhone(const CFakePhone&) = delete;
    CFakePhone& operator=(const CFakePhone&) = delete;

    // Makes the pseudo-terminal. On failure: false, and `error` says why.
    bool Open(std::string& error);
    const std::string& SlavePath() const { return m_slavePath; }

    void Start();
    void Stop();

private:
    using Clock = CFakePhoneModem::Clock;

    struct PendingWrite
    {
        std::string data;
        Clock::time_point notBefore;
    };

    void Run();
    // Closes the phone's side of the terminal, as a phone pulled off its cable.
    void Unplug();
    void Queue(std::vector<FakePhoneWrite> writes, Clock::time_point now);
    void WriteDue(Clock::time_point now);
    int PollTimeoutMs(Clock::time_point now) const;
    void ReadInput(Clock::time_point now);

    CFakePhoneModem m_modem;
    CFakePhoneModem::LogFunction m_log;
    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = {-1, -1};
    std::string m_slavePath;
    std::deque<PendingWrite> m_pending;
    std::thread m_thread;
};
