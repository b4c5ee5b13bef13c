#pragma once

#include "MobileCore.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// A link whose reads deliver scripted pieces, one per read (an empty piece is a read that finds nothing), on a clock
// that only the exchange's sleeps move. With `endless` set, every `endlessEvery`th read after the script delivers that
// text again (the reads between find nothing), up to 4 MiB in all or an hour on its clock (so that an exchange blind to
// it still ends, by silence); with `lost` set, every read after the script tells of a lost link; with `refusesWrites`
// set, every write fails. Its stop flag is set once the clock reaches `stopAt`.
class CScriptedPhone : public CMobileCore
{
public:
    CScriptedPhone() : CMobileCore(kGsmLinkSerial) { SetStopFlag(&stop); }

    std::deque<std::string> pieces;
    std::string endless;
    int endlessEvery = 1;
    std::string written;
    std::vector<int> sleeps;
    int64_t now = 0;
    bool open = true;
    bool lost = false;
    bool refusesWrites = false;
    int closes = 0;
    int64_t stopAt = -1;
    std::atomic<bool> stop{false};

    bool IsOpen() override { return open; }
    bool Close() override
    {
        ++closes;
        open = false;
        return true;
    }

    int WritePort(const char* data, int length, intptr_t) override
    {
        if (refusesWrites)
            return 0;
        written.append(data, length);
        return length;
    }

    int ReadPort(char* buffer, int capacity, intptr_t) override
    {
        if (pieces.empty() && endless.empty())
            return lost ? kPortLost : 0;
        if (pieces.empty() && (delivered > kEndlessLimit || now > kEndlessClockLimitMs))
            return 0;
        if (pieces.empty() && ++endlessReads % endlessEvery != 0)
            return 0;
        std::string piece = pieces.empty() ? endless : pieces.front();
        if (!pieces.empty())
            pieces.pop_front();
        const size_t count = std::min(piece.size(), static_cast<size_t>(capacity));
        std::memcpy(buffer, piece.data(), count);
        delivered += count;
        if (count < piece.size() && endless.empty())
            pieces.push_front(piece.substr(count));
        return static_cast<int>(count);
    }

protected:
    int64_t GetTickCount() override { return now; }
    void Sleep(int milliseconds) override
    {
        sleeps.push_back(milliseconds);
        now += milliseconds;
        if (stopAt >= 0 && now >= stopAt)
            stop = true;
    }

private:
    static constexpr size_t kEndlessLimit = 4 * 1024 * 1024;
    static constexpr int64_t kEndlessClockLimitMs = 3600 * 1000;
    size_t delivered = 0;
    int endlessReads = 0;
};
