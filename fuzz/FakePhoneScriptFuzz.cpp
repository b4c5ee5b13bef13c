// The simulated phone's script files, and what the computer then writes to the phone: the input is a script, a zero
// byte and the bytes written. Any script must read without harm or be refused with a line number, and the phone it
// makes must answer any bytes without harm.
#include "FakePhoneModem.h"
#include "FuzzFail.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\0');
    FakePhoneScript script;
    std::string error;
    if (!ParseFakePhoneScript(input.substr(0, end), script, error)) {
        if (error.rfind("line ", 0) != 0)
            Fail(QStringLiteral("a refusal names no line: ") + QString::fromStdString(error));
        return 0;
    }
    if (end == std::string::npos)
        return 0;
    CFakePhoneModem modem(script, [](const std::string&) {});
    auto now = CFakePhoneModem::Clock::now();
    modem.Receive(std::string_view(input).substr(end + 1), now);
    modem.Poll(now + std::chrono::hours(2));
    return 0;
}
