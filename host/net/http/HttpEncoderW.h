#pragma once

#include <cstdint>

// UTF-16 text as the bytes that go on the wire in an ANSI code page.
namespace Plexa {

class CHttpEncoderW
{
public:
    // Bytes of the ANSI form without the terminating zero; 0 for null or empty text.
    static uint32_t AnsiEncodeLen(const char16_t* text, uint32_t codePage);
    // Writes the ANSI form with its terminating zero into `szBuff`, which holds AnsiEncodeLen + 1 bytes.
    static char* AnsiEncode(char* szBuff, const char16_t* text, uint32_t codePage);
};

} // namespace Plexa
