// A PDU as a phone lists or reports it (AT+CMGL, AT+CMGR, "+CDS:"). Any text must decode without reading past its
// end; the texts decoded must be valid UTF-8, and the decoded fields must stay within their ranges.
#include "FuzzFail.h"
#include "GsmAlphabet.h"
#include "PduDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool ValidUtf8(const std::string& text)
{
    std::string again;
    for (size_t position = 0; position < text.size();)
        GsmAlphabet::AppendUtf8(again, GsmAlphabet::NextCharacter(text, position));
    return again == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const SmsPduInfo info = DecodePdu(std::string_view(reinterpret_cast<const char*>(data), size));
    if (info.decoded != 0 && info.decoded != 1)
        Fail("decoded is neither 0 nor 1");
    if (info.alphabet < 0 || info.alphabet > 3 || info.messageType < 0 || info.messageType > 3)
        Fail("alphabet or message type out of range");
    if (info.concatReference < 0 || info.concatReference > 0xFFFF)
        Fail("concatenation reference out of range");
    for (const std::string* text : {&info.text, &info.address, &info.smscNumber})
        if (!ValidUtf8(*text))
            Fail("a decoded text is not UTF-8");
    return 0;
}
