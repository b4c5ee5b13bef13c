/*
 * Splits UTF-8 text into message parts by its cost in GSM 7-bit septets: each character is read
 * with GsmAlphabet::NextCharacter and costs 2 septets when GsmAlphabet::Encode marks it as an
 * extension character, else 1.
 */
#include "SmsTextParts.h"

#include "GsmAlphabet.h"

namespace {

constexpr int kSinglePartSeptets = 160;
constexpr int kConcatenatedPartSeptets = 153;

int SeptetsOf(char32_t character)
{
    return GsmAlphabet::Encode(character).extension ? 2 : 1;
}

int CountSeptets(std::string_view text)
{
    int septets = 0;
    // The loop has no step because NextCharacter moves `position` past the character it reads.
    for (size_t position = 0; position < text.size();)
        septets += SeptetsOf(GsmAlphabet::NextCharacter(text, position));
    return septets;
}

} // namespace

std::vector<std::string> SplitSmsText(std::string_view text)
{
    // An empty text costs 0 septets and comes back as one empty part.
    if (CountSeptets(text) <= kSinglePartSeptets)
        return {std::string(text)};
    std::vector<std::string> parts;
    size_t start = 0;
    int septets = 0;
    for (size_t position = 0; position < text.size();) {
        const size_t begin = position;
        // `begin` keeps the character's first byte, so a cut never falls inside a UTF-8 sequence.
        const int width = SeptetsOf(GsmAlphabet::NextCharacter(text, position));
        // For example, at 152 septets a '€' (2 septets) makes 154, so the part closes at 152 and
        // the '€' opens the next one.
        if (septets + width > kConcatenatedPartSeptets) {
            parts.emplace_back(text.substr(start, begin - start));
            start = begin;
            septets = 0;
        }
        septets += width;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}
