#pragma once

#include "inet/WinInet.h"

#include <cstdint>
#include <optional>
#include <string>

// The wide WinINet, file and MIME-sniffing calls of the HTTP client family. Each checks its arguments and code page
// first (a usage message, code 0) and turns a platform failure into the table's code with the last error of that
// call. Files are descriptors; INVALID_HANDLE_VALUE stands for a file that could not be opened.
namespace Plexa {

using HANDLE = intptr_t;
constexpr HANDLE INVALID_HANDLE_VALUE = -1;

class CHttpToolW
{
public:
    static HINTERNET OpenInternet(const char16_t* agent, DWORD accessType, const char16_t* proxy,
                                  const char16_t* proxyBypass, DWORD flags);
    static HINTERNET OpenConnection(HINTERNET hInternet, const char16_t* szServerAddr, INTERNET_PORT port);
    static HINTERNET OpenRequest(HINTERNET hConnection, const char16_t* verb, const char16_t* szObjectName, DWORD flags,
                                 const char16_t* referrer, uint32_t codePage);
    static void AddHeader(HINTERNET hRequest, const char16_t* szName, const char16_t* value, uint32_t codePage);
    static void SendRequestEx(HINTERNET hRequest, uint32_t totalBodyLength);
    static void InternetWriteFile(HINTERNET hRequest, const uint8_t* pbyBuff, uint32_t cbyBuff);
    static void EndRequest(HINTERNET hRequest);
    static void SetOption(HINTERNET handle, DWORD option, void* buffer, DWORD bufferLength);
    // Closes a handle that is not null and sets it to null.
    static void CloseHandle(HINTERNET& handle);

    static HANDLE OpenFile(const char16_t* szFilePath);
    static void CloseFile(HANDLE& hFile);
    // The whole 64-bit size.
    static uint64_t GetFileSize(HANDLE hFile, const char16_t* szFilePath);
    static std::string GetMimeType(HANDLE hFile, uint32_t codePage);
    // Null for a null input.
    static std::optional<std::string> Unicode2Ansi(const char16_t* text, uint32_t codePage);
};

} // namespace Plexa
