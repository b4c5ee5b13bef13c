#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text conversions of the HTTP client family between UTF-16 and an ANSI code page. The system's code page
// (kCodePageAnsi) is UTF-8 on Linux; a numbered page goes through iconv ("CP" and the number), and a character that
// page cannot hold becomes "?". A failure answers nothing and leaves errno set.
namespace Plexa {

constexpr uint32_t kCodePageAnsi = 0;
constexpr uint32_t kCodePageUtf7 = 65000;
constexpr uint32_t kCodePageUtf8 = 65001;

// The family refuses these two wherever a code page is given.
bool IsRefusedCodePage(uint32_t codePage);

std::optional<std::string> WideToAnsi(std::u16string_view text, uint32_t codePage);
std::optional<std::u16string> AnsiToWide(std::string_view text, uint32_t codePage);

} // namespace Plexa
