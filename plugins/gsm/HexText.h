#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Octets as hexadecimal text (two upper-case digits each) and semi-octet digit strings.

// The value of two hexadecimal digits (either case); -1 when one is not a hexadecimal digit.
int HexOctet(char high, char low);

// Appends an octet as two upper-case digits.
void AppendHexOctet(std::string& hex, uint8_t octet);

// Swaps the characters of every pair ("8406" ↔ "4860"); an odd last character stays where it is.
std::string SwapDigitPairs(std::string_view digits);
