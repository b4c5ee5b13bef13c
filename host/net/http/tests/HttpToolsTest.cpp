/*
 * Tests the HTTP helper layer through its public calls: the error-code tables and formatted
 * messages, the wide and narrow exception classes, the argument checks each tool makes before it
 * reaches the platform, code-page encoding, MIME sniffing and 64-bit file sizes. Most tests build
 * a table of failing calls and their expected messages. Each call runs through Thrown, which
 * returns the first wide HTTP exception as a value and records a failure when nothing is thrown.
 * The anonymous helpers convert UTF-16 results for comparison and create files in a temporary
 * folder for the file tools.
 */
#include "HttpClientException.h"
#include "HttpEncoderW.h"
#include "HttpToolA.h"
#include "HttpToolW.h"
#include "HttpUrlAnalyzerT.h"
#include "ThrownHttpError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

using namespace Plexa;

namespace {

// Converts a UTF-16 message to a UTF-8 std::string so EXPECT_EQ can compare it with the narrow
// literals in the tables.
std::string Narrow(const char16_t* text)
{
    return QString::fromUtf16(text).toStdString();
}

// Runs `call` and gives the exception it throws.
HINTERNET kSomeHandle = reinterpret_cast<HINTERNET>(0x10);

// Joins `name` to the temporary folder and returns it as UTF-16, the form the wide file tools
// take.
std::u16string PathIn(const QTemporaryDir& folder, const char* name)
{
    return folder.filePath(QString::fromLatin1(name)).toStdU16String();
}

// Creates the file with mode 0600 and does not truncate it, so it is meant for names not yet
// present. A failing ASSERT here leaves only this helper, and the calling test carries on.
void WriteFile(const std::u16string& path, const std::string& content)
{
    const int file = open(QString::fromStdU16String(path).toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(file);
}

} // namespace

// Codes map by range, not one by one. Both 0 and 42 read "Not specified", every code from 1000 up
// (1500 shows it) is the user-defined message, and 200 and 302 have empty text. The wide and
// narrow tables must agree on each code.
TEST(HttpErrors, CodesAreLookedUpByRange)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Not specified"},
        {42, "Not specified"},
        {100, "Unexpected error occurred."},
        {104, "The post context is not started yet."},
        {107, "The port number is not valid."},
        {112, "An arithmetic overflow error has been occurred."},
        {114, "The file (%s) aleady exists."},
        {200, ""},
        {302, ""},
        {400, "::HttpQueryInfo failed."},
        {409, "::HttpEndRequest failed."},
        {410, "::InternetSetOption failed."},
        {508, "::InternetWriteFile failed."},
        {600, "::WideCharToMultiByte failed."},
        {603, "OpenFile (::CreateFile) failed (\"%s\")."},
        {906, "::WriteFile failed (\"%s\")."},
        {1000, "user-defined error message"},
        {1500, "user-defined error message"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(Narrow(HttpErrorMessageW(code)), text) << code;
        EXPECT_STREQ(HttpErrorMessageA(code), text) << code;
    }
}

// Code 605 with a 600-character path would run past the limit, so the result is exactly 511
// characters and still starts with the message. A code whose text has no "%s", such as 409,
// ignores the insert.
TEST(HttpErrors, InsertTakesThePlaceOfThePercentSAndIsCutAt511Characters)
{
    EXPECT_EQ(Narrow(FormatHttpErrorW(603, u"/tmp/a.zip").c_str()), "OpenFile (::CreateFile) failed (\"/tmp/a.zip\").");
    EXPECT_EQ(Narrow(FormatHttpErrorW(409, u"ignored").c_str()), "::HttpEndRequest failed.");
    const std::u16string longPath(600, u'x');
    const std::u16string cut = FormatHttpErrorW(605, longPath.c_str());
    EXPECT_EQ(cut.size(), 511u);
    EXPECT_EQ(cut.substr(0, 18), u"::GetFileSize fail");

    // ThrowHttpError puts the code and the last platform error (here 603 and 2) into the exception
    // and formats the message with the insert, as FormatHttpErrorW does.
    const httpclientexceptionW error = Thrown([] { ThrowHttpError(603, 2, u"/x"); });
    EXPECT_EQ(error.GetErrorCode(), 603);
    EXPECT_EQ(error.GetLastWin32Error(), 2u);
    EXPECT_EQ(Narrow(error.GetErrorMessage()), "OpenFile (::CreateFile) failed (\"/x\").");
}

