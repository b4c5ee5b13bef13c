/*
 * Runs AT-command exchanges over the link part chosen by the kind. Exchange writes the command,
 * then polls Read and collects everything that arrives in m_heard. It finds where the answer
 * starts behind any echo of the command. It then searches the growing text for the expected token
 * and the error token, continuing each search where the last one stopped. It ends when a token
 * appears, the phone goes silent, a bound is passed or a stop arrives. GetTickCount and Sleep are
 * virtual so the timing can be replaced, and the stop flag is checked at every poll and every 20
 * ms of a pause.
 */
#include "MobileCore.h"

#include "GsmLog.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

namespace {

constexpr int kReadBufferSize = 256;
constexpr int kPollMs = 100;
constexpr int kStopCheckMs = 20;
constexpr int kAfterExpectedMs = 1000;
// This limit counts raw bytes read, not the characters kept.
constexpr size_t kAnswerLimit = 1024 * 1024;
// 9600 bit/s, ten bits a byte: the slowest link the deadline leaves room for.
constexpr size_t kSlowestLinkBytesPerSecond = 960;
// 1,200 s of deadline at 960 bytes a second allows 1,152,000 bytes, which is above the
// 1,048,576-byte limit.
static_assert(CMobileCore::kExchangeDeadlineMs / 1000 * kSlowestLinkBytesPerSecond >= kAnswerLimit,
              "the deadline cuts short an answer that the size bound allows");

// Where the answer proper begins: behind the echo of the command when the answer begins with it (after CR, LF and
// blanks), else at its start; unknown while what arrived may still be the beginning of the echo.
std::optional<size_t> AnswerStart(std::string_view answer, std::string_view command)
{
    const size_t first = answer.find_first_not_of("\r\n \t");
    // An empty command has no echo, so the answer starts at 0 even before anything arrives.
    if (command.empty())
        return 0;
    // So far only line endings and blanks have arrived, so the echo may still come.
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = answer.substr(first);
    // Examples for the command "AT+CMGL=4": "\r\nAT+CMGL=4\r\nOK" gives 2 + 9 = 11, and
    // "\r\nOK\r\n" does not begin with the command, so it gives 0.
    if (rest.size() >= command.size())
        return rest.starts_with(command) ? first + command.size() : 0;
    // For example, "\r\nAT+CM" is the start of the command, so the answer start stays unknown
    // until more text arrives.
    if (command.starts_with(rest))
        return std::nullopt;
    return 0;
}

// Searches a growing answer for a token from `from` on, remembering where the next search may begin.
bool Contains(const std::string& answer, const std::string& token, size_t& from)
{
    const size_t found = answer.find(token, from);
    if (found != std::string::npos) {
        from = found;
        return true;
    }
    // Example with the token "OK\r\n" and a 10-character answer that lacks it: from moves to 7. A
    // token whose first three characters have already arrived is still found after the next read,
    // and text before 7 is not searched again.
    if (answer.size() >= token.size())
        from = std::max(from, answer.size() - token.size() + 1);
    return false;
}

} // namespace

CMobileCore::CMobileCore(int32_t kind, int exchangeDeadlineMs) : m_kind(kind), m_exchangeDeadlineMs(exchangeDeadlineMs)
{
}

// Closing here, through the part the kind names, happens before the base parts are destroyed.
CMobileCore::~CMobileCore()
{
    Close();
}

// Goes to the Bluetooth part, whatever the kind.
bool CMobileCore::Open(uint64_t address)
{
    return CBlueCore::Open(address);
}

bool CMobileCore::Close()
{
    switch (m_kind) {
    case kGsmLinkSerial:
        CSerialCore::Close();
        return true;
    case kGsmLinkBluetooth:
        return CBlueCore::Close();
    case kGsmLinkIrDA:
        return CIrCore::Close();
    default:
        return true;
    }
}

int CMobileCore::Write(const char* data, int length, intptr_t extra)
{
    switch (m_kind) {
    case kGsmLinkSerial:
        return CSerialCore::Write(data, length, extra);
    case kGsmLinkBluetooth:
        return CBlueCore::Write(data, length, extra);
    case kGsmLinkIrDA:
        return CIrCore::Write(data, length, extra);
    default:
        return 0;
    }
}

int CMobileCore::Read(char* buffer, int capacity, intptr_t extra)
{
    // Text given back with Unread is served first, at most capacity - 1 bytes per call. Long text
    // therefore spans several calls, and the phone's data waits behind it.
    if (!m_unread.empty() && capacity > 1) {
        const size_t count = std::min(m_unread.size(), static_cast<size_t>(capacity - 1));
        std::memcpy(buffer, m_unread.data(), count);
        m_unread.erase(0, count);
        return static_cast<int>(count);
    }
    switch (m_kind) {
    case kGsmLinkSerial:
        return CSerialCore::Read(buffer, capacity - 1, extra);
    case kGsmLinkBluetooth:
        return CBlueCore::Read(buffer, capacity - 1, extra);
    case kGsmLinkIrDA:
        return CIrCore::Read(buffer, capacity - 1, extra);
    default:
        return 0;
    }
}

bool CMobileCore::IsOpen()
{
    switch (m_kind) {
    case kGsmLinkSerial:
        return CSerialCore::IsOpen();
    case kGsmLinkBluetooth:
        return CBlueCore::IsOpen();
    case kGsmLinkIrDA:
        return CIrCore::IsOpen();
    default:
        return false;
    }
}

