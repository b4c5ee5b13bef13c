/*
 * Converts between Unicode characters and GSM 7-bit codes, and between UTF-8 bytes and characters.
 * To encode, it searches the extension rows first, then a reverse index built at compile time from
 * the default table, then the fixed substitutions. To decode, it indexes the default table
 * directly or searches the extension rows. NextCharacter and AppendUtf8 carry text into and out of
 * the codec as UTF-8.
 */
#include "GsmAlphabet.h"

#include <array>

namespace GsmAlphabet {
namespace {

// The default table, code by code.
constexpr std::array<char16_t, 128> kDefault = {
    u'@',      u'\u00A3', u'$',      u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC', // 0x00
    u'\u00F2', u'\u00C7', u'\n',     u'\u00D8', u'\u00F8', u'\r',     u'\u00C5', u'\u00E5', // 0x08
    u'\u0394', u'_',      u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8', // 0x10
    u'\u03A3', u'\u0398', u'\u039E', u' ',      u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9', // 0x18 (0x1B: escape)
    u' ',      u'!',      u'"',      u'#',      u'\u00A4', u'%',      u'&',      u'\'',
    u'(',      u')',      u'*',      u'+',      u',',      u'-',      u'.',      u'/', // 0x20
    u'0',      u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
    u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',      u'?', // 0x30
    u'\u00A1', u'A',      u'B',      u'C',      u'D',      u'E',      u'F',      u'G',
    u'H',      u'I',      u'J',      u'K',      u'L',      u'M',      u'N',      u'O', // 0x40
    u'P',      u'Q',      u'R',      u'S',      u'T',      u'U',      u'V',      u'W',
    u'X',      u'Y',      u'Z',      u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC',
    u'\u00A7', // 0x50
    u'\u00BF', u'a',      u'b',      u'c',      u'd',      u'e',      u'f',      u'g',
    u'h',      u'i',      u'j',      u'k',      u'l',      u'm',      u'n',      u'o', // 0x60
    u'p',      u'q',      u'r',      u's',      u't',      u'u',      u'v',      u'w',
    u'x',      u'y',      u'z',      u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC',
    u'\u00E0', // 0x70
};

struct ExtensionRow
{
    uint8_t code;
    char16_t character;
};

// Each of these codes is sent after the escape 0x1B. DecodeExtension gives a blank for any other
// code that follows the escape.
constexpr std::array<ExtensionRow, 10> kExtension = {{
    {0x0A, u'\f'},
    {0x14, u'^'},
    {0x28, u'{'},
    {0x29, u'}'},
    {0x2F, u'\\'},
    {0x3C, u'['},
    {0x3D, u'~'},
    {0x3E, u']'},
    {0x40, u'|'},
    {0x65, u'\u20AC'},
}};

struct FoldRow
{
    char16_t character;
    char folded;
};

// Polish letters, which the default table lacks, go as their letters without diacritics.
constexpr std::array<FoldRow, 18> kPolishFolds = {{
    {u'\u0105', 'a'},
    {u'\u0104', 'A'},
    {u'\u0107', 'c'},
    {u'\u0106', 'C'},
    {u'\u0119', 'e'},
    {u'\u0118', 'E'},
    {u'\u0142', 'l'},
    {u'\u0141', 'L'},
    {u'\u0144', 'n'},
    {u'\u0143', 'N'},
    {u'\u00F3', 'o'},
    {u'\u00D3', 'O'},
    {u'\u015B', 's'},
    {u'\u015A', 'S'},
    {u'\u017A', 'z'},
    {u'\u0179', 'Z'},
    {u'\u017C', 'z'},
    {u'\u017B', 'Z'},
}};

// No default code can be 0xFF, because the codes stop at 0x7F, so this value marks an unmapped
// character in the index.
constexpr uint8_t kNoCode = 0xFF;

// Code of every character below U+0400 in the default table, kNoCode elsewhere; the extension and the folds are
// searched apart.
struct DefaultIndex
{
    // 1024 slots hold every character of the default table, whose highest character is U+03A9.
    std::array<uint8_t, 0x400> codes{};

