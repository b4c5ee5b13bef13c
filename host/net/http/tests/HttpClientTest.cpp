/*
 * Runs CHttpClientT against a loopback server and checks the multipart body, the headers, the
 * portion counts and the refusals the client produces. Each test starts a server, adds parameters,
 * calls BeginUpload, then calls Proceed until a response comes, and reads back the request the
 * server recorded. Refusals are checked through the error code of the exception that Thrown
 * returns.
 */
#include "HttpClientException.h"
#include "HttpClientT.h"

#include "LoopbackHttpServer.h"
#include "ThrownHttpError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace Plexa;

namespace {

// These request flags are passed unchanged to every BeginUpload.
constexpr DWORD kCrashFlags = 0x84400F00;
// How long to wait for the server to have recorded a request.
constexpr auto kWait = std::chrono::seconds(5);
// How long an upload may take from its first portion to its response.
constexpr auto kUploadDeadline = std::chrono::seconds(60);

// Converts UTF-8 text to UTF-16 for the client's wide arguments.
std::u16string Wide(const std::string& text)
{
    return QString::fromStdString(text).toStdU16String();
}

struct Upload
{
    // Counts the Proceed calls that returned no response before the one that did.
    int nullResults = 0;
    std::unique_ptr<CHttpResponseT> response;
};

// Proceeds until the response comes, counting the portions before it; none when the deadline passes first.
Upload RunToEnd(CHttpClientT& client)
{
    Upload upload;
    const auto deadline = std::chrono::steady_clock::now() + kUploadDeadline;
    // The deadline is checked only after a null result, so a blocking Proceed still runs to its
    // end. On timeout the failure is recorded and the response stays null.
    while (!(upload.response = client.Proceed())) {
        ++upload.nullResults;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "no response within " << kUploadDeadline.count() << " s of proceeding";
            break;
        }
    }
    return upload;
}

std::string Message(const httpclientexceptionW& error)
{
    return QString::fromUtf16(error.GetErrorMessage()).toStdString();
}

// Creates the file with owner-only access; a short write fails the test at once.
void WriteFile(const QString& path, const std::string& content)
{
    const int file = open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(file);
}

} // namespace

