/*
 * Reads an SMS book file. UnscrambleSmsBook strips a two-byte little-endian round count and XORs
 * the rest with a key stream from NextKey. ReadSmsBook converts the result from CP1250 to UTF-8,
 * parses it, and keeps id, pt and text of each child of the first root.
 */
#include "SmsBookReader.h"

#include "XmlParser.h"
#include "mortar/CodePage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr qsizetype kCountBytes = 2;

uint8_t NextKey(uint8_t key)
{
    return static_cast<uint8_t>(key * 133 + 231);
}

} // namespace

QByteArray UnscrambleSmsBook(const QByteArray& file)
{
    if (file.size() < kCountBytes)
        return {};
    // Little-endian: bytes 03 00 give 3 rounds.
    const auto rounds = static_cast<uint16_t>(static_cast<uint8_t>(file[0]) | static_cast<uint8_t>(file[1]) << 8);
    QByteArray text = file.mid(kCountBytes);
    // Seeded with the text length's low 8 bits (300 bytes gives 44) and advanced rounds times
    // before the first byte is XORed.
    auto key = static_cast<uint8_t>(text.size());
    for (uint32_t round = 0; round < rounds; ++round)
        key = NextKey(key);
    for (char& byte : text) {
        key = NextKey(key);
        byte = static_cast<char>(static_cast<uint8_t>(byte) ^ key);
    }
    return text;
}

std::vector<SmsBookEntry> ReadSmsBook(const QByteArray& file)
{
    const QByteArray text = UnscrambleSmsBook(file);
    // A short file, a failed conversion or an empty parse each give an empty list.
    if (text.isEmpty())
        return {};
    const std::optional<std::string> utf8 = ConvertCodePage(
        std::string_view(text.constData(), static_cast<size_t>(text.size())), "UTF-8", "CP1250", nullptr);
    if (!utf8)
        return {};
    CXmlParser parser;
    const std::vector<CXmlElement> roots = parser.Parse(utf8->c_str());
    if (roots.empty())
        return {};
    std::vector<SmsBookEntry> entries;
    for (const CXmlElement& child : roots.front().children)
        entries.push_back({child.GetAttribute(QStringLiteral("id"), QString()),
                           child.GetAttribute(QStringLiteral("pt"), QString()), child.text});
    return entries;
}
