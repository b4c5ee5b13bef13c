// Packed GSM 7-bit user data with the header length and septet count the PDU gives: the first byte is the header's
// octets, the second the septet count; the rest is the hex text (taken as it is when the first byte's top bit is
// set, else each byte written as two hex digits). Unpacking must never read past the hex, must give valid UTF-8 and
// at most one character per septet after the header's.
#include "FuzzFail.h"
#include "GsmAlphabet.h"
#include "PduDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int headerOctets = data[0] & 0x7F;
    const int septets = data[1];
    std::string hex;
    if (data[0] & 0x80) {
        hex.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    } else {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (size_t i = 2; i < size; ++i) {
            hex += kDigits[data[i] >> 4];
            hex += kDigits[data[i] & 0x0F];
        }
    }
    const std::optional<std::string> text = UnpackSeptets(hex, headerOctets, septets);
    if (!text)
        return 0;
    size_t characters = 0;
    std::string again;
    for (size_t position = 0; position < text->size(); ++characters)
        GsmAlphabet::AppendUtf8(again, GsmAlphabet::NextCharacter(*text, position));
    if (again != *text)
        Fail("the unpacked text is not UTF-8");
    if (characters > static_cast<size_t>(septets))
        Fail("more characters than septets");
    return 0;
}
