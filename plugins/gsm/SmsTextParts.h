#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a message into the texts of its parts by the septets they take in the GSM 7-bit alphabet: a character of the
// extension table counts two and is never parted from its escape. Up to 160 septets make one part; a longer text goes
// in parts of at most 153 septets (the rest of 160 carries the concatenation header). Texts are UTF-8.
std::vector<std::string> SplitSmsText(std::string_view text);
