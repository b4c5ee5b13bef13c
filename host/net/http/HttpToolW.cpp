/*
 * Wraps the wide WinINet calls that send a request and the POSIX calls that read an uploaded file,
 * throwing httpclientexceptionW on failure. Platform failures carry GetLastError and file failures
 * carry errno. Calls that take text convert it with Unicode2Ansi, hand it to CHttpToolA, and
 * rethrow that class's narrow exception as a wide one through ThrowWide. A request runs
 * OpenInternet, OpenConnection, OpenRequest and AddHeader, then SendRequestEx, InternetWriteFile
 * and EndRequest on the same request handle. A file goes through OpenFile, GetFileSize and
 * GetMimeType, then CloseFile.
 */
#include "HttpToolW.h"

#include "HttpClientException.h"
#include "HttpCodePage.h"
#include "HttpToolA.h"

#include <QByteArray>
#include <QFile>
#include <QMimeDatabase>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Plexa {

namespace {

// Up to this many leading bytes are read to guess a file's MIME type.
constexpr size_t kSniffBytes = 256;
const char kOctetStream[] = "application/octet-stream";

// Used for WinINet failures: the error number is the thread's last error.
[[noreturn]] void ThrowPlatform(int32_t code, const char16_t* insert = nullptr)
{
    ThrowHttpError(code, GetLastError(), insert);
}

// Used for file failures: the error number is errno, as left by the failed POSIX call or set just
// before.
[[noreturn]] void ThrowFile(int32_t code, const char16_t* insert = nullptr)
{
    ThrowHttpError(code, static_cast<uint32_t>(errno), insert);
}

// Keeps a null input null: a missing optional becomes a null pointer, not an empty string.
const char* OrNull(const std::optional<std::string>& text)
{
    return text ? text->c_str() : nullptr;
}

} // namespace

HINTERNET CHttpToolW::OpenInternet(const char16_t* agent, DWORD accessType, const char16_t* proxy,
                                   const char16_t* proxyBypass, DWORD flags)
{
    HINTERNET internet = InternetOpenW(agent, accessType, proxy, proxyBypass, flags);
    if (internet == nullptr)
        ThrowPlatform(402);
    return internet;
}