// what() depends on width: the wide classes answer their class name, the narrow ones answer their
// message. A null message is stored as the text "NULL". A copy owns its own message, so changing
// the copy leaves the source unchanged.
TEST(HttpErrors, ExceptionsAnswerWhatAndTheirMessage)
{
    const errmsg_exceptionW plainWide(u"wide");
    const httpclientexceptionW wide(u"wide text", 7, 8);
    const errmsg_exceptionA plainNarrow("narrow");
    const httpclientexceptionA narrow("narrow text", 7, 8);
    EXPECT_STREQ(plainWide.what(), "errmsg_exceptionW");
    EXPECT_STREQ(wide.what(), "httpclientexceptionW");
    EXPECT_STREQ(plainNarrow.what(), "narrow");
    EXPECT_STREQ(narrow.what(), "narrow text");

    const httpclientexceptionW wideNull(nullptr, 1, 0);
    const httpclientexceptionA narrowNull(nullptr, 1, 0);
    EXPECT_EQ(Narrow(wideNull.GetErrorMessage()), "NULL");
    EXPECT_STREQ(narrowNull.GetErrorMessage(), "NULL");
    EXPECT_STREQ(narrowNull.what(), "NULL");

    httpclientexceptionW copy(wide);
    copy.SetErrorMessage(u"changed");
    EXPECT_EQ(Narrow(wide.GetErrorMessage()), "wide text");
    EXPECT_EQ(Narrow(copy.GetErrorMessage()), "changed");
    EXPECT_EQ(copy.GetErrorCode(), 7);
    EXPECT_EQ(copy.GetLastWin32Error(), 8u);
    copy.SetErrorMessage(nullptr);
    EXPECT_EQ(Narrow(copy.GetErrorMessage()), "NULL");
}

// A narrow tool error passed through ThrowWide keeps its text and its code 0, so callers need to
// catch only the wide class.
TEST(HttpErrors, NarrowToolErrorsReachCallersWide)
{
    const httpclientexceptionW error = Thrown([] {
        try {
            CHttpToolA::AddHeader(nullptr, "Name", "value");
        } catch (const httpclientexceptionA& narrow) {
            ThrowWide(narrow);
        }
    });
    EXPECT_EQ(Narrow(error.GetErrorMessage()), "CHttpToolA::AddHeader: hRequest can not be NULL.");
    EXPECT_EQ(error.GetErrorCode(), 0);
}