TEST(HttpClient, ClientWithoutParametersSendsOnlyTheClosingBoundary)
{
    LoopbackHttpServer server;
    CHttpClientT client;
    const std::string boundary = client.Boundary();
    EXPECT_EQ(boundary.size(), 43u);
    EXPECT_EQ(boundary.rfind("----VORNA-", 0), 0u);
    client.BeginUpload(Wide(server.Address("/crashUpload.php")).c_str(), kCrashFlags);
    const Upload upload = RunToEnd(client);
    EXPECT_EQ(upload.nullResults, 1);

    const auto request = server.WaitForRequest(kWait);
    ASSERT_TRUE(request);
    // The closing boundary alone is "\r\n--", the 43 boundary characters and "--\r\n", so 4 + 43 +
    // 4 = 51 bytes.
    EXPECT_EQ(request->Header("Content-Length"), "51");
    EXPECT_EQ(request->body, "\r\n--" + boundary + "--\r\n");
    EXPECT_EQ(request->Header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    // These values are the client's defaults, since SetUserAgent is not called.
    EXPECT_EQ(request->Header("User-Agent"), "Plexa HTTP Client Class");
    EXPECT_EQ(request->Header("Cache-Control"), "no-cache");
    EXPECT_EQ(request->path, "/crashUpload.php");
}

TEST(HttpClient, BodiesAreSentByteForByteWithTheirDeclaredLength)
{
    QTemporaryDir folder;
    const QString zipPath = folder.filePath(QStringLiteral("zaq-full-dump.ziptemp"));
    // The file holds 3004 bytes: a fixed 4-byte start, then 3000 bytes counting 0 to 255 over and
    // over, so any byte lost or altered shows in the comparison.
    std::string zip("PK\x03\x04", 4);
    for (int i = 0; i < 3000; ++i)
        zip.push_back(static_cast<char>(i % 256));
    WriteFile(zipPath, zip);
    // This file is never created, so OpenFile fails for it.
    const std::u16string missing = folder.filePath(QStringLiteral("missing.zip")).toStdU16String();

    struct Param
    {
        std::u16string name;
        std::optional<std::u16string> value;
        uint32_t flags;
    };
    struct Case
    {
        const char* what;
        std::vector<Param> params;
        std::function<std::string(const std::string& b)> body;
        // The number of Proceed calls expected to return no response before the response, for this
        // case's parameters.
        int nullResults;
    };
    const std::string value2500(2500, 'v');
    const Case cases[] = {
        {"empty value",
         {{u"empty", u"", 0}},
         [](const std::string& b) {
             return "--" + b + "\r\nContent-Disposition: form-data; name=\"empty\"\r\n\r\n\r\n--" + b + "--\r\n";
         },
         2},
        {"null value",
         {{u"none", std::nullopt, 0}},
         [](const std::string& b) {
             // A null value must be sent exactly like an empty one.
             return "--" + b + "\r\nContent-Disposition: form-data; name=\"none\"\r\n\r\n\r\n--" + b + "--\r\n";
         },
         2},
        {"missing file",
         {{u"crashFile", missing, 1}},
         [&](const std::string& b) {
             // A file that cannot be opened is still sent as a part, with its filename, the
             // generic type and no content.
             return "--" + b + "\r\nContent-Disposition: form-data; name=\"crashFile\"; filename=\"" +
                    QString::fromStdU16String(missing).toStdString() +
                    "\"\r\nContent-Type: application/octet-stream\r\n\r\n\r\n--" + b + "--\r\n";
         },
         2},
        {"2500-byte value",
         {{u"v", Wide(value2500), 0}},
         [&](const std::string& b) {
             return "--" + b + "\r\nContent-Disposition: form-data; name=\"v\"\r\n\r\n" + value2500 + "\r\n--" + b +
                    "--\r\n";
         },
         5},
        {"crash report",
         {{u"guid", u"0a4d55a8", 0}, {u"crashFile", zipPath.toStdU16String(), 1}},
         [&](const std::string& b) {
             // Parameters go out in name order, not insertion order, so crashFile comes before
             // guid.
             return "--" + b + "\r\nContent-Disposition: form-data; name=\"crashFile\"; filename=\"" +
                    zipPath.toStdString() + "\"\r\nContent-Type: application/zip\r\n\r\n" + zip + "\r\n--" + b +
                    "\r\nContent-Disposition: form-data; name=\"guid\"\r\n\r\n0a4d55a8\r\n--" + b + "--\r\n";
         },
         7},
        {"Polish value in the system's code page",
         {{u"opis", u"zażółć", 0}},
         [](const std::string& b) {
             // The value's bytes come from converting it with the client's code page, not from its
             // UTF-16 form.
             return "--" + b +
                    "\r\nContent-Disposition: form-data; "
                    "name=\"opis\"\r\n\r\nza\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\r\n--" +
                    b + "--\r\n";
         },
         3},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server;
        CHttpClientT client;
        client.SetUserAgent(u"Mozilla/5.0 (compatible; ZAQ Crash Reporter 1.0;)");
        for (const Param& param : c.params)
            client.AddParam(param.name.c_str(), param.value ? param.value->c_str() : nullptr, param.flags);
        client.BeginUpload(Wide(server.Address()).c_str(), kCrashFlags);
        const Upload upload = RunToEnd(client);
        EXPECT_EQ(upload.nullResults, c.nullResults) << c.what;

        const auto request = server.WaitForRequest(kWait);
        ASSERT_TRUE(request) << c.what;
        const std::string expected = c.body(client.Boundary());
        EXPECT_EQ(request->body, expected) << c.what;
        // Content-Length must equal the exact body size, which is declared before any body byte is
        // written.
        EXPECT_EQ(request->Header("Content-Length"), std::to_string(expected.size())) << c.what;
        EXPECT_EQ(request->Header("User-Agent"), "Mozilla/5.0 (compatible; ZAQ Crash Reporter 1.0;)");
    }
}

TEST(HttpClient, ValueOf2500BytesGoesInPortionsOfAtMost1024)
{
    LoopbackHttpServer server;
    CHttpClientT client;
    client.AddParam(u"v", std::u16string(2500, u'v').c_str(), 0);
    client.BeginUpload(Wide(server.Address()).c_str(), kCrashFlags);

    CHttpPostStatT stat;
    client.QueryPostStat(stat);
    EXPECT_EQ(std::u16string(stat.CurrParamName()), u"v");
    EXPECT_EQ(stat.CurrParamTotalByte(), 2500u);
    EXPECT_EQ(stat.CurrParamPostedByte(), 0u);
    // The 2642 bytes are 45 for "--" and the boundary, 46 for the part's header lines, 2500 for
    // the value and 51 for the closing boundary. TotalByte counts only the 2500 value bytes.
    EXPECT_EQ(stat.ActualTotalByte(), 2642u);
    EXPECT_EQ(stat.TotalByte(), 2500u);

    std::vector<uint64_t> posted;
    std::unique_ptr<CHttpResponseT> response;
    const auto deadline = std::chrono::steady_clock::now() + kUploadDeadline;
    while (!(response = client.Proceed())) {
        client.QueryPostStat(stat);
        posted.push_back(stat.PostedByte());
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no response within the upload's deadline";
    }
    // There is one reading after each null result. The value grows by at most 1024 per call, and
    // the first and last readings come from calls that move no value bytes.
    EXPECT_EQ(posted, (std::vector<uint64_t>{0, 1024, 2048, 2500, 2500}));
    client.QueryPostStat(stat);
    // Once the response has come, the statistics report no active upload.
    EXPECT_FALSE(stat.IsActive());
    const auto request = server.WaitForRequest(kWait);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->body.size(), 2642u);
}