HINTERNET CHttpToolW::OpenConnection(HINTERNET hInternet, const char16_t* szServerAddr, INTERNET_PORT port)
{
    if (hInternet == nullptr)
        ThrowUsage(u"CHttpToolW::OpenConnection: hInternet can not be NULL.");
    if (szServerAddr == nullptr)
        ThrowUsage(u"CHttpToolW::OpenConnection: szServerAddr can not be NULL.");
    if (*szServerAddr == 0)
        ThrowUsage(u"CHttpToolW::OpenConnection: szServerAddr can not be an empty string.");
    HINTERNET connection =
        InternetConnectW(hInternet, szServerAddr, port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (connection == nullptr)
        ThrowPlatform(403);
    return connection;
}

HINTERNET CHttpToolW::OpenRequest(HINTERNET hConnection, const char16_t* verb, const char16_t* szObjectName,
                                  DWORD flags, const char16_t* referrer, uint32_t codePage)
{
    if (hConnection == nullptr)
        ThrowUsage(u"CHttpToolW::OpenRequest: hConnection can not be NULL.");
    if (szObjectName == nullptr)
        ThrowUsage(u"CHttpToolW::OpenRequest: szObjectName can not be NULL.");
    if (*szObjectName == 0)
        ThrowUsage(u"CHttpToolW::OpenRequest: szObjectName can not be an empty string.");
    // The code page is checked before any conversion, so no text is converted for a call that is
    // bound to fail.
    if (IsRefusedCodePage(codePage))
        ThrowUsage(u"CHttpToolW::OpenRequest: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
    // The conversions run outside the try block, so a failed conversion (code 600) leaves as a
    // wide exception directly; only failures inside CHttpToolA go through ThrowWide.
    const std::optional<std::string> ansiVerb = Unicode2Ansi(verb, codePage);
    const std::optional<std::string> ansiObject = Unicode2Ansi(szObjectName, codePage);
    const std::optional<std::string> ansiReferrer = Unicode2Ansi(referrer, codePage);
    try {
        return CHttpToolA::OpenRequest(hConnection, OrNull(ansiVerb), OrNull(ansiObject), flags, OrNull(ansiReferrer));
    } catch (const httpclientexceptionA& narrow) {
        ThrowWide(narrow);
    }
}

void CHttpToolW::AddHeader(HINTERNET hRequest, const char16_t* szName, const char16_t* value, uint32_t codePage)
{
    if (hRequest == nullptr)
        ThrowUsage(u"CHttpToolW::AddHeader: hRequest can not be NULL.");
    if (szName == nullptr)
        ThrowUsage(u"CHttpToolW::AddHeader: szName can not be NULL.");
    if (IsRefusedCodePage(codePage))
        ThrowUsage(u"CHttpToolW::AddHeader: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
    const std::optional<std::string> ansiName = Unicode2Ansi(szName, codePage);
    // A null value stays null here, and CHttpToolA::AddHeader turns it into an empty value: the
    // line becomes the name, a colon, a space, then CR LF.
    const std::optional<std::string> ansiValue = Unicode2Ansi(value, codePage);
    try {
        CHttpToolA::AddHeader(hRequest, OrNull(ansiName), OrNull(ansiValue));
    } catch (const httpclientexceptionA& narrow) {
        ThrowWide(narrow);
    }
}

void CHttpToolW::SendRequestEx(HINTERNET hRequest, uint32_t totalBodyLength)
{
    if (hRequest == nullptr)
        ThrowUsage(u"CHttpToolW::SendRequestEx: hRequest can not be NULL.");
    // Only the size and the total body length are set. The body is written afterwards with
    // InternetWriteFile, and the request is finished with EndRequest.
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof(buffers);
    buffers.dwBufferTotal = totalBodyLength;
    if (!HttpSendRequestExW(hRequest, &buffers, nullptr, 0, 0))
        ThrowPlatform(407);
}

void CHttpToolW::InternetWriteFile(HINTERNET hRequest, const uint8_t* pbyBuff, uint32_t cbyBuff)
{
    if (hRequest == nullptr)
        ThrowUsage(u"CHttpToolW::InternetWriteFile: hRequest can not be NULL.");
    if (pbyBuff == nullptr)
        ThrowUsage(u"CHttpToolW::InternetWriteFile: pbyBuff can not be NULL.");
    if (cbyBuff == 0)
        ThrowUsage(u"CHttpToolW::InternetWriteFile: cbyBuff can not be zero.");
    // The loop allows for a write that takes fewer bytes than offered and resumes after the bytes
    // already taken. For example, 1024 bytes taken as 600 and then 424 need two calls.
    uint32_t done = 0;
    while (done < cbyBuff) {
        DWORD written = 0;
        if (!::InternetWriteFile(hRequest, pbyBuff + done, cbyBuff - done, &written))
            ThrowPlatform(408);
        done += written;
    }
}

void CHttpToolW::EndRequest(HINTERNET hRequest)
{
    if (hRequest == nullptr)
        ThrowUsage(u"CHttpToolW::EndRequest: hRequest can not be NULL.");
    // A broken or missing answer from the server surfaces here; the client tests expect code 409
    // with the matching last error.
    if (!HttpEndRequestW(hRequest, nullptr, 0, 0))
        ThrowPlatform(409);
}

void CHttpToolW::SetOption(HINTERNET handle, DWORD option, void* buffer, DWORD bufferLength)
{
    if (!InternetSetOptionW(handle, option, buffer, bufferLength))
        ThrowPlatform(410);
}

void CHttpToolW::CloseHandle(HINTERNET& handle)
{
    if (handle != nullptr)
        InternetCloseHandle(handle);
    // Resetting to null makes a second call on the same variable do nothing.
    handle = nullptr;
}

HANDLE CHttpToolW::OpenFile(const char16_t* szFilePath)
{
    if (szFilePath == nullptr)
        ThrowUsage(u"CHttpToolW::OpenFile: szFilePath can not be NULL.");
    const QByteArray path = QFile::encodeName(QString::fromUtf16(szFilePath));
    // A failed open returns INVALID_HANDLE_VALUE instead of throwing. The client test expects a
    // missing file to be sent as an empty part.
    const int descriptor = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return INVALID_HANDLE_VALUE;
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Handle 0 means none to the family's callers.
    if (descriptor == 0) {
        // F_DUPFD_CLOEXEC returns the lowest free descriptor of at least 1, so the copy is never
        // 0; the original descriptor 0 is then closed.
        const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 1);
        close(descriptor);
        return moved < 0 ? INVALID_HANDLE_VALUE : moved;
    }
    return descriptor;
}

void CHttpToolW::CloseFile(HANDLE& hFile)
{
    // Both 0 and INVALID_HANDLE_VALUE mean no file, so neither is closed.
    if (hFile != 0 && hFile != INVALID_HANDLE_VALUE)
        close(static_cast<int>(hFile));
    hFile = INVALID_HANDLE_VALUE;
}

uint64_t CHttpToolW::GetFileSize(HANDLE hFile, const char16_t* szFilePath)
{
    if (hFile == 0)
        ThrowUsage(u"CHttpToolW::GetFileSize: hFile can not be NULL.");
    if (szFilePath == nullptr)
        ThrowUsage(u"CHttpToolW::GetFileSize: szFilePath can not be NULL.");
    struct stat status = {};
    // An unopened file is reported like a bad descriptor: errno is set to EBADF, so the thrown
    // code 605 carries it, with the path inserted into the message.
    if (hFile == INVALID_HANDLE_VALUE || fstat(static_cast<int>(hFile), &status) != 0) {
        if (hFile == INVALID_HANDLE_VALUE)
            errno = EBADF;
        ThrowFile(605, szFilePath);
    }
    // st_size is read in full, so a file of 2^32 bytes keeps its size; the client test expects
    // such a body to be refused with code 112.
    return static_cast<uint64_t>(status.st_size);
}

std::string CHttpToolW::GetMimeType(HANDLE hFile, uint32_t codePage)
{
    if (hFile == 0)
        ThrowUsage(u"CHttpToolW::GetMimeType: hFile can not be NULL.");
    if (IsRefusedCodePage(codePage))
        ThrowUsage(u"CHttpToolW::GetMimeType: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
    if (hFile == INVALID_HANDLE_VALUE)
        return kOctetStream;
    char buffer[kSniffBytes];
    const ssize_t got = read(static_cast<int>(hFile), buffer, sizeof(buffer));
    if (got < 0)
        ThrowFile(602);
    // Rewinding to byte 0 lets a later read of the same descriptor start from the beginning; the
    // rewind runs only after a successful read.
    if (lseek(static_cast<int>(hFile), 0, SEEK_SET) != 0)
        ThrowFile(604);
    // An empty file has nothing to sniff, so it gets the generic type.
    if (got == 0)
        return kOctetStream;
    const QMimeType type = QMimeDatabase().mimeTypeForData(QByteArray(buffer, static_cast<qsizetype>(got)));
    if (!type.isValid())
        return kOctetStream;
    const std::optional<std::string> ansi = WideToAnsi(type.name().toStdU16String(), codePage);
    if (!ansi)
        ThrowFile(600);
    return *ansi;
}

std::optional<std::string> CHttpToolW::Unicode2Ansi(const char16_t* text, uint32_t codePage)
{
    if (IsRefusedCodePage(codePage))
        ThrowUsage(u"CHttpToolW::Unicode2Ansi: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
    // A null input returns nullopt, which keeps it apart from an empty string that converts to an
    // empty value.
    if (text == nullptr)
        return std::nullopt;
    std::optional<std::string> ansi = WideToAnsi(text, codePage);
    if (!ansi)
        ThrowFile(600);
    return ansi;
}

} // namespace Plexa
