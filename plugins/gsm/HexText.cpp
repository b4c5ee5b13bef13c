/*
 * Turns two hex digits into an octet and back, and swaps the digit pairs of semi-octet fields.
 */
#include "HexText.h"

namespace {

int HexDigit(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

} // namespace

int HexOctet(char high, char low)
{
    const int h = HexDigit(high);
    const int l = HexDigit(low);
    // A bad digit on either side makes the whole octet -1. For example, '4','f' give 0x4F, while
    // '4','G' give -1.
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

void AppendHexOctet(std::string& hex, uint8_t octet)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    hex += kDigits[octet >> 4];
    hex += kDigits[octet & 0x0F];
}

std::string SwapDigitPairs(std::string_view digits)
{
    std::string swapped(digits);
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}
