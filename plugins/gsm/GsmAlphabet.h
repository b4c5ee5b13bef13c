#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The GSM 7-bit default alphabet and its extension table (3GPP TS 23.038) against Unicode characters; texts on
// either side of the PDU codec are UTF-8.
namespace GsmAlphabet {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kBlank = 0x20;

// How one character goes out: a default-table code, or the escape followed by an extension-table code.
struct Septets
{
    uint8_t code = kBlank;
    bool extension = false;
};

// The septets of a character. The extension table is searched first; Polish letters lose their diacritics (ą → a,
// Ł → L), a grave accent goes as an apostrophe, and a character found nowhere goes as a blank.
Septets Encode(char32_t character);

// The character of a default-table code (0-127).
char32_t Decode(uint8_t code);

// The character of an extension-table code after the escape; a blank for a code that has none.
char32_t DecodeExtension(uint8_t code);

// The next character of a UTF-8 text from `position` on, which it moves past it; a byte that begins no valid
// sequence gives U+FFFD and moves one byte on.
char32_t NextCharacter(std::string_view text, size_t& position);

// Appends a character as UTF-8.
void AppendUtf8(std::string& text, char32_t character);

} // namespace GsmAlphabet
