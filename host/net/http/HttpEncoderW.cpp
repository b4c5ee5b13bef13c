/*
 * Measures and writes the ANSI form of UTF-16 text. Both entry points reject the UTF-7 and UTF-8
 * page numbers as a usage error, and treat null or empty text as zero bytes without converting it.
 */
#include "HttpEncoderW.h"

#include "HttpClientException.h"
#include "HttpCodePage.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace Plexa {

namespace {

std::string Encode(const char16_t* text, uint32_t codePage)
{
    const std::optional<std::string> encoded = WideToAnsi(text, codePage);
    // A failed conversion throws 600, carrying the errno that WideToAnsi left.
    if (!encoded)
        ThrowHttpError(600, static_cast<uint32_t>(errno));
    // Keeps the length below the 32-bit maximum, so AnsiEncodeLen's cast holds and the size plus
    // its terminator still fits in 32 bits.
    if (encoded->size() >= std::numeric_limits<uint32_t>::max())
        ThrowHttpError(112);
    return *encoded;
}

} // namespace

uint32_t CHttpEncoderW::AnsiEncodeLen(const char16_t* text, uint32_t codePage)
{
    if (IsRefusedCodePage(codePage))
        ThrowUsage(u"CHttpEncoderW::AnsiEncodeLen: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
    if (text == nullptr || *text == 0)
        return 0;
    return static_cast<uint32_t>(Encode(text, codePage).size());
}

char* CHttpEncoderW::AnsiEncode(char* szBuff, const char16_t* text, uint32_t codePage)
{
    if (IsRefusedCodePage(codePage))
        ThrowUsage(u"CHttpEncoderW::AnsiEncode: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
    if (szBuff == nullptr)
        ThrowUsage(u"CHttpEncoderW::AnsiEncode: szBuff can not be NULL.");
    if (text == nullptr || *text == 0) {
        *szBuff = 0;
        return szBuff;
    }
    const std::string encoded = Encode(text, codePage);
    // Copies the terminating zero too, which is why szBuff must hold AnsiEncodeLen + 1 bytes.
    std::memcpy(szBuff, encoded.c_str(), encoded.size() + 1);
    return szBuff;
}

} // namespace Plexa
