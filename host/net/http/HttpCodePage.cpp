/*
 * Converts text between UTF-16 and a code page. The system page goes through QString as UTF-8; a
 * numbered page goes through ConvertCodePage under its iconv name. The UTF-7 and UTF-8 page
 * numbers are refused with EINVAL.
 */
#include "HttpCodePage.h"

#include "mortar/CodePage.h"

#include <QString>

#include <cerrno>
#include <string>

namespace Plexa {

namespace {

std::string IconvName(uint32_t codePage)
{
    // For example, 1252 becomes "CP1252".
    return "CP" + std::to_string(codePage);
}

} // namespace

bool IsRefusedCodePage(uint32_t codePage)
{
    return codePage == kCodePageUtf8 || codePage == kCodePageUtf7;
}

std::optional<std::string> WideToAnsi(std::u16string_view text, uint32_t codePage)
{
    if (IsRefusedCodePage(codePage)) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (codePage == kCodePageAnsi)
        return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
    // The UTF-16 text is passed as its raw bytes, two per unit, labelled UTF-16LE; characters the
    // target page cannot hold become "?".
    return ConvertCodePage(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2),
                           IconvName(codePage).c_str(), "UTF-16LE", "?");
}

std::optional<std::u16string> AnsiToWide(std::string_view text, uint32_t codePage)
{
    if (IsRefusedCodePage(codePage)) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (codePage == kCodePageAnsi)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU16String();
    const std::optional<std::string> bytes = ConvertCodePage(text, "UTF-16LE", IconvName(codePage).c_str(), nullptr);
    if (!bytes)
        return std::nullopt;
    // The converted bytes are read back two per unit; an odd trailing byte is dropped by the
    // division.
    return std::u16string(reinterpret_cast<const char16_t*>(bytes->data()), bytes->size() / 2);
}

} // namespace Plexa
