/*
 * Maps numeric error codes of the HTTP client to fixed message texts and throws them as exception
 * objects. Position splits a code into a hundreds range and a row, and that pair indexes either
 * the narrow table or its wide copy, which WideTables builds once; codes of 1000 and up read a
 * single user-defined text. FormatHttpErrorW fills a text's "%s" and ThrowHttpError wraps the
 * result in httpclientexceptionW together with the code and the Win32 error. Narrow exceptions
 * carry char text, and ThrowWide rethrows them as wide ones.
 */
#include "HttpClientException.h"

#include "HttpCodePage.h"

#include <utility>
#include <vector>

namespace Plexa {

namespace {

// FormatHttpErrorW cuts formatted messages to one less than this, 511 units.
constexpr size_t kMessageBuffer = 512;

// The table by ranges: 0, 100, 200, 400 and 600, indexed by the code modulo 100.
const std::vector<std::vector<const char*>> kNarrowTables = {
    {"Not specified"},
    {"Unexpected error occurred.", "The index is out of range.", "Out of memory.",
     "The requested URL is not a valid URL.", "The post context is not started yet.",
     "Couldn't read expected bytes from a file.", "The post context has not been finished yet.",
     "The port number is not valid.", "std::exception occurred.", "The encoded URL is not valid.",
     "The UTF8 string contains an invalid character.", "An unexpected arithmetic error has been occurred.",
     "An arithmetic overflow error has been occurred.", "An interger divide by zero exception has been occurred.",
     "The file (%s) aleady exists."},
    {""},
    {"::HttpQueryInfo failed.", "::InternetReadFile failed.", "::InternetOpen failed.", "::InternetConnect failed.",
     "::HttpOpenRequest failed.", "::HttpAddRequestHeaders failed.", "::HttpSendRequest failed.",
     "::HttpSendRequestEx failed.", "::InternetWriteFile failed.", "::HttpEndRequest failed.",
     "::InternetSetOption failed."},
    {"::WideCharToMultiByte failed.", "::MultiByteToWideChar failed.", "::ReadFile failed.",
     "OpenFile (::CreateFile) failed (\"%s\").", "::SetFilePointer failed.", "::GetFileSize failed (\"%s\").",
     "::WriteFile failed (\"%s\")."},
};

// Both HttpErrorMessageA and HttpErrorMessageW return this text for every code of 1000 or more.
const char kUserDefined[] = "user-defined error message";

// The wide table holds the same texts, which are all ASCII.
const std::vector<std::vector<std::u16string>>& WideTables()
{
    // As a function-local static it is built on the first call only, and C++ makes that first
    // initialisation thread-safe.
    static const std::vector<std::vector<std::u16string>> tables = [] {
        std::vector<std::vector<std::u16string>> wide;
        for (const auto& range : kNarrowTables) {
            wide.emplace_back();
            for (const char* text : range)
                wide.back().emplace_back(text, text + std::char_traits<char>::length(text));
        }
        return wide;
    }();
    return tables;
}

// Which range and row a code below 1000 reads; -1 for the user-defined text.
std::pair<int, size_t> Position(int32_t code)
{
    // Examples: 1234 gives the user-defined text, 603 gives range 4 row 3, and 105 gives range 1
    // row 5.
    if (code >= 1000)
        return {-1, 0};
    if (code >= 600)
        return {4, static_cast<size_t>(code % 100)};
    if (code >= 400)
        return {3, static_cast<size_t>(code % 100)};
    if (code >= 200)
        return {2, static_cast<size_t>(code % 100)};
    // Codes 200 to 399 all land in range 2, whose only row is an empty text; 250, for instance,
    // reads row 50, which Entry sends back to row 0.
    if (code >= 100)
        return {1, static_cast<size_t>(code % 100)};
    // Codes below 100, negative ones included, all read "Not specified".
    return {0, 0};
}

// Rows past a range's end read its first row.
template <typename Row> const auto& Entry(const Row& row, size_t index)
{
    // Example: 650 maps to range 4 row 50, but that range has 7 rows, so it reads row 0,
    // "::WideCharToMultiByte failed.".
    return index < row.size() ? row[index] : row[0];
}

} // namespace

errmsg_exceptionW::errmsg_exceptionW(const char16_t* message)
{
    SetErrorMessage(message);
}

// Copies the optional text, so each copy owns its own message; assignment is deleted, so copying
// is the only way to duplicate one.
errmsg_exceptionW::errmsg_exceptionW(const errmsg_exceptionW& other) : std::exception(other), m_message(other.m_message)
{
}

errmsg_exceptionW::~errmsg_exceptionW() = default;

const char* errmsg_exceptionW::what() const noexcept
{
    // Returns the class name, not the message; the UTF-16 text is reachable only through
    // GetErrorMessage.
    return "errmsg_exceptionW";
}

const char16_t* errmsg_exceptionW::GetErrorMessage() const
{
    // With no message stored it returns the literal u"NULL" rather than nullptr, so callers can
    // always print the result.
    return m_message ? m_message->c_str() : u"NULL";
}

void errmsg_exceptionW::SetErrorMessage(const char16_t* message)
{
    // Resetting first means a null argument clears any earlier message instead of keeping it.
    m_message.reset();
    if (message != nullptr)
        m_message = std::u16string(message);
}

httpclientexceptionW::httpclientexceptionW(const char16_t* message, int32_t errorCode, uint32_t lastWin32Error)
    : errmsg_exceptionW(message), m_errorCode(errorCode), m_lastWin32Error(lastWin32Error)
{
}

const char* httpclientexceptionW::what() const noexcept
{
    return "httpclientexceptionW";
}

errmsg_exceptionA::errmsg_exceptionA(const char* message)
{
    SetErrorMessage(message);
}

errmsg_exceptionA::errmsg_exceptionA(const errmsg_exceptionA& other) : std::exception(other), m_message(other.m_message)
{
}

errmsg_exceptionA::~errmsg_exceptionA() = default;

const char* errmsg_exceptionA::what() const noexcept
{
    // Unlike the wide class, the narrow what() yields the stored text itself, or "NULL".
    return GetErrorMessage();
}

const char* errmsg_exceptionA::GetErrorMessage() const
{
    return m_message ? m_message->c_str() : "NULL";
}

void errmsg_exceptionA::SetErrorMessage(const char* message)
{
    m_message.reset();
    if (message != nullptr)
        m_message = std::string(message);
}

httpclientexceptionA::httpclientexceptionA(const char* message, int32_t errorCode, uint32_t lastWin32Error)
    : errmsg_exceptionA(message), m_errorCode(errorCode), m_lastWin32Error(lastWin32Error)
{
}

const char16_t* HttpErrorMessageW(int32_t code)
{
    // Subtracting 1 from sizeof drops the terminating NUL; being static, the string outlives the
    // pointer returned.
    static const std::u16string userDefined(kUserDefined, kUserDefined + sizeof(kUserDefined) - 1);
    const auto [range, row] = Position(code);
    // Pointers into the static tables stay valid for the rest of the program.
    return range < 0 ? userDefined.c_str() : Entry(WideTables()[static_cast<size_t>(range)], row).c_str();
}

const char* HttpErrorMessageA(int32_t code)
{
    const auto [range, row] = Position(code);
    return range < 0 ? kUserDefined : Entry(kNarrowTables[static_cast<size_t>(range)], row);
}

std::u16string FormatHttpErrorW(int32_t code, const char16_t* insert)
{
    // The table text is copied so that substitution never touches the shared tables.
    const std::u16string text = HttpErrorMessageW(code);
    // A null insert returns the text as it is and skips the 511-unit cap.
    if (insert == nullptr)
        return text;
    std::u16string formatted = text;
    // Only the first "%s" is replaced. Example: 603 with u"a.txt" gives OpenFile (::CreateFile)
    // failed ("a.txt").
    if (const size_t at = text.find(u"%s"); at != std::u16string::npos)
        formatted = text.substr(0, at) + insert + text.substr(at + 2);
    if (formatted.size() > kMessageBuffer - 1)
        formatted.resize(kMessageBuffer - 1);
    return formatted;
}

void ThrowHttpError(int32_t code, uint32_t lastWin32Error, const char16_t* insert)
{
    // The temporary string lives until the end of the full expression, so its pointer is valid
    // while the constructor copies it.
    throw httpclientexceptionW(FormatHttpErrorW(code, insert).c_str(), code, lastWin32Error);
}

void ThrowUsage(const char16_t* message)
{
    // Usage errors carry code 0, whose table text is "Not specified", and no Win32 error.
    throw httpclientexceptionW(message, 0, 0);
}

void ThrowUsageA(const char* message)
{
    throw httpclientexceptionA(message, 0, 0);
}

void ThrowWide(const httpclientexceptionA& narrow)
{
    // The code and the Win32 error carry over; if the conversion yields no value, the wide
    // exception has no message and reports u"NULL".
    const std::optional<std::u16string> message = AnsiToWide(narrow.GetErrorMessage(), kCodePageAnsi);
    throw httpclientexceptionW(message ? message->c_str() : nullptr, narrow.GetErrorCode(), narrow.GetLastWin32Error());
}

} // namespace Plexa
