#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

// The exceptions of the HTTP client family and its table of error codes. Every failure anywhere in the family leaves
// it as an httpclientexceptionW; the narrow classes stay inside (the wide tools convert them).
namespace Plexa {

class errmsg_exceptionW : public std::exception
{
public:
    explicit errmsg_exceptionW(const char16_t* message);
    errmsg_exceptionW(const errmsg_exceptionW& other);
    errmsg_exceptionW& operator=(const errmsg_exceptionW&) = delete;
    ~errmsg_exceptionW() override;

    const char* what() const noexcept override;
    virtual const char16_t* GetErrorMessage() const;
    virtual void SetErrorMessage(const char16_t* message);

private:
    std::optional<std::u16string> m_message;
};

class httpclientexceptionW : public errmsg_exceptionW
{
public:
    httpclientexceptionW(const char16_t* message, int32_t errorCode, uint32_t lastWin32Error);
    httpclientexceptionW(const httpclientexceptionW& other) = default;

    const char* what() const noexcept override;
    int32_t GetErrorCode() const { return m_errorCode; }
    uint32_t GetLastWin32Error() const { return m_lastWin32Error; }

private:
    int32_t m_errorCode;
    uint32_t m_lastWin32Error;
};

class errmsg_exceptionA : public std::exception
{
public:
    explicit errmsg_exceptionA(const char* message);
    errmsg_exceptionA(const errmsg_exceptionA& other);
    errmsg_exceptionA& operator=(const errmsg_exceptionA&) = delete;
    ~errmsg_exceptionA() override;

    const char* what() const noexcept override;
    virtual const char* GetErrorMessage() const;
    virtual void SetErrorMessage(const char* message);

private:
    std::optional<std::string> m_message;
};

class httpclientexceptionA : public errmsg_exceptionA
{
public:
    httpclientexceptionA(const char* message, int32_t errorCode, uint32_t lastWin32Error);
    httpclientexceptionA(const httpclientexceptionA& other) = default;

    int32_t GetErrorCode() const { return m_errorCode; }
    uint32_t GetLastWin32Error() const { return m_lastWin32Error; }

private:
    int32_t m_errorCode;
    uint32_t m_lastWin32Error;
};

// The table's text for `code`, looked up by range.
const char16_t* HttpErrorMessageW(int32_t code);
const char* HttpErrorMessageA(int32_t code);

// The table's text for `code` with `insert` in place of its "%s", at most 511 characters.
std::u16string FormatHttpErrorW(int32_t code, const char16_t* insert);

[[noreturn]] void ThrowHttpError(int32_t code, uint32_t lastWin32Error = 0, const char16_t* insert = nullptr);
[[noreturn]] void ThrowUsage(const char16_t* message);
[[noreturn]] void ThrowUsageA(const char* message);
// An exception of a narrow tool (or any narrow text) as the wide one the family's callers see.
[[noreturn]] void ThrowWide(const httpclientexceptionA& narrow);

} // namespace Plexa