// Every usage fault carries code 0, which tells it apart from a platform failure. kSomeHandle is
// non-null but never opened, so it passes the null check and lets the next argument's check fire.
// A real file handle is opened for the GetFileSize case that needs one.
TEST(HttpTools, EveryArgumentFaultHasItsOwnUsageMessage)
{
    QTemporaryDir folder;
    const std::u16string file = PathIn(folder, "small.txt");
    WriteFile(file, "text");
    HANDLE handle = CHttpToolW::OpenFile(file.c_str());
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    char buffer[8];
    const uint8_t byte = 0;
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { CHttpToolW::OpenConnection(nullptr, u"host", 80); },
         "CHttpToolW::OpenConnection: hInternet can not be NULL."},
        {[] { CHttpToolW::OpenConnection(kSomeHandle, nullptr, 80); },
         "CHttpToolW::OpenConnection: szServerAddr can not be NULL."},
        {[] { CHttpToolW::OpenConnection(kSomeHandle, u"", 80); },
         "CHttpToolW::OpenConnection: szServerAddr can not be an empty string."},
        {[] { CHttpToolW::OpenRequest(nullptr, u"POST", u"/", 0, nullptr, 0); },
         "CHttpToolW::OpenRequest: hConnection can not be NULL."},
        {[] { CHttpToolW::OpenRequest(kSomeHandle, u"POST", nullptr, 0, nullptr, 0); },
         "CHttpToolW::OpenRequest: szObjectName can not be NULL."},
        {[] { CHttpToolW::OpenRequest(kSomeHandle, u"POST", u"", 0, nullptr, 0); },
         "CHttpToolW::OpenRequest: szObjectName can not be an empty string."},
        {[] { CHttpToolW::AddHeader(nullptr, u"Name", u"value", 0); },
         "CHttpToolW::AddHeader: hRequest can not be NULL."},
        {[] { CHttpToolW::AddHeader(kSomeHandle, nullptr, u"value", 0); },
         "CHttpToolW::AddHeader: szName can not be NULL."},
        {[] { CHttpToolW::SendRequestEx(nullptr, 10); }, "CHttpToolW::SendRequestEx: hRequest can not be NULL."},
        {[&] { CHttpToolW::InternetWriteFile(nullptr, &byte, 1); },
         "CHttpToolW::InternetWriteFile: hRequest can not be NULL."},
        {[] { CHttpToolW::InternetWriteFile(kSomeHandle, nullptr, 1); },
         "CHttpToolW::InternetWriteFile: pbyBuff can not be NULL."},
        {[&] { CHttpToolW::InternetWriteFile(kSomeHandle, &byte, 0); },
         "CHttpToolW::InternetWriteFile: cbyBuff can not be zero."},
        {[] { CHttpToolW::EndRequest(nullptr); }, "CHttpToolW::EndRequest: hRequest can not be NULL."},
        {[] { CHttpToolW::OpenFile(nullptr); }, "CHttpToolW::OpenFile: szFilePath can not be NULL."},
        {[&] { CHttpToolW::GetFileSize(0, file.c_str()); }, "CHttpToolW::GetFileSize: hFile can not be NULL."},
        {[&] { CHttpToolW::GetFileSize(handle, nullptr); }, "CHttpToolW::GetFileSize: szFilePath can not be NULL."},
        {[] { CHttpToolW::GetMimeType(0, 0); }, "CHttpToolW::GetMimeType: hFile can not be NULL."},
        {[&] { CHttpEncoderW::AnsiEncode(nullptr, u"text", 0); }, "CHttpEncoderW::AnsiEncode: szBuff can not be NULL."},
        {[&] { CHttpEncoderW::AnsiEncode(buffer, u"text", 65001); },
         "CHttpEncoderW::AnsiEncode: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter."},
    };
    for (const auto& [call, message] : cases) {
        // When a call throws nothing, Thrown returns an exception with code -1, so the code check
        // fails as well.
        const httpclientexceptionW error = Thrown(call);
        EXPECT_EQ(Narrow(error.GetErrorMessage()), message);
        EXPECT_EQ(error.GetErrorCode(), 0) << message;
    }
    CHttpToolW::CloseFile(handle);
}

// The narrow tools throw httpclientexceptionA, which Thrown does not catch. This loop catches it
// itself and flags any call that returns normally.
TEST(HttpTools, NarrowToolsHaveTheirOwnUsageMessages)
{
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { CHttpToolA::OpenRequest(nullptr, "POST", "/", 0, nullptr); },
         "CHttpToolA::OpenRequest: hConnection can not be NULL."},
        {[] { CHttpToolA::OpenRequest(kSomeHandle, "POST", nullptr, 0, nullptr); },
         "CHttpToolA::OpenRequest: szObjectName can not be NULL."},
        {[] { CHttpToolA::OpenRequest(kSomeHandle, "POST", "", 0, nullptr); },
         "CHttpToolA::OpenRequest: szObjectName can not be an empty string."},
        {[] { CHttpToolA::AddHeader(nullptr, "Name", nullptr); }, "CHttpToolA::AddHeader: hRequest can not be NULL."},
        {[] { CHttpToolA::AddHeader(kSomeHandle, nullptr, "value"); },
         "CHttpToolA::AddHeader: szName can not be NULL."},
    };
    for (const auto& [call, message] : cases) {
        try {
            call();
            ADD_FAILURE() << message;
        } catch (const httpclientexceptionA& error) {
            EXPECT_STREQ(error.GetErrorMessage(), message);
            EXPECT_EQ(error.GetErrorCode(), 0);
        }
    }
}

