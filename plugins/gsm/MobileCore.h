#pragma once

#include "BlueCore.h"
#include "IrCore.h"
#include "SerialCore.h"

#include <atomic>
#include <cstdint>
#include <string>

// Which part of a CMobileCore carries the link.
enum GsmLinkKind : int32_t
{
    kGsmLinkSerial = 0,
    kGsmLinkBluetooth = 1,
    kGsmLinkIrDA = 2,
};

// A phone link of the kind fixed at construction, and the AT-command exchange over it. Close, Write, Read and IsOpen
// go to the part the kind names; a kind outside 0-2 is never open, writes and reads nothing and closes with true. The
// caller loads the part's module (LoadModule of that part) before opening. Destroying the object closes the link,
// then each part frees its module. One object per job, used by the thread that made it; only the stop flag is set from
// other threads.
class CMobileCore : public CBlueCore, public CSerialCore, public CIrCore
{
public:
    // The longest an exchange lasts, however the phone keeps talking: room for the largest answer taken (1 MiB) at
    // 9600 bit/s, some 18 minutes, so that the listing of a full phone on the slowest cable still comes whole.
    static constexpr int kExchangeDeadlineMs = 20 * 60 * 1000;

    // The tests give a shorter deadline.
    explicit CMobileCore(int32_t kind, int exchangeDeadlineMs = kExchangeDeadlineMs);
    ~CMobileCore() override;

    bool OpenSerial(int32_t port) { return CSerialCore::Open(port); }
    bool OpenBluetooth(uint64_t address) { return CBlueCore::Open(address); }
    bool OpenIrDA() { return CIrCore::Open(0); }

    bool Open(uint64_t address) override;
    bool Close() override;
    int Write(const char* data, int length, intptr_t extra) override;
    // Asks the part for at most capacity - 1 bytes, so that the caller's last byte stays free for a terminator; text
    // given back with Unread comes first.
    int Read(char* buffer, int capacity, intptr_t extra) override;
    bool IsOpen() override;

    // Writes the command with its line ending and collects the phone's answer until the expected token (true) or the
    // error token (false) appears in it, or the phone stays silent longer than timeoutMs (false). An answer that
    // begins with the echo of the command is searched behind the echo, any other from its start. With `answer`, the
    // exchange waits a second after the expected token, reads once more and hands the whole answer out; at an error
    // token too. An answer growing past 1 MiB (counted as it arrives, zero bytes too) fails the exchange, and so does
    // an exchange still without its expected token at the deadline, however recently the phone sent anything. A link
    // that the port module reports lost is closed at once and fails the exchange, unless the expected token came
    // already; so is a link that does not take the whole command.
    bool Exchange(const std::string& command, const std::string& expected, const std::string& lineEnding,
                  const std::string& errorToken, std::string* answer, int timeoutMs);
    // Everything the last exchange read from the phone (zero bytes left out), whatever its outcome, also when it kept
    // no answer.
    const std::string& Heard() const { return m_heard; }
    // True when the last exchange failed on the error token: the phone refused the command. Silence, a lost link, a
    // stop before the error token reached the link or an answer out of bounds are no refusal.
    bool Refused() const { return m_refused; }
    // Gives text back to the link: the next reads deliver it before anything the phone sends, as if it arrived now.
    void Unread(const std::string& text) { m_unread += text; }

    // Once `stop` is set (by any thread), the object's pauses end early (within 20 ms), so that the thread using the
    // link can be ended whatever the phone does: an exchange under way reads out what the link holds without pausing
    // and ends, closing the link with one log line, and a later exchange writes nothing and fails. A stop never undoes
    // what the phone did: an answer that reached the link before it ends the exchange as it would have without the
    // stop (the expected token with the answer read up to the stop, or the error token); else the exchange fails.
    // Null: never stopped.
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }
    // A pause of the calling thread that ends early once the stop flag is set.
    void Pause(int milliseconds) { Sleep(milliseconds); }

protected:
    // The clock of the exchange: milliseconds from any fixed point, and a pause of the calling thread.
    virtual int64_t GetTickCount();
    virtual void Sleep(int milliseconds);

private:
    bool Stopped() const { return m_stop != nullptr && m_stop->load(); }
    void CloseStopped();

    int32_t m_kind;
    int m_exchangeDeadlineMs;
    const std::atomic<bool>* m_stop = nullptr;
    std::string m_heard;
    bool m_refused = false;
    std::string m_unread;
};
