// The phone's side of one AT-command exchange, fed to the exchange in pieces over a fake link on a clock that only
// the exchange's pauses move. The first byte chooses the command, the expected token and whether the answer is kept;
// then each piece is a length byte and that many bytes (length 0: a read that finds nothing). The exchange must end,
// and a success must have its expected token in the answer it hands out.
#include "FuzzFail.h"
#include "MobileCore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class FuzzedLink : public CMobileCore
{
public:
    FuzzedLink(const uint8_t* data, size_t size) : CMobileCore(kGsmLinkSerial), m_data(data), m_size(size) {}

    bool IsOpen() override { return true; }
    int WritePort(const char*, int length, intptr_t) override { return length; }

    int ReadPort(char* buffer, int capacity, intptr_t) override
    {
        if (m_position >= m_size)
            return 0;
        const size_t announced = m_data[m_position++];
        const size_t length = std::min(announced, m_size - m_position);
        const size_t count = std::min<size_t>(length, capacity);
        std::memcpy(buffer, m_data + m_position, count);
        m_position += length;
        return static_cast<int>(count);
    }

    int64_t ticks = 0;

protected:
    int64_t GetTickCount() override { return ticks; }
    void Sleep(int milliseconds) override { ticks += milliseconds; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

const char* const kCommands[] = {"AT", "AT+CMGS=19", "0011010B918406103254F60000AA05E8329BFD06", "AT+CPMS=\"OK\""};
const char* const kExpected[] = {"OK", ">", "+CDS:", "+CDSI:"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string command = kCommands[data[0] & 3];
    const std::string expected = kExpected[(data[0] >> 2) & 3];
    const bool keepAnswer = (data[0] & 0x10) != 0;
    FuzzedLink link(data + 1, size - 1);
    std::string answer;
    const bool found = link.Exchange(command, expected, "\r", "ERROR", keepAnswer ? &answer : nullptr, 500);
    if (found && keepAnswer && answer.find(expected) == std::string::npos)
        Fail("a success without the expected token in the answer");
    return 0;
}
