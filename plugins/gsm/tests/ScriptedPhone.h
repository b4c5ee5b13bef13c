#pragma once

#include "MobileCore.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// A link whose reads deliver scripted pieces, one per read (an empty piece is a read that finds nothing), on a clock
// that only the exchange's sleeps move. With `endless` set, every read after the script delivers that text again, up to
// 4 MiB in all (so that an exchange blind to it still ends, by silence); with `lost` set, every read after the script
// tells of a lost link; with `refusesWrites` set, every write fails.
class CScriptedPhone : public CMobileCore
{
public:
    CScriptedPhone() : CMobileCore(kGsmLinkSerial) {}

    std::deque<std::string> pieces;
    std::string endless;
    std::string written;
    std::vector<int> sleeps;
    int64_t now = 0;
    bool open = true;
    bool lost = false;
    bool refusesWrites = false;
    int closes = 0;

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
        if (pieces.empty() && delivered > kEndlessLimit)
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
    }

private:
    static constexpr size_t kEndlessLimit = 4 * 1024 * 1024;
    size_t delivered = 0;
};
