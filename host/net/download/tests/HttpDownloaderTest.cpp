/*
 * Runs the download engine on its own against loopback HTTP and HTTPS servers, a test proxy and a
 * test certificate authority. It checks what reaches the local files, which requests the server
 * saw, and what the engine reports through its virtual operations. RecordingDownloader keeps those
 * reports in vectors and lets a test script the authentication and certificate prompts, falling
 * back to the base behaviour otherwise. Most tests call DownloadAll on the test thread; those that
 * abort from outside, or need a proxy event loop, run it on another thread. The static helpers for
 * URLs, file names, accept lists and Content-Range are checked directly.
 */
#include "HttpDownloader.h"

#include "FileContents.h"
#include "LoopbackHttpServer.h"
#include "OtherThread.h"
#include "TestAuthority.h"
#include "TestProxyServer.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Reads a whole file into a byte string by its path; the failure cases below expect an empty
// string for a file that was not kept.
std::string Contents(const std::string& path)
{
    return ReadFile(QString::fromStdString(path)).toStdString();
}

// Byte i is `first` plus i % 23, so Pattern(25) is "a" to "w" followed by "ab". Since 1000 % 23 is
// 11, a piece taken at offset 0 differs from one taken at offset 1000, which lets the resume tests
// tell the two apart.
std::string Pattern(size_t size, char first = 'a')
{
    std::string text(size, 0);
    for (size_t at = 0; at < size; ++at)
        text[at] = static_cast<char>(first + at % 23);
    return text;
}

// One OnProgress call: the bytes so far, whether the length is known, and the full length.
struct ProgressReport
{
    uint64_t bytes;
    int known;
    uint64_t total;
};

// Keeps what the engine tells; a prompt may be scripted.
class RecordingDownloader : public CHttpDownloader
{
public:
    // Error texts are built with the base class's message helpers, so they can be compared with
    // the literal messages below.
    std::vector<QString> errors;
    std::vector<uint64_t> contentLengths;
    std::vector<ProgressReport> progress;
    std::vector<DWORD> statuses;
    // When set, `prompt` answers OnAuthenticationFailed in place of the base class; `prompts`
    // counts every call to it either way.
    std::function<int(DWORD& error, DWORD status)> prompt;
    std::function<int()> certificatePrompt;
    int prompts = 0;

    void ReportSystemError(UINT messageId, DWORD error) override
    {
        errors.push_back(SystemErrorMessage(messageId, error));
    }
    void ReportError(UINT messageId, DWORD number) override { errors.push_back(NumberMessage(messageId, number)); }
    void OnContentLength(uint64_t length) override { contentLengths.push_back(length); }
    void OnProgress(uint64_t bytes, int known, uint64_t total) override { progress.push_back({bytes, known, total}); }
    void OnStatusCallback(HINTERNET, DWORD_PTR, DWORD status, void*, DWORD) override { statuses.push_back(status); }
    int OnAuthenticationFailed(DWORD& error, DWORD status) override
    {
        ++prompts;
        return prompt ? prompt(error, status) : CHttpDownloader::OnAuthenticationFailed(error, status);
    }
    // When set, `certificatePrompt` likewise replaces the certificate step; otherwise the base
    // step runs with whatever m_pClientCert holds.
    int SelectClientCertificate() override
    {
        return certificatePrompt ? certificatePrompt() : CHttpDownloader::SelectClientCertificate();
    }
};

class ScopedAuthorityFile
{
public:
    // Points SSL_CERT_FILE at the test authority's file for the object's lifetime, so the HTTPS
    // tests trust the certificates it issues.
    explicit ScopedAuthorityFile(const std::string& file) { setenv("SSL_CERT_FILE", file.c_str(), 1); }
    ~ScopedAuthorityFile() { unsetenv("SSL_CERT_FILE"); }
};

class HttpDownloaderTest : public ::testing::Test
{
protected:
    QString Local(const QString& name) const { return m_folder.filePath(name); }

    void OneItem(RecordingDownloader& engine, const std::string& url, const QString& file)
    {
        engine.m_arrURLs = {QString::fromStdString(url)};
        engine.m_arrFiles = {file};
    }

    QTemporaryDir m_folder;
};

// The text reported for a 404 answer.
const QString kNotFound = QStringLiteral("Failed to receive a valid HTTP response from the server, Response Code:404");