// Once the arguments pass, a call on the unopened kSomeHandle reaches the platform and fails
// there. The exception then carries that call's table code (403, 404, 605) and the last platform
// error, ERROR_INVALID_HANDLE.
TEST(HttpTools, PlatformFailuresCarryTheirCodeAndTheLastError)
{
    const httpclientexceptionW connection = Thrown([] { CHttpToolW::OpenConnection(kSomeHandle, u"127.0.0.1", 80); });
    EXPECT_EQ(connection.GetErrorCode(), 403);
    EXPECT_EQ(connection.GetLastWin32Error(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Narrow(connection.GetErrorMessage()), "::InternetConnect failed.");
    const httpclientexceptionW request =
        Thrown([] { CHttpToolW::OpenRequest(kSomeHandle, u"POST", u"/", 0, nullptr, 0); });
    EXPECT_EQ(request.GetErrorCode(), 404);
    EXPECT_EQ(request.GetLastWin32Error(), ERROR_INVALID_HANDLE);
    const httpclientexceptionW size = Thrown([] { CHttpToolW::GetFileSize(INVALID_HANDLE_VALUE, u"/nowhere"); });
    EXPECT_EQ(size.GetErrorCode(), 605);
    EXPECT_EQ(Narrow(size.GetErrorMessage()), "::GetFileSize failed (\"/nowhere\").");
}

// The code-page check runs before every other check. Each call here also passes a null or empty
// argument, yet the message is always the code-page one. Both 65001 and 65000 are refused, and the
// message starts with the name of the method that refused.
TEST(HttpTools, Utf8AndUtf7AreRefusedBeforeAnythingElse)
{
    char buffer[8];
    const std::pair<std::function<void(uint32_t)>, const char*> cases[] = {
        {[](uint32_t page) { CHttpEncoderW::AnsiEncodeLen(u"", page); }, "CHttpEncoderW::AnsiEncodeLen"},
        {[&](uint32_t page) { CHttpEncoderW::AnsiEncode(buffer, nullptr, page); }, "CHttpEncoderW::AnsiEncode"},
        {[](uint32_t page) { CHttpToolW::Unicode2Ansi(nullptr, page); }, "CHttpToolW::Unicode2Ansi"},
        {[](uint32_t page) { CHttpToolW::GetMimeType(INVALID_HANDLE_VALUE, page); }, "CHttpToolW::GetMimeType"},
        {[](uint32_t page) { CHttpToolW::OpenRequest(kSomeHandle, u"POST", u"/", 0, nullptr, page); },
         "CHttpToolW::OpenRequest"},
        {[](uint32_t page) { CHttpToolW::AddHeader(kSomeHandle, u"Name", nullptr, page); }, "CHttpToolW::AddHeader"},
        {[](uint32_t page) { CHttpUrlAnalyzerT().Analyze(u"http://host/", page); }, "CHttpUrlAnalyzerT::Analyze"},
    };
    for (const auto& c : cases)
        for (const uint32_t page : {65001u, 65000u}) {
            const httpclientexceptionW error = Thrown([&] { c.first(page); });
            EXPECT_EQ(Narrow(error.GetErrorMessage()),
                      std::string(c.second) + ": CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
        }
}

// Page 1250 gives one byte per accented letter, while page 0 gives the UTF-8 bytes. A character
// the page lacks becomes '?'. A character outside the Basic Multilingual Plane is stored as a
// surrogate pair, and it still becomes a single '?'. Empty and null text both give an empty
// string.
TEST(HttpEncoder, TextBecomesTheBytesOfItsCodePage)
{
    struct Case
    {
        const char16_t* text;
        uint32_t codePage;
        std::string bytes;
    };
    const Case cases[] = {
        {u"zażółć", 1250, "za\xbf\xf3\xb3\xe6"},
        {u"zażółć", 0, "za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87"},
        {u"a\u65e5b", 1250, "a?b"},
        {u"x\U0001F600y", 1250, "x?y"},
        {u"", 1250, ""},
        {nullptr, 1250, ""},
    };
    for (const Case& c : cases) {
        // AnsiEncodeLen must count exactly the bytes AnsiEncode writes, without the terminator.
        // Every row fits well within the 32-byte buffer.
        EXPECT_EQ(CHttpEncoderW::AnsiEncodeLen(c.text, c.codePage), c.bytes.size()) << c.bytes;
        char buffer[32];
        EXPECT_EQ(std::string(CHttpEncoderW::AnsiEncode(buffer, c.text, c.codePage)), c.bytes);
    }
    EXPECT_EQ(CHttpEncoderW::AnsiEncodeLen(u"zażółć", 1250), 6u);
    // An unknown code page makes the platform conversion fail, which is reported with code 600,
    // the ::WideCharToMultiByte entry.
    EXPECT_EQ(Thrown([] { CHttpEncoderW::AnsiEncodeLen(u"text", 99999); }).GetErrorCode(), 600);
}

// The type comes from the leading bytes, not the file name: "short.bin" holds a PDF header and
// "data" holds the zip signature. Sniffing must leave the offset at 0, checked with lseek because
// the handle is a file descriptor here, so a later read starts at the first byte. An empty file or
// an invalid handle gives application/octet-stream.
TEST(HttpTools, MimeTypeIsSniffedFromTheFirstBytesAndTheFileIsLeftAtItsStart)
{
    QTemporaryDir folder;
    const std::u16string pdf = PathIn(folder, "short.bin");
    WriteFile(pdf, "%PDF-1.4\n%");
    HANDLE handle = CHttpToolW::OpenFile(pdf.c_str());
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CHttpToolW::GetMimeType(handle, 0), "application/pdf");
    EXPECT_EQ(lseek(static_cast<int>(handle), 0, SEEK_CUR), 0);
    CHttpToolW::CloseFile(handle);

    const std::u16string zip = PathIn(folder, "data");
    WriteFile(zip, std::string("PK\x03\x04", 4) + std::string(400, '\0'));
    handle = CHttpToolW::OpenFile(zip.c_str());
    EXPECT_EQ(CHttpToolW::GetMimeType(handle, 0), "application/zip");
    CHttpToolW::CloseFile(handle);

    const std::u16string empty = PathIn(folder, "empty");
    WriteFile(empty, "");
    handle = CHttpToolW::OpenFile(empty.c_str());
    EXPECT_EQ(CHttpToolW::GetMimeType(handle, 0), "application/octet-stream");
    CHttpToolW::CloseFile(handle);

    const std::u16string missing = PathIn(folder, "missing");
    // OpenFile on a missing file answers INVALID_HANDLE_VALUE instead of throwing.
    EXPECT_EQ(CHttpToolW::OpenFile(missing.c_str()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CHttpToolW::GetMimeType(INVALID_HANDLE_VALUE, 0), "application/octet-stream");
}

// ftruncate makes a sparse file of 0x100000005 bytes (4 GiB plus 5), so a size kept in 32 bits
// would read as 5.
TEST(HttpTools, FileSizeKeepsAll64Bits)
{
    QTemporaryDir folder;
    const std::u16string path = PathIn(folder, "large");
    const int file = open(QString::fromStdU16String(path).toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(ftruncate(file, 0x100000005LL), 0);
    close(file);
    HANDLE handle = CHttpToolW::OpenFile(path.c_str());
    EXPECT_EQ(CHttpToolW::GetFileSize(handle, path.c_str()), 0x100000005ULL);
    CHttpToolW::CloseFile(handle);
}