bool CMobileCore::Exchange(const std::string& command, const std::string& expected, const std::string& lineEnding,
                           const std::string& errorToken, std::string* answer, int timeoutMs)
{
    // Clearing m_heard and m_refused first makes Heard and Refused describe this call, even when
    // it fails before writing.
    const std::string text = command + lineEnding;
    m_heard.clear();
    m_refused = false;
    if (!IsOpen())
        return false;
    // A stop before the write leaves the phone untouched, because nothing is written.
    if (Stopped()) {
        CloseStopped();
        return false;
    }
    // A short write closes the link, so later exchanges fail at the IsOpen check.
    if (Write(text.data(), static_cast<int>(text.size()), 0) < static_cast<int>(text.size())) {
        GsmLog(0, "The command could not be written to the phone; the link is closed");
        Close();
        return false;
    }

    const int64_t written = GetTickCount();
    int64_t lastData = written;
    // The answer is built directly in m_heard, so Heard keeps it whatever the outcome.
    std::string& received = m_heard;
    size_t arrived = 0;
    bool expectedSeen = false;
    std::optional<size_t> start;
    size_t expectedFrom = 0;
    size_t errorFrom = 0;
    for (;;) {
        // A stop undoes nothing the phone did: the link is read out without pausing, whatever part of the answer came
        // while the exchange paused between reads, and the read that finds nothing more ends the exchange.
        const bool stopping = Stopped();
        // Silence is measured from the last data received, and the deadline from the write.
        // Neither check applies once the expected token has been seen or a stop is under way.
        if (!stopping && !expectedSeen && GetTickCount() - lastData > timeoutMs) {
            GsmLog(5, "No answer of the phone within " + std::to_string(timeoutMs) + " ms");
            return false;
        }
        if (!stopping && !expectedSeen && GetTickCount() - written > m_exchangeDeadlineMs) {
            GsmLog(0, "The phone's answer did not end within " + std::to_string(m_exchangeDeadlineMs) +
                          " ms; the exchange failed");
            return false;
        }
        char buffer[kReadBufferSize] = {};
        const int count = Read(buffer, kReadBufferSize, 0);
        // If the expected token was already seen, the exchange goes on with what it holds.
        if (count == kPortLost) {
            GsmLog(0, "The link to the phone was lost; it is closed");
            Close();
            if (!expectedSeen)
                return false;
        }
        // Under a stop, the first read that brings nothing ends the exchange. It succeeds only if
        // the expected token was already seen, and the answer is then whatever was read up to that
        // point.
        if (count <= 0 && stopping) {
            if (expectedSeen)
                *answer = received;
            CloseStopped();
            return expectedSeen;
        }
        // Nothing new has arrived yet, so the exchange pauses 100 ms (cut short by a stop) and
        // polls again.
        if (count <= 0 && !expectedSeen) {
            Sleep(kPollMs);
            continue;
        }
        if (count > 0) {
            arrived += static_cast<size_t>(count);
            // The read leaves the buffer's last byte zero, so strnlen stops at the first zero byte
            // in the data. Anything after a zero byte in the same read is not appended.
            received.append(buffer, strnlen(buffer, std::min(count, kReadBufferSize - 1)));
        }
        lastData = GetTickCount();
        // Counted as it arrives, zero bytes too, which the answer leaves out.
        if (arrived > kAnswerLimit) {
            GsmLog(0, "The phone's answer passed 1 MiB without its final token; the exchange failed");
            return false;
        }
        // The start is fixed once, as soon as the echo question is settled, and both searches
        // begin there. Token text inside the echoed command is therefore never taken as the
        // answer.
        if (!start) {
            start = AnswerStart(received, command);
            if (!start)
                continue;
            expectedFrom = errorFrom = *start;
        }
        // The expected token is checked before the error token, so when both have arrived by the
        // same read, the exchange succeeds.
        if (Contains(received, expected, expectedFrom)) {
            // Without an answer buffer, the token ends the exchange at once. With a buffer, the
            // first sighting starts a one-second wait; the next pass then reads once more and
            // returns the whole text.
            if (!answer || expectedSeen) {
                if (answer)
                    *answer = received;
                if (Stopped())
                    CloseStopped();
                return true;
            }
            if (!stopping)
                Sleep(kAfterExpectedMs);
            expectedSeen = true;
            continue;
        }
        // The error token is checked only while the expected token is absent. A refusal hands out
        // the answer as well and sets Refused.
        if (Contains(received, errorToken, errorFrom)) {
            if (answer)
                *answer = received;
            m_refused = true;
            if (Stopped())
                CloseStopped();
            return false;
        }
    }
}

// The job's later exchanges find the link closed and fail at once, without a line of their own.
void CMobileCore::CloseStopped()
{
    GsmLog(1, "The exchange with the phone was stopped; the link is closed");
    Close();
}

int64_t CMobileCore::GetTickCount()
{
    using namespace std::chrono;
    // Uses the steady clock, so changes to the wall clock neither shorten nor stretch the
    // timeouts.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CMobileCore::Sleep(int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
    // Sleeps in slices of at most 20 ms and checks the stop flag between them. For example, a 1000
    // ms pause with a stop set at 430 ms ends at about 440 ms.
    for (Clock::duration left = until - Clock::now(); left > Clock::duration::zero() && !Stopped();
         left = until - Clock::now())
        std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(kStopCheckMs)));
}