    constexpr DefaultIndex()
    {
        // Every slot starts unmapped, so a character the table lacks, such as 'ą', reads as
        // kNoCode.
        for (auto& code : codes)
            code = kNoCode;
        // The loop fills from 127 down to 0, so when two codes share a character, the lower code
        // is written last and kept. The escape 0x1B is skipped, so the blank maps to 0x20 and
        // never to the escape.
        for (int code = 127; code >= 0; --code) {
            if (code != kEscape)
                codes[kDefault[code]] = static_cast<uint8_t>(code);
        }
    }
};

// Built once at compile time; Encode only reads it.
constexpr DefaultIndex kIndex;

} // namespace

// Examples: '{' is found in the extension rows as 0x28 with the escape flag. 'A' indexes to 0x41.
// 'ł' folds to 'l' and goes as 0x6C. '€' goes as extension code 0x65.
Septets Encode(char32_t character)
{
    for (const ExtensionRow& row : kExtension) {
        if (row.character == character)
            return {row.code, true};
    }
    // The size check keeps characters at U+0400 and above, such as Cyrillic letters, out of the
    // index.
    if (character < kIndex.codes.size() && kIndex.codes[character] != kNoCode)
        return {kIndex.codes[character], false};
    // The grave accent has no code of its own, so it goes as 0x27, the apostrophe.
    if (character == U'`')
        return {0x27, false};
    for (const FoldRow& row : kPolishFolds) {
        if (row.character == character)
            return {kIndex.codes[static_cast<unsigned char>(row.folded)], false};
    }
    // The default Septets value is the blank 0x20 without the escape.
    return {};
}

// Only the low seven bits index the table, so a code of 0x80 or above reads as the code 128 lower.
// The escape code itself gives a blank.
char32_t Decode(uint8_t code)
{
    return kDefault[code & 0x7F];
}

// Linear search of the ten rows. For example, 0x65 gives '€', and 0x41 has no row and gives a
// blank.
char32_t DecodeExtension(uint8_t code)
{
    for (const ExtensionRow& row : kExtension) {
        if (row.code == code)
            return row.character;
    }
    return U' ';
}

// The caller must keep position below text.size(). Example: "ą" is the bytes C4 85. The lead byte
// matches 110xxxxx, which gives length 2 and the value 0x04. The continuation byte then makes
// (0x04 << 6) | 0x05 = U+0105, and position moves on by 2.
char32_t NextCharacter(std::string_view text, size_t& position)
{
    const auto byte = [&](size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(position);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    int length = 0;
    char32_t character = 0;
    char32_t least = 0;
    // The lead byte's high bits give the sequence length and the bits of the value it keeps. least
    // is the smallest character that needs a sequence of that length.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, character = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, character = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, character = lead & 0x07, least = 0x10000;
    }
    // When the lead byte is a continuation byte or 0xF8-0xFF, or the text ends before the sequence
    // does, position moves on one byte only, so the next call starts again at the following byte.
    if (length == 0 || position + length > text.size()) {
        ++position;
        return U'\uFFFD';
    }
    for (int i = 1; i < length; ++i) {
        if ((byte(position + i) & 0xC0) != 0x80) {
            ++position;
            return U'\uFFFD';
        }
        character = (character << 6) | (byte(position + i) & 0x3F);
    }
    // Rejects overlong forms, values above U+10FFFF and UTF-16 surrogates. For example, C0 80
    // decodes to 0, which is below 0x80, so it is rejected.
    if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
        ++position;
        return U'\uFFFD';
    }
    position += length;
    return character;
}

// Writes one to four bytes, chosen by the character's range. Example: U+20AC becomes E2 82 AC,
// since 0x20AC >> 12 = 2, (0x20AC >> 6) & 0x3F = 2 and 0x20AC & 0x3F = 0x2C.
void AppendUtf8(std::string& text, char32_t character)
{
    if (character < 0x80) {
        text += static_cast<char>(character);
    } else if (character < 0x800) {
        text += static_cast<char>(0xC0 | (character >> 6));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        text += static_cast<char>(0xE0 | (character >> 12));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (character >> 18));
        text += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    }
}

} // namespace GsmAlphabet