TEST(HttpClient, BadAddressesPortsAndOrderOfCallsAreRefused)
{
    LoopbackHttpServer server;
    const std::string port = std::to_string(server.Port());
    struct Case
    {
        std::string url;
        int32_t code;
    };
    // Code 107 is expected for a port that is out of range, holds a non-digit or has leading
    // zeros; code 103 for a missing address or an empty URL.
    const Case cases[] = {
        {"http://127.0.0.1:65536/crashUpload.php", 107},
        {"http://127.0.0.1:80a/crashUpload.php", 107},
        {"http://127.0.0.1:000080/crashUpload.php", 107},
        {"http:///crashUpload.php", 103},
        {"http://", 103},
        {"", 103},
    };
    for (const Case& c : cases) {
        CHttpClientT client;
        client.AddParam(u"guid", u"x", 0);
        EXPECT_EQ(Thrown([&] { client.BeginUpload(Wide(c.url).c_str(), kCrashFlags); }).GetErrorCode(), c.code)
            << c.url;
        // A refused BeginUpload leaves no active upload, so Proceed fails with 104, just as before
        // any BeginUpload.
        EXPECT_EQ(Thrown([&] { client.Proceed(); }).GetErrorCode(), 104) << c.url;
    }

    CHttpClientT client;
    EXPECT_EQ(Thrown([&] { client.Proceed(); }).GetErrorCode(), 104);
    client.AddParam(u"guid", u"x", 0);
    client.BeginUpload(Wide(server.Address()).c_str(), kCrashFlags);
    // Parameters are locked while an upload is active and can be added again once the response has
    // come.
    const httpclientexceptionW duringUpload = Thrown([&] { client.AddParam(u"late", u"y", 0); });
    EXPECT_EQ(Message(duringUpload),
              "CHttpClientT::AddParam: It is not allowed to call this method if the POST context is active.");
    RunToEnd(client);
    client.AddParam(u"late", u"y", 0);
    // Only the one valid upload reached the server.
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST(HttpClient, BodyLongerThan32BitsIsRefusedBeforeAnythingIsSent)
{
    LoopbackHttpServer server;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("huge"));
    const int file = open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0600);
    // The file is exactly 2^32 bytes, one more than a uint32_t can count, so the body length
    // cannot be declared.
    ASSERT_EQ(ftruncate(file, 0x100000000LL), 0);
    close(file);
    CHttpClientT client;
    client.AddParam(u"crashFile", path.toStdU16String().c_str(), 1);
    EXPECT_EQ(Thrown([&] { client.BeginUpload(Wide(server.Address()).c_str(), kCrashFlags); }).GetErrorCode(), 112);
    // The refusal comes before any request is recorded.
    EXPECT_FALSE(server.WaitForRequest(std::chrono::milliseconds(300)));
}

TEST(HttpClient, AnswerIsReadOnlyUpToItsHeadersAndABrokenOneFailsTheEndOfTheRequest)
{
    struct Case
    {
        const char* what;
        std::string answer;
        bool silentAfter;
        uint32_t lastError;
    };
    // lastError 0 marks the case that must succeed; every other case must fail with code 409 and
    // the given last error.
    const Case cases[] = {
        {"endless body", "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\nabc", true, 0},
        {"oversized header block", "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(70000, 'h') + "\r\n\r\n", false,
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"close before the status line", "", false, ERROR_INTERNET_CONNECTION_ABORTED},
        {"broken status line", "HTTP/1.1 OK\r\n\r\n", false, ERROR_HTTP_INVALID_SERVER_RESPONSE},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server;
        server.SetScriptedAnswer(c.answer);
        if (c.silentAfter)
            server.StaySilent();
        CHttpClientT client;
        client.AddParam(u"guid", u"x", 0);
        client.BeginUpload(Wide(server.Address()).c_str(), kCrashFlags);
        const auto start = std::chrono::steady_clock::now();
        try {
            const Upload upload = RunToEnd(client);
            EXPECT_EQ(c.lastError, 0u) << c.what;
        } catch (const httpclientexceptionW& error) {
            EXPECT_EQ(error.GetErrorCode(), 409) << c.what;
            EXPECT_EQ(error.GetLastWin32Error(), c.lastError) << c.what;
        }
        // Each case must end within 2 seconds, so no case may wait for the rest of a body or on
        // the silent connection.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
        // Success and failure both end the upload, so a further Proceed fails with 104.
        EXPECT_EQ(Thrown([&] { client.Proceed(); }).GetErrorCode(), 104) << c.what;
    }
}