TEST_F(HttpDownloaderTest, WholeFileIsFetchedWithoutExtraHeaders)
{
    LoopbackHttpServer server;
    const std::string content = Pattern(3000);
    server.ServeFile("/f", content);
    RecordingDownloader engine;
    OneItem(engine, server.Address("/f"), Local("f"));

    EXPECT_EQ(engine.DownloadAll(), 1);
    EXPECT_TRUE(engine.errors.empty());
    EXPECT_EQ(Contents(Local("f").toStdString()), content);
    const auto request = server.WaitForRequest(1s);
    ASSERT_TRUE(request);
    // With no resume offset, no Range header is sent at all.
    EXPECT_EQ(request->Header("Range"), "");
    // The content length is reported once, taken from the 3000-byte answer.
    EXPECT_EQ(engine.contentLengths, std::vector<uint64_t>{3000});
    ASSERT_FALSE(engine.progress.empty());
    EXPECT_EQ(engine.progress.back().bytes, 3000u);
    EXPECT_EQ(engine.progress.back().total, 3000u);
}

// The local file holds 3000 old bytes; the item resumes at 1000.
TEST_F(HttpDownloaderTest, ResumedFileKeepsItsStartOnlyWhenTheAnswerContinuesIt)
{
    const std::string old(3000, 'L');
    const std::string fresh = Pattern(3000);
    // Each case gives the server's full raw answer, the file content expected afterward, and the
    // one error expected, empty for success.
    struct Case
    {
        const char* name;
        std::string answer;
        std::string expected;
        QString error;
    };
    // A partial answer at 1000 keeps the first 1000 old bytes and appends 500 fresh ones, 1500 in
    // all, and a 200 answer replaces the whole file. A 206 at another offset, or one without
    // Content-Range, is refused with code 206, and the file is left cut to its first 1000 old
    // bytes.
    const std::vector<Case> cases = {
        {"partial answer at the offset",
         "HTTP/1.1 206 Partial Content\r\nContent-Length: 500\r\nContent-Range: bytes 1000-1499/3000\r\n\r\n" +
             fresh.substr(1000, 500),
         old.substr(0, 1000) + fresh.substr(1000, 500),
         {}},
        {"whole file in a 200 answer", "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + fresh, fresh, {}},
        {"partial answer at another offset",
         "HTTP/1.1 206 Partial Content\r\nContent-Length: 500\r\nContent-Range: bytes 0-499/3000\r\n\r\n" +
             fresh.substr(0, 500),
         old.substr(0, 1000),
         QStringLiteral("Failed to receive a valid HTTP response from the server, Response Code:206")},
        {"partial answer without its range",
         "HTTP/1.1 206 Partial Content\r\nContent-Length: 500\r\n\r\n" + fresh.substr(1000, 500), old.substr(0, 1000),
         QStringLiteral("Failed to receive a valid HTTP response from the server, Response Code:206")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LoopbackHttpServer server;
        server.SetScriptedAnswer(test.answer);
        WriteFile(Local("r"), QByteArray::fromStdString(old));
        RecordingDownloader engine;
        OneItem(engine, server.Address("/r"), Local("r"));
        // The file holds 3000 bytes but the resume point is 1000, so each case also shows what
        // becomes of the 2000 bytes past it.
        engine.m_nResumeOffset = 1000;

        EXPECT_EQ(engine.DownloadAll(), test.error.isEmpty() ? 1 : 0);
        EXPECT_EQ(Contents(Local("r").toStdString()), test.expected);
        const auto request = server.WaitForRequest(1s);
        ASSERT_TRUE(request);
        // The request asks for everything from byte 1000 on.
        EXPECT_EQ(request->Header("Range"), "bytes=1000-");
        if (test.error.isEmpty()) {
            EXPECT_TRUE(engine.errors.empty());
            ASSERT_FALSE(engine.progress.empty());
            // Progress counts what the file holds: a whole file starts again at 0.
            EXPECT_EQ(engine.progress.back().bytes + engine.m_nResumeOffset, test.expected.size());
            // The full length is 3000 for the whole file and 1000 + 500 = 1500 for the partial
            // answer, so the reported total includes the part already held.
            EXPECT_EQ(engine.progress.back().total, test.expected.size() == 3000 ? 3000u : 1500u);
        } else {
            EXPECT_EQ(engine.errors, std::vector<QString>{test.error});
        }
    }
}

TEST_F(HttpDownloaderTest, ResumeAgainstARealRangeServerCompletesTheFile)
{
    LoopbackHttpServer server;
    const std::string content = Pattern(3000);
    server.ServeFile("/f", content);
    // The first 1000 bytes are correct and a foreign tail follows; the result matches the content
    // exactly, so the tail past the offset does not survive.
    WriteFile(Local("f"), QByteArray::fromStdString(content.substr(0, 1000) + "tail to be cut"));
    RecordingDownloader engine;
    OneItem(engine, server.Address("/f"), Local("f"));
    engine.m_nResumeOffset = 1000;

    EXPECT_EQ(engine.DownloadAll(), 1);
    EXPECT_EQ(Contents(Local("f").toStdString()), content);
    EXPECT_EQ(engine.progress.back().total, 3000u);
}

TEST_F(HttpDownloaderTest, AddressWithoutSchemeIsFetchedAndStoredAsHttp)
{
    LoopbackHttpServer server;
    server.ServeFile("/f", "plain");
    RecordingDownloader engine;
    const QString bare = QStringLiteral("127.0.0.1:%1/f").arg(server.Port());
    engine.m_arrURLs = {bare};
    engine.m_arrFiles = {Local("f")};

    EXPECT_EQ(engine.DownloadAll(), 1);
    EXPECT_EQ(engine.m_arrURLs.front(), QStringLiteral("http://") + bare);
    EXPECT_EQ(Contents(Local("f").toStdString()), "plain");
}

TEST_F(HttpDownloaderTest, NotFoundReportsTheCodeAndRemovesTheNewFileButKeepsAnOldOne)
{
    LoopbackHttpServer server(404);
    RecordingDownloader engine;
    OneItem(engine, server.Address("/missing"), Local("new"));
    EXPECT_EQ(engine.DownloadAll(), 0);
    // A failure sets m_nCurrent back to 0.
    EXPECT_EQ(engine.m_nCurrent, 0u);
    EXPECT_EQ(engine.errors, std::vector<QString>{kNotFound});
    // The file created for this item is removed, while a file that existed before stays, as the
    // second engine shows.
    EXPECT_FALSE(QFile::exists(Local("new")));

    WriteFile(Local("old"), "kept");
    RecordingDownloader second;
    OneItem(second, server.Address("/missing"), Local("old"));
    EXPECT_EQ(second.DownloadAll(), 0);
    EXPECT_TRUE(QFile::exists(Local("old")));
}

TEST_F(HttpDownloaderTest, ChunkedAnswerLeavesTheLengthUnknown)
{
    LoopbackHttpServer server;
    const std::string content = Pattern(2500);
    server.ServeChunked("/c", content);
    RecordingDownloader engine;
    OneItem(engine, server.Address("/c"), Local("c"));

    EXPECT_EQ(engine.DownloadAll(), 1);
    EXPECT_EQ(Contents(Local("c").toStdString()), content);
    // A chunked answer carries no length, so OnContentLength is never called and every progress
    // report marks the length unknown.
    EXPECT_TRUE(engine.contentLengths.empty());
    ASSERT_FALSE(engine.progress.empty());
    for (const ProgressReport& report : engine.progress)
        EXPECT_EQ(report.known, 0);
}

TEST_F(HttpDownloaderTest, AcceptTypesAreSplitAtCommasAndSemicolons)
{
    // Empty pieces between separators are dropped, but spaces are not trimmed, so " application/x"
    // keeps its leading space. An empty text, or one made only of separators, gives no types.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("*/*"), {QStringLiteral("*/*")}},
        {QStringLiteral("text/plain;;image/png, application/x"),
         {QStringLiteral("text/plain"), QStringLiteral("image/png"), QStringLiteral(" application/x")}},
        {QString(), {}},
        {QStringLiteral(",;,;"), {}},
    };
    for (const auto& [types, pieces] : cases)
        EXPECT_EQ(CHttpDownloader::SplitAcceptTypes(types), pieces) << types.toStdString();

    LoopbackHttpServer server;
    server.ServeFile("/a", "x");
    RecordingDownloader engine;
    // An empty file name means the answer is read but stored nowhere.
    OneItem(engine, server.Address("/a"), QString());
    engine.m_strAcceptTypes = QStringLiteral("text/plain;image/png");
    EXPECT_EQ(engine.DownloadAll(), 1);
    const auto request = server.WaitForRequest(1s);
    ASSERT_TRUE(request);
    // The two types reach the server as one Accept header joined with ", ".
    EXPECT_EQ(request->Header("Accept"), "text/plain, image/png");
}

TEST_F(HttpDownloaderTest, UrlPartsAndFileNames)
{
    CHttpDownloader::ParsedUrl parsed;
    ASSERT_TRUE(CHttpDownloader::ParseUrl(QStringLiteral("https://example.test/a/b.cab?x=1&y=2"), parsed));
    EXPECT_EQ(parsed.server, QStringLiteral("example.test"));
    EXPECT_EQ(parsed.object, QStringLiteral("/a/b.cab?x=1&y=2"));
    // An https URL without a port gets 443 and an http one gets 80; a URL with no path gets "/".
    EXPECT_EQ(parsed.port, 443);
    ASSERT_TRUE(CHttpDownloader::ParseUrl(QStringLiteral("http://127.0.0.1"), parsed));
    EXPECT_EQ(parsed.object, QStringLiteral("/"));
    EXPECT_EQ(parsed.port, 80);
    // Refused: no scheme, a scheme other than http or https, a second scheme inside, port 0, no
    // server, an empty server, and the empty text.
    for (const char* bad : {"127.0.0.1/f", "ftp://example.test/f", "http://ftp://example.test/f", "http://h:0/f",
                            "http://", "http:///f", ""})
        EXPECT_FALSE(CHttpDownloader::ParseUrl(QString::fromUtf8(bad), parsed)) << bad;

    EXPECT_EQ(CHttpDownloader::FileNameOf(QStringLiteral("http://h/dir/file.cab")), QStringLiteral("file.cab"));
    EXPECT_EQ(CHttpDownloader::FileNameOf(QStringLiteral("c:\\dir\\file.cab")), QStringLiteral("file.cab"));
    EXPECT_EQ(CHttpDownloader::FileNameOf(QStringLiteral("plain")), QStringLiteral("plain"));
    // "/" is shorter than two characters, so it comes back whole rather than as an empty name.
    EXPECT_EQ(CHttpDownloader::FileNameOf(QStringLiteral("/")), QStringLiteral("/"));
}

TEST_F(HttpDownloaderTest, HttpsRequestsCheckTheCertificateInFull)
{
    RecordingDownloader engine;
    engine.m_nServiceType = 0;
    // The flag words are compared in full, so any flag added or dropped fails. The https value
    // differs from the plain one by a single bit, and no-auto-redirect adds one more.
    EXPECT_EQ(engine.GetRequestFlags(), 0x84400100u);
    CHttpDownloader::ParsedUrl parsed;
    ASSERT_TRUE(CHttpDownloader::ParseUrl(QStringLiteral("https://h/"), parsed));
    // The service type is taken from a parsed https URL, not written out as a number.
    engine.m_nServiceType = static_cast<int32_t>(parsed.serviceType);
    EXPECT_EQ(engine.GetRequestFlags(), 0x84C00100u);
    engine.m_bNoAutoRedirect = 1;
    EXPECT_EQ(engine.GetRequestFlags(), 0x84E00100u);

    TestAuthority authority;
    const ScopedAuthorityFile trusted(authority.AuthorityFile());
    const struct
    {
        const char* name;
        TestAuthority::Server certificate;
        bool fetched;
    } cases[] = {
        {"good", authority.Issue("good", "127.0.0.1"), true},
        {"wrong name", authority.Issue("wrong-name", "elsewhere.test"), false},
        {"expired", authority.Issue("expired", "127.0.0.1", -30, -1), false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LoopbackHttpServer server(LoopbackHttpServer::Tls{test.certificate});
        server.ServeFile("/s", "secret");
        RecordingDownloader secure;
        OneItem(secure, server.Address("/s"), Local("s"));
        EXPECT_EQ(secure.DownloadAll(), test.fetched ? 1 : 0);
        EXPECT_EQ(QFile::exists(Local("s")), test.fetched);
        EXPECT_EQ(secure.errors.size(), test.fetched ? 0u : 1u);
        QFile::remove(Local("s"));
    }
}

TEST_F(HttpDownloaderTest, ServerAuthenticationWithAndWithoutNamesAndPrompts)
{
    const QString refused =
        QStringLiteral("Failed to receive a valid HTTP response from the server, Response Code:401");
    // Each case sets the stored user name and password, whether they are sent before any
    // challenge, and whether to prompt. It also sets whether the scripted prompt supplies the
    // right names, then the expected result, errors and prompt count.
    struct Case
    {
        const char* name;
        QString user;
        QString password;
        int32_t sendCredentials;
        int32_t promptServerAuth;
        bool promptAnswersWithCredentials;
        int expected;
        std::vector<QString> errors;
        int prompts;
    };
    const std::vector<Case> cases = {
        {"credentials sent at once", "anna", "secret", 1, 0, false, 1, {}, 0},
        {"credentials sent after the challenge", "anna", "secret", 0, 0, false, 1, {}, 0},
        {"no user name and no prompt", "", "", 1, 0, false, 0, {refused}, 0},
        {"wrong password and no prompt", "anna", "wrong", 1, 0, false, 0, {refused}, 0},
        {"prompt refused", "", "", 1, 1, false, 0, {}, 1},
        {"prompt gives the credentials", "", "", 1, 1, true, 1, {}, 1},
        {"prompt after wrong credentials", "anna", "wrong", 1, 1, true, 1, {}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LoopbackHttpServer server;
        server.RequireBasic("anna", "secret");
        server.ServeFile("/p", "private");
        RecordingDownloader engine;
        OneItem(engine, server.Address("/p"), Local("p"));
        engine.m_strUserName = test.user;
        engine.m_strPassword = test.password;
        engine.m_bSendServerCredentials = test.sendCredentials;
        engine.m_bPromptServerAuth = test.promptServerAuth;
        // The scripted prompt stores the right names and returns SetServerCredentials' result as
        // its answer; the run then succeeds.
        if (test.promptAnswersWithCredentials)
            engine.prompt = [&engine](DWORD&, DWORD status) {
                EXPECT_EQ(status, 401u);
                engine.m_strUserName = QStringLiteral("anna");
                engine.m_strPassword = QStringLiteral("secret");
                return engine.SetServerCredentials();
            };
        EXPECT_EQ(engine.DownloadAll(), test.expected);
        EXPECT_EQ(engine.errors, test.errors);
        // When prompting is on, the prompt is offered exactly once per run, even after wrong
        // stored credentials.
        EXPECT_EQ(engine.prompts, test.prompts);
        EXPECT_EQ(Contents(Local("p").toStdString()), test.expected ? "private" : "");
        QFile::remove(Local("p"));
    }
}

// The engine runs on a thread of its own while this one serves the proxy's event loop.
int DownloadBesideEventLoop(CHttpDownloader& engine)
{
    auto download = OnOtherThread([&engine] { return engine.DownloadAll(); });
    const auto ended = [&download] { return download.Ended(); };
    // The 60 s limit is only a guard: on timeout the engine is aborted and waited for again before
    // get() is called.
    if (!WaitFor(ended, 60000)) {
        ADD_FAILURE() << "the download through the proxy did not end within 60 s";
        engine.Abort();
        WaitFor(ended);
    }
    return download.get();
}

TEST_F(HttpDownloaderTest, ProxyAuthenticationThroughAnHttpProxy)
{
    const QString refused =
        QStringLiteral("Failed to receive a valid HTTP response from the server, Response Code:407");
    struct Case
    {
        const char* name;
        QString user;
        int32_t sendCredentials;
        int32_t prompt;
        int expected;
        std::vector<QString> errors;
    };
    const std::vector<Case> cases = {
        {"credentials sent at once", "piotr", 1, 0, 1, {}},
        {"credentials sent after the challenge", "piotr", 0, 0, 1, {}},
        {"no user name and no prompt", "", 1, 0, 0, {refused}},
        {"no user name, prompt refuses", "", 1, 1, 0, {}},
    };
    // One server serves every case, and each case gets a fresh proxy that demands credentials.
    LoopbackHttpServer server;
    server.ServeFile("/x", "through the proxy");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestProxyServer proxy(TestProxyServer::Kind::Http, TestProxyServer::Failure::AuthNeeded);
        proxy.SetCredentials("piotr", "hasło");
        RecordingDownloader engine;
        OneItem(engine, server.Address("/x"), Local("x"));
        // With this access type and the proxy address, the request goes through the test proxy.
        engine.m_nAccessType = 2;
        engine.m_strProxyServer = QStringLiteral("http://127.0.0.1:%1").arg(proxy.Port());
        engine.m_strProxyUserName = test.user;
        engine.m_strProxyPassword = QStringLiteral("hasło");
        engine.m_bSendProxyCredentials = test.sendCredentials;
        engine.m_bPromptProxyAuth = test.prompt;
        EXPECT_EQ(DownloadBesideEventLoop(engine), test.expected);
        EXPECT_EQ(engine.errors, test.errors);
        // The prompt count equals the prompt flag: one offer when prompting is on, none otherwise.
        EXPECT_EQ(engine.prompts, test.prompt);
        EXPECT_EQ(Contents(Local("x").toStdString()), test.expected ? "through the proxy" : "");
        QFile::remove(Local("x"));
    }
}

TEST_F(HttpDownloaderTest, ClientCertificateIsPresentedOnDemand)
{
    TestAuthority authority;
    const ScopedAuthorityFile trusted(authority.AuthorityFile());
    const TestAuthority::Server serverCertificate = authority.Issue("server", "127.0.0.1");
    const TestAuthority::Server client = authority.Issue("client", "zaq client");
    LoopbackHttpServer server(LoopbackHttpServer::Tls{serverCertificate, true, authority.AuthorityFile()});
    server.ServeFile("/c", "for certified clients");
    // Each call builds a new certificate context from the client's PEM files. The engine owns what
    // is put in m_pClientCert, so nothing is freed here.
    const auto certificate = [&] {
        return CCertificateContext::FromPem(Contents(client.certificateFile), Contents(client.keyFile));
    };

    RecordingDownloader stored;
    OneItem(stored, server.Address("/c"), Local("stored"));
    // A stored certificate is presented without asking, since prompting is off.
    stored.m_pClientCert = certificate();
    stored.m_bPromptClientCert = 0;
    EXPECT_EQ(stored.DownloadAll(), 1);
    EXPECT_EQ(Contents(Local("stored").toStdString()), "for certified clients");

    RecordingDownloader chosen;
    OneItem(chosen, server.Address("/c"), Local("chosen"));
    int asked = 0;
    // The prompt stores a certificate and then runs the base step, which presents it; it is asked
    // exactly once.
    chosen.certificatePrompt = [&] {
        ++asked;
        chosen.m_pClientCert = certificate();
        return chosen.CHttpDownloader::SelectClientCertificate();
    };
    EXPECT_EQ(chosen.DownloadAll(), 1);
    EXPECT_EQ(asked, 1);

    RecordingDownloader without;
    OneItem(without, server.Address("/c"), Local("without"));
    // With no certificate at all, connecting fails with one error and no file is left.
    EXPECT_EQ(without.DownloadAll(), 0);
    ASSERT_EQ(without.errors.size(), 1u);
    EXPECT_TRUE(without.errors.front().startsWith(QStringLiteral("An error occurred connecting to the server")));
    EXPECT_FALSE(QFile::exists(Local("without")));
}

TEST_F(HttpDownloaderTest, RateLimitKeepsTheAverageDownToTheLimit)
{
    LoopbackHttpServer server;
    const std::string content = Pattern(24000);
    server.ServeFile("/slow", content);
    RecordingDownloader engine;
    OneItem(engine, server.Address("/slow"), Local("slow"));
    // 24000 bytes at 30 bytes per millisecond take at least 800 ms on average. The 50 ms slack
    // allows for timing at the edges, and the 5 s bound catches a limit that sleeps far too long.
    engine.m_dMaxRate = 30; // bytes per millisecond
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.DownloadAll(), 1);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(elapsed.count(), 24000 / 30 - 50);
    EXPECT_LT(elapsed.count(), 5000);
    EXPECT_EQ(Contents(Local("slow").toStdString()), content);
}

TEST_F(HttpDownloaderTest, SeveralItemsAreFetchedInOrderAndAnItemWithoutFileIsOnlyRead)
{
    LoopbackHttpServer server;
    server.ServeFile("/one", "first");
    server.ServeFile("/two", "second");
    server.ServeFile("/three", "third");
    RecordingDownloader engine;
    engine.m_arrURLs = {QString::fromStdString(server.Address("/one")), QString::fromStdString(server.Address("/two")),
                        QString::fromStdString(server.Address("/three"))};
    // The middle item has no file: it is still requested, three requests in all, but nothing is
    // written for it.
    engine.m_arrFiles = {Local("one"), QString(), Local("three")};
    EXPECT_EQ(engine.DownloadAll(), 1);
    EXPECT_EQ(Contents(Local("one").toStdString()), "first");
    EXPECT_EQ(Contents(Local("three").toStdString()), "third");
    EXPECT_EQ(server.RequestCount(), 3u);
    // After the run, these names are those of the last item.
    EXPECT_EQ(engine.m_strFileName, QStringLiteral("three"));
    EXPECT_EQ(engine.m_strServerName, QStringLiteral("127.0.0.1"));
}

TEST_F(HttpDownloaderTest, ListsOfUnequalLengthFetchNothing)
{
    LoopbackHttpServer server;
    server.ServeFile("/one", "first");
    const QString url = QString::fromStdString(server.Address("/one"));
    // Two URLs with one file, one URL with two files, and two empty lists each report one general
    // download error and make no request.
    const std::vector<std::pair<QStringList, QStringList>> cases = {
        {{url, url}, {Local("one")}},
        {{url}, {Local("one"), Local("two")}},
        {{}, {}},
    };
    for (const auto& [urls, files] : cases) {
        RecordingDownloader engine;
        engine.m_arrURLs = urls;
        engine.m_arrFiles = files;
        EXPECT_EQ(engine.DownloadAll(), 0);
        ASSERT_EQ(engine.errors.size(), 1u);
        EXPECT_TRUE(engine.errors.front().startsWith(
            QStringLiteral("An error occurred while attempting to download the file, Error:")));
    }
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_FALSE(QFile::exists(Local("one")));
}

TEST_F(HttpDownloaderTest, ShortBodyFailsAndRemovesTheNewFile)
{
    LoopbackHttpServer server;
    // The answer promises 3000 bytes but sends 100 and closes, so the read ends short and the new
    // file is removed.
    server.SetScriptedAnswer("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\nConnection: close\r\n\r\n" + Pattern(100));
    RecordingDownloader engine;
    OneItem(engine, server.Address("/short"), Local("short"));
    EXPECT_EQ(engine.DownloadAll(), 0);
    ASSERT_EQ(engine.errors.size(), 1u);
    EXPECT_TRUE(engine.errors.front().startsWith(QStringLiteral("An error occurred while downloading the file")));
    EXPECT_FALSE(QFile::exists(Local("short")));
}

TEST_F(HttpDownloaderTest, ChallengeWithAnEndlessBodyIsLeftAfterItsFirstPart)
{
    LoopbackHttpServer server;
    server.RequireBasic("anna", "secret");
    // Each 401 comes with a body that never ends. Only up to kMaxChallengeBody of it is read
    // before that connection is given up and the request goes again with the credentials, two
    // requests in all.
    server.SendEndlessChallengeBodies();
    server.ServeFile("/p", "private");
    RecordingDownloader engine;
    OneItem(engine, server.Address("/p"), Local("p"));
    engine.prompt = [&engine](DWORD&, DWORD) {
        engine.m_strUserName = QStringLiteral("anna");
        engine.m_strPassword = QStringLiteral("secret");
        return engine.SetServerCredentials();
    };
    auto result = OnOtherThread([&engine] { return engine.DownloadAll(); });
    // The 5 s bound catches a drain that never stops, which would keep the worker reading the
    // challenge forever.
    if (result.wait_for(5s) != std::future_status::ready) {
        engine.Abort();
        FAIL() << "the challenge's body is still being read";
    }
    EXPECT_EQ(result.get(), 1);
    EXPECT_EQ(Contents(Local("p").toStdString()), "private");
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(HttpDownloaderTest, AbortWhileReadingEndsTheRunAndTouchesNoLaterItem)
{
    LoopbackHttpServer server;
    server.ServeFile("/big", Pattern(200000));
    server.ServeFile("/next", "next");
    WriteFile(Local("next"), "old next");
    RecordingDownloader engine;
    engine.m_arrURLs = {QString::fromStdString(server.Address("/big")),
                        QString::fromStdString(server.Address("/next"))};
    engine.m_arrFiles = {Local("big"), Local("next")};
    // 200000 bytes at 100 bytes per millisecond take at least 2 s, so at 300 ms the first item is
    // still being read.
    engine.m_dMaxRate = 100;
    auto result = OnOtherThread([&engine] { return engine.DownloadAll(); });
    std::this_thread::sleep_for(300ms);
    const auto abortedAt = std::chrono::steady_clock::now();
    engine.Abort();
    ASSERT_EQ(result.wait_for(2s), std::future_status::ready);
    // The run ends within a second of Abort; the partial file is gone, and the second item's old
    // file is untouched and was never requested.
    EXPECT_LT(std::chrono::steady_clock::now() - abortedAt, 1s);
    EXPECT_EQ(result.get(), 0);
    EXPECT_NE(engine.IsAborted(), 0);
    EXPECT_FALSE(QFile::exists(Local("big")));
    EXPECT_EQ(Contents(Local("next").toStdString()), "old next");
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(HttpDownloaderTest, AbortReachesAWorkerWaitingOnASilentServer)
{
    LoopbackHttpServer server;
    server.StaySilent();
    RecordingDownloader engine;
    OneItem(engine, server.Address("/quiet"), Local("quiet"));
    auto result = OnOtherThread([&engine] { return engine.DownloadAll(); });
    // Abort is called only after the request reached the server, so the worker is blocked on an
    // answer that never comes; closing the handles must end that wait within a second.
    ASSERT_TRUE(server.WaitForRequest(2s));
    const auto abortedAt = std::chrono::steady_clock::now();
    engine.Abort();
    ASSERT_EQ(result.wait_for(2s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - abortedAt, 1s);
    EXPECT_EQ(result.get(), 0);
    EXPECT_FALSE(QFile::exists(Local("quiet")));
}

TEST_F(HttpDownloaderTest, AbortBeforeTheFirstHandleOpensNone)
{
    LoopbackHttpServer server;
    server.ServeFile("/f", "x");
    RecordingDownloader engine;
    OneItem(engine, server.Address("/f"), Local("f"));
    // Abort before DownloadAll leaves the flag set, so no handle opens, no request is made and no
    // file appears.
    engine.Abort();
    EXPECT_EQ(engine.DownloadAll(), 0);
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_FALSE(QFile::exists(Local("f")));
}

TEST_F(HttpDownloaderTest, StatusStepsReachTheCallback)
{
    LoopbackHttpServer server;
    server.ServeFile("/moved", "here");
    server.Redirect("/old", "/moved");
    RecordingDownloader engine;
    // A redirecting address with no file to store; the overridden callback records each status.
    OneItem(engine, server.Address("/old"), QString());
    EXPECT_EQ(engine.DownloadAll(), 1);
    const std::vector<DWORD> expected = {INTERNET_STATUS_RESOLVING_NAME, INTERNET_STATUS_NAME_RESOLVED,
                                         INTERNET_STATUS_CONNECTING_TO_SERVER, INTERNET_STATUS_CONNECTED_TO_SERVER};
    ASSERT_GE(engine.statuses.size(), expected.size());
    // The first four statuses come in this order, and a redirect status appears somewhere among
    // them.
    EXPECT_EQ(std::vector<DWORD>(engine.statuses.begin(), engine.statuses.begin() + 4), expected);
    EXPECT_NE(std::find(engine.statuses.begin(), engine.statuses.end(), INTERNET_STATUS_REDIRECT),
              engine.statuses.end());
}

TEST_F(HttpDownloaderTest, ContentRangeStartIsReadFromTheHeaderBlock)
{
    const std::vector<std::pair<QString, int64_t>> cases = {
        {QStringLiteral("HTTP/1.1 206 P\r\nContent-Range: bytes 1000-1499/3000\r\n\r\n"), 1000},
        {QStringLiteral("HTTP/1.1 206 P\r\ncontent-range:bytes 0-0/1\r\n"), 0},
        {QStringLiteral("HTTP/1.1 206 P\r\nX-Content-Range: bytes 5-9/10\r\n"), -1},
        {QStringLiteral("HTTP/1.1 206 P\r\nContent-Range: bytes */3000\r\n"), -1},
        {QStringLiteral("HTTP/1.1 206 P\r\n"), -1},
    };
    for (const auto& [headers, start] : cases)
        EXPECT_EQ(CHttpDownloader::ContentRangeStart(headers), start) << headers.toStdString();
}

} // namespace
