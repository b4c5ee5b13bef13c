#include "inet/WinInet.h"

#include "crypt/CertificateContext.h"

#include "LoopbackHttpServer.h"
#include "TestAuthority.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// One Internet, connection and request handle towards a loopback server, closed in WinINet's order.
class Handles
{
public:
    // Each handle is opened from the one before it. Flags go only to the request, for example
    // INTERNET_FLAG_SECURE or INTERNET_FLAG_NO_AUTO_REDIRECT.
    Handles(uint16_t port, const char* verb, const char* object, DWORD flags = 0)
    {
        internet = InternetOpenW(u"WinInetTest", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        connection = InternetConnectW(internet, u"127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        request = HttpOpenRequestA(connection, verb, object, "HTTP/1.1", nullptr, nullptr, flags, 0);
    }
    // Closes children before parents. The status-callback test checks this same order: request,
    // then connection, then the Internet handle.
    ~Handles()
    {
        InternetCloseHandle(request);
        InternetCloseHandle(connection);
        InternetCloseHandle(internet);
    }

    // Reads the body in reads of 1024 bytes, as the download engine does. False on a failed read.
    bool ReadAll(std::string& body) const
    {
        char buffer[1024];
        DWORD got = 0;
        // A successful read of zero bytes marks the end of the body. A failed read returns false
        // with GetLastError still set for the caller. Data is appended, so the body passed in
        // should start empty.
        while (InternetReadFile(request, buffer, sizeof(buffer), &got)) {
            if (got == 0)
                return true;
            body.append(buffer, got);
        }
        return false;
    }

    // HTTP_QUERY_FLAG_NUMBER makes the status arrive as a DWORD. If the query fails, the result
    // stays 0.
    DWORD Status() const
    {
        DWORD status = 0;
        DWORD length = sizeof(status);
        HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr);
        return status;
    }

    // Public so a test can use the request directly, or set it to null after closing it elsewhere.
    HINTERNET internet = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
};

// Trusts only the given authority while it lives.
class ScopedAuthorityFile
{
public:
    // The destructor removes the variable outright and does not restore any value it had before.
    explicit ScopedAuthorityFile(const std::string& file) { setenv("SSL_CERT_FILE", file.c_str(), 1); }
    ~ScopedAuthorityFile() { unsetenv("SSL_CERT_FILE"); }
};

std::string Contents(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Byte i is i*7 mod 251, so the pattern repeats every 251 bytes, which does not divide the
// 1024-byte reads. For example, byte 300 is 2100 mod 251 = 92. A shifted, lost or repeated piece
// therefore shows up as a mismatch.
std::string Pattern(size_t size)
{
    std::string text(size, 0);
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(i * 7 % 251);
    return text;
}

} // namespace

TEST(WinInet, PostWrittenInPiecesArrivesWholeWithItsDeclaredLength)
{
    // The server is built with 201, which the status check after HttpEndRequestW expects.
    LoopbackHttpServer server(201);
    Handles handles(server.Port(), "POST", "/upload?x=1");
    const std::string header = "Content-Type: application/octet-stream\r\n";
    ASSERT_TRUE(HttpAddRequestHeadersA(handles.request, header.c_str(), static_cast<DWORD>(header.size()),
                                       HTTP_ADDREQ_FLAG_ADD));
    const std::string body = Pattern(100000);
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof(buffers);
    // The declared total is what the server must receive as Content-Length, checked further down.
    buffers.dwBufferTotal = static_cast<DWORD>(body.size());
    ASSERT_TRUE(HttpSendRequestExW(handles.request, &buffers, nullptr, 0, 0)) << GetLastError();
    // 100000 bytes go out as 97 writes of 1024 and a last write of 672.
    for (size_t at = 0; at < body.size(); at += 1024) {
        DWORD written = 0;
        const DWORD count = static_cast<DWORD>(std::min<size_t>(1024, body.size() - at));
        ASSERT_TRUE(InternetWriteFile(handles.request, body.data() + at, count, &written)) << GetLastError();
        ASSERT_EQ(written, count);
    }
    // Ending the request reads the answer, so the status can only be queried after this call.
    ASSERT_TRUE(HttpEndRequestW(handles.request, nullptr, 0, 0)) << GetLastError();
    EXPECT_EQ(handles.Status(), 201u);

    const auto request = server.WaitForRequest(std::chrono::seconds(5));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->path, "/upload?x=1");
    EXPECT_EQ(request->Header("User-Agent"), "WinInetTest");
    EXPECT_EQ(request->Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(request->Header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(request->body, body);
}

TEST(WinInet, WritingMoreThanDeclaredOrEndingEarlyIsRefused)
{
    LoopbackHttpServer server;
    Handles handles(server.Port(), "POST", "/upload");
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof(buffers);
    buffers.dwBufferTotal = 4;
    ASSERT_TRUE(HttpSendRequestExW(handles.request, &buffers, nullptr, 0, 0));
    DWORD written = 0;
    // Five bytes against a declared total of 4 are refused whole. The 2-byte write that follows
    // still succeeds, so nothing from the refused write was counted.
    EXPECT_FALSE(InternetWriteFile(handles.request, "12345", 5, &written));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ASSERT_TRUE(InternetWriteFile(handles.request, "12", 2, &written));
    // Only 2 of the 4 declared bytes were written, so ending the request is refused with a
    // handle-state error.
    EXPECT_FALSE(HttpEndRequestW(handles.request, nullptr, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
}

TEST(WinInet, FileIsReadWholeAndFromAnOffset)
{
    LoopbackHttpServer server;
    const std::string file = Pattern(300000);
    server.ServeFile("/file.bin", file);
    {
        Handles handles(server.Port(), "GET", "/file.bin");
        ASSERT_TRUE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0)) << GetLastError();
        EXPECT_EQ(handles.Status(), 200u);
        char16_t length[32] = {};
        // The size is given in bytes, not in char16_t units.
        DWORD size = sizeof(length);
        ASSERT_TRUE(HttpQueryInfoW(handles.request, HTTP_QUERY_CONTENT_LENGTH, length, &size, nullptr));
        EXPECT_EQ(std::u16string(length), u"300000");
        std::string body;
        ASSERT_TRUE(handles.ReadAll(body)) << GetLastError();
        EXPECT_EQ(body, file);
    }
    {
        Handles handles(server.Port(), "GET", "/file.bin");
        const std::u16string range = u"Range: bytes=299000-\r\n";
        // The header length here is in characters, since size() counts char16_t. A range from
        // offset 299000 must answer 206 with the last 1000 bytes.
        ASSERT_TRUE(HttpSendRequestW(handles.request, range.c_str(), static_cast<DWORD>(range.size()), nullptr, 0));
        EXPECT_EQ(handles.Status(), 206u);
        std::string body;
        ASSERT_TRUE(handles.ReadAll(body)) << GetLastError();
        EXPECT_EQ(body, file.substr(299000));
    }
}

TEST(WinInet, HostileAnswersEndInAClearErrorNeverInACleanEnd)
{
    struct Case
    {
        const char* what;
        std::string answer;
        DWORD error;
    };
    // Some answers fail at send (header, status or length problems) and others only while reading
    // (short body, bad chunk). Either failure makes ended false, and GetLastError reports
    // whichever call failed.
    const Case cases[] = {
        {"header block over 64 KiB", "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(70000, 'a') + "\r\n\r\n",
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"length that is not a number", "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\nabc",
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\nabc", ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"doubled length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc",
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
         ERROR_INTERNET_CONNECTION_ABORTED},
        {"bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\n",
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"close before the status line", "", ERROR_INTERNET_CONNECTION_ABORTED},
        {"no status line", "hello\r\n\r\n", ERROR_HTTP_INVALID_SERVER_RESPONSE},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server;
        server.SetScriptedAnswer(c.answer);
        Handles handles(server.Port(), "GET", "/hostile");
        std::string body;
        const bool ended = HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0) && handles.ReadAll(body);
        EXPECT_FALSE(ended) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what << ": " << InternetErrorText(GetLastError());
    }
}

TEST(WinInet, ServerThatNeverAnswersTimesOutAsSet)
{
    LoopbackHttpServer server;
    server.StaySilent();
    Handles handles(server.Port(), "GET", "/silent");
    DWORD timeout = 300;
    // The receive timeout is set on the request handle alone. The bounds below require it to wait
    // at least 300 ms and to end well before 3 seconds.
    ASSERT_TRUE(InternetSetOptionW(handles.request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(3));
}

TEST(WinInet, TimeOutSetWithoutAHandleHoldsForSessionsOpenedAfterIt)
{
    LoopbackHttpServer server;
    server.StaySilent();
    DWORD timeout = 300;
    // With no handle, the option applies to sessions opened after it, so it must be set before
    // Handles is built.
    ASSERT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout)));
    Handles handles(server.Port(), "GET", "/silent");
    DWORD standard = 30000;
    // Puts the handle-less value back to 30000 ms for later tests. The session already open keeps
    // its 300 ms, as the fast timeout below shows.
    InternetSetOptionW(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &standard, sizeof(standard));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // Not every option may be set without a handle: a user name with a null handle is refused with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(InternetSetOptionW(nullptr, INTERNET_OPTION_USERNAME, const_cast<char*>("someone"), 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(WinInet, CloseFromAnotherThreadEndsABlockedReadWithinASecond)
{
    LoopbackHttpServer server;
    // The answer promises 1000 bytes but delivers 3. The server then stays silent with the
    // connection open, so the second read blocks.
    server.SetScriptedAnswer("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc");
    server.StaySilent();
    Handles handles(server.Port(), "GET", "/slow");
    ASSERT_TRUE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0));
    char buffer[1024];
    DWORD got = 0;
    ASSERT_TRUE(InternetReadFile(handles.request, buffer, sizeof(buffer), &got));
    EXPECT_EQ(got, 3u);
    std::chrono::steady_clock::time_point closed;
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        closed = std::chrono::steady_clock::now();
        InternetCloseHandle(handles.request);
    });
    // This read stays blocked until the other thread closes the request. It must then fail as
    // cancelled rather than as a timeout or a clean end.
    EXPECT_FALSE(InternetReadFile(handles.request, buffer, sizeof(buffer), &got));
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
    closer.join();
    // The closer thread writes closed, and that value is read only after join.
    EXPECT_LT(ended - closed, std::chrono::seconds(1));
    // The closer thread already closed the request. Setting it to null keeps the destructor from
    // closing it a second time.
    handles.request = nullptr;
}

TEST(WinInet, ClosedPortIsNoConnection)
{
    uint16_t port = 0;
    {
        // The server is destroyed at the end of this block, so its port has nothing listening when
        // the connection is attempted.
        LoopbackHttpServer gone;
        port = gone.Port();
    }
    Handles handles(port, "GET", "/");
    EXPECT_FALSE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
    // The cannot-connect error must have its own text, different from the text given for 0xFFFF.
    EXPECT_STRNE(InternetErrorText(GetLastError()), InternetErrorText(0xFFFF));
}

TEST(WinInet, LastErrorBelongsToItsThread)
{
    // Closing a handle value that was never opened fails and sets ERROR_INVALID_HANDLE on this
    // thread.
    EXPECT_FALSE(InternetCloseHandle(reinterpret_cast<HINTERNET>(0x1234)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    // A fresh thread must see 0, so the error set above is kept per thread.
    EXPECT_EQ(other, 0u);
}

TEST(WinInet, OnlyAGoodCertificateOfATrustedAuthorityPasses)
{
    TestAuthority authority;
    const ScopedAuthorityFile trusted(authority.AuthorityFile());
    struct Case
    {
        const char* what;
        TestAuthority::Server certificate;
        DWORD error;
    };
    // The two numbers passed to Issue place the certificate's validity before or after now, as the
    // case names show. A trailing false issues it outside the trusted authority.
    const Case cases[] = {
        {"good", authority.Issue("good", "127.0.0.1"), 0},
        {"wrong name", authority.Issue("wrong-name", "elsewhere.test"), ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {"expired", authority.Issue("expired", "127.0.0.1", -30, -1), ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {"not yet valid", authority.Issue("future", "127.0.0.1", 2, 30), ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {"untrusted", authority.Issue("untrusted", "127.0.0.1", -1, 30, false), ERROR_INTERNET_SEC_INVALID_CERT},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server(LoopbackHttpServer::Tls{c.certificate});
        server.ServeFile("/file.bin", "secret");
        Handles handles(server.Port(), "GET", "/file.bin", INTERNET_FLAG_SECURE);
        std::string body;
        // If the send fails, ReadAll is never called, so body stays empty for the failed cases.
        const bool fetched = HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0) && handles.ReadAll(body);
        EXPECT_EQ(fetched, c.error == 0) << c.what;
        EXPECT_EQ(fetched ? 0 : GetLastError(), c.error) << c.what << ": " << InternetErrorText(GetLastError());
        EXPECT_EQ(body, fetched ? "secret" : "") << c.what;
    }
}

TEST(WinInet, ServerDemandingAClientCertificateGivesItsOwnError)
{
    TestAuthority authority;
    const ScopedAuthorityFile trusted(authority.AuthorityFile());
    const TestAuthority::Server certificate = authority.Issue("good", "127.0.0.1");
    // The second Tls field makes the server demand a client certificate, which is refused at send
    // with an error of its own.
    LoopbackHttpServer server(LoopbackHttpServer::Tls{certificate, true});
    Handles handles(server.Port(), "GET", "/", INTERNET_FLAG_SECURE);
    EXPECT_FALSE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED) << InternetErrorText(GetLastError());
}

TEST(WinInet, ClientCertificateSetAfterTheDemandIsPresentedOnTheNextSend)
{
    TestAuthority authority;
    const ScopedAuthorityFile trusted(authority.AuthorityFile());
    const TestAuthority::Server serverCertificate = authority.Issue("server", "127.0.0.1");
    // The third Tls field names the authority the server uses to check client certificates.
    LoopbackHttpServer server(LoopbackHttpServer::Tls{serverCertificate, true, authority.AuthorityFile()});
    server.ServeFile("/file.bin", "for certified clients");
    Handles handles(server.Port(), "GET", "/file.bin", INTERNET_FLAG_SECURE);
    // The first send on this handle must fail with the demand. The certificate is then set on the
    // same handle, and the handle is sent again.
    ASSERT_FALSE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0));
    ASSERT_EQ(GetLastError(), ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED) << InternetErrorText(GetLastError());

    const TestAuthority::Server client = authority.Issue("client", "zaq client");
    PCCERT_CONTEXT certificate =
        CCertificateContext::FromPem(Contents(client.certificateFile), Contents(client.keyFile));
    ASSERT_NE(certificate, nullptr);
    ASSERT_TRUE(InternetSetOptionW(handles.request, INTERNET_OPTION_CLIENT_CERT_CONTEXT,
                                   const_cast<CERT_CONTEXT*>(certificate), sizeof(CERT_CONTEXT)));
    // The context is freed right after it is set, and the next send must still present it.
    CertFreeCertificateContext(certificate);
    std::string body;
    ASSERT_TRUE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0)) << InternetErrorText(GetLastError());
    EXPECT_TRUE(handles.ReadAll(body));
    EXPECT_EQ(handles.Status(), 200u);
    EXPECT_EQ(body, "for certified clients");
}

TEST(WinInet, ClientCertificateOfAStrangerIsRefusedAndNoneIsAnInvalidOption)
{
    TestAuthority authority;
    const ScopedAuthorityFile trusted(authority.AuthorityFile());
    const TestAuthority::Server serverCertificate = authority.Issue("server", "127.0.0.1");
    LoopbackHttpServer server(LoopbackHttpServer::Tls{serverCertificate, true, authority.AuthorityFile()});
    Handles handles(server.Port(), "GET", "/", INTERNET_FLAG_SECURE);
    // Setting the client-certificate option with no context and size 0 is refused as an invalid
    // parameter.
    EXPECT_FALSE(InternetSetOptionW(handles.request, INTERNET_OPTION_CLIENT_CERT_CONTEXT, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Issued outside the trusted authority, so the server refuses it once it is presented.
    const TestAuthority::Server stranger = authority.Issue("stranger", "zaq client", -1, 30, false);
    PCCERT_CONTEXT certificate =
        CCertificateContext::FromPem(Contents(stranger.certificateFile), Contents(stranger.keyFile));
    ASSERT_NE(certificate, nullptr);
    ASSERT_TRUE(InternetSetOptionW(handles.request, INTERNET_OPTION_CLIENT_CERT_CONTEXT,
                                   const_cast<CERT_CONTEXT*>(certificate), sizeof(CERT_CONTEXT)));
    CertFreeCertificateContext(certificate);
    EXPECT_FALSE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0));
    EXPECT_NE(GetLastError(), 0u);
    // Refused once presented, which is not the demand for one.
    EXPECT_NE(GetLastError(), ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED);
}

TEST(WinInet, RedirectsAreFollowedUnlessTheRequestSaysNot)
{
    LoopbackHttpServer server;
    server.ServeFile("/new.bin", "moved content");
    // The first request follows the 302 and reads the target's body. The second, with
    // INTERNET_FLAG_NO_AUTO_REDIRECT, stops at the 302.
    server.Redirect("/old.bin", "/new.bin");
    {
        Handles handles(server.Port(), "GET", "/old.bin");
        ASSERT_TRUE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0)) << GetLastError();
        EXPECT_EQ(handles.Status(), 200u);
        std::string body;
        ASSERT_TRUE(handles.ReadAll(body));
        EXPECT_EQ(body, "moved content");
    }
    {
        Handles handles(server.Port(), "GET", "/old.bin", INTERNET_FLAG_NO_AUTO_REDIRECT);
        ASSERT_TRUE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0));
        EXPECT_EQ(handles.Status(), 302u);
    }
    // A path that redirects to itself must end in ERROR_HTTP_REDIRECT_FAILED instead of being
    // followed without end.
    server.Redirect("/circle", "/circle");
    Handles handles(server.Port(), "GET", "/circle");
    EXPECT_FALSE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_HTTP_REDIRECT_FAILED);
}

TEST(WinInet, ChunkedBodyIsReadWhole)
{
    LoopbackHttpServer server;
    const std::string file = Pattern(12345);
    server.ServeChunked("/chunked", file);
    Handles handles(server.Port(), "GET", "/chunked");
    ASSERT_TRUE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0));
    char16_t length[8];
    DWORD size = sizeof(length);
    // A chunked answer has no Content-Length, so querying that header fails with
    // ERROR_HTTP_HEADER_NOT_FOUND while the body is still read whole.
    EXPECT_FALSE(HttpQueryInfoW(handles.request, HTTP_QUERY_CONTENT_LENGTH, length, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);
    std::string body;
    ASSERT_TRUE(handles.ReadAll(body));
    EXPECT_EQ(body, file);
}

TEST(WinInet, ServerAndProxyCredentialsAreSentWhenSet)
{
    LoopbackHttpServer server;
    server.ServeFile("/private", "for the user");
    server.RequireBasic("ala", "ma kota");
    {
        Handles handles(server.Port(), "GET", "/private");
        ASSERT_TRUE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0));
        // With no credentials set, the answer is a 401 that still counts as a successful send.
        EXPECT_EQ(handles.Status(), 401u);
    }
    Handles handles(server.Port(), "GET", "/private");
    ASSERT_TRUE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(handles.Status(), 401u);
    char16_t user[] = u"ala";
    char16_t password[] = u"ma kota";
    // The sizes include the terminating zero. Credentials set after a 401 are used when the same
    // handle is sent again.
    ASSERT_TRUE(InternetSetOptionW(handles.request, INTERNET_OPTION_USERNAME, user, sizeof(user)));
    ASSERT_TRUE(InternetSetOptionW(handles.request, INTERNET_OPTION_PASSWORD, password, sizeof(password)));
    ASSERT_TRUE(HttpSendRequestW(handles.request, nullptr, 0, nullptr, 0)) << "sent again on the same handle";
    EXPECT_EQ(handles.Status(), 200u);
    std::string body;
    ASSERT_TRUE(handles.ReadAll(body));
    EXPECT_EQ(body, "for the user");

    LoopbackHttpServer proxy;
    proxy.ServeFile("/through", "via the proxy");
    proxy.RequireProxyBasic("jan", "tajne");
    // With INTERNET_OPEN_TYPE_PROXY, every request goes to this address, whatever host and port
    // the connection names.
    const std::u16string proxyAddress = u"127.0.0.1:" + QString::number(proxy.Port()).toStdU16String();
    for (const bool withCredentials : {false, true}) {
        HINTERNET internet = InternetOpenW(u"WinInetTest", INTERNET_OPEN_TYPE_PROXY, proxyAddress.c_str(), nullptr, 0);
        HINTERNET connection =
            InternetConnectW(internet, u"127.0.0.1", 9, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        HINTERNET request = HttpOpenRequestA(connection, "GET", "/through", nullptr, nullptr, nullptr, 0, 0);
        if (withCredentials) {
            char16_t proxyUser[] = u"jan";
            char16_t proxyPassword[] = u"tajne";
            InternetSetOptionW(request, INTERNET_OPTION_PROXY_USERNAME, proxyUser, sizeof(proxyUser));
            InternetSetOptionW(request, INTERNET_OPTION_PROXY_PASSWORD, proxyPassword, sizeof(proxyPassword));
        }
        ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0)) << GetLastError();
        DWORD status = 0;
        DWORD statusSize = sizeof(status);
        HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &statusSize, nullptr);
        // Without proxy credentials the proxy answers 407, which still counts as a successful
        // send.
        EXPECT_EQ(status, withCredentials ? 200u : 407u);
        InternetCloseHandle(request);
        InternetCloseHandle(connection);
        InternetCloseHandle(internet);
    }
    // Both sends reached the proxy exactly once each, so the 407 was not retried on its own.
    EXPECT_EQ(proxy.RequestCount(), 2u);
}

TEST(WinInet, StatusCallbackHearsEachHandleClose)
{
    // Static so that a lambda without captures can record into it; such a lambda converts to the
    // plain function pointer the callback needs.
    static std::vector<std::pair<DWORD_PTR, DWORD>> heard;
    heard.clear();
    HINTERNET internet = InternetOpenW(u"WinInetTest", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    // Installing the first callback returns the previous one, which is null.
    EXPECT_EQ(InternetSetStatusCallbackW(internet, [](HINTERNET, DWORD_PTR context, DWORD status, void*,
                                                      DWORD) { heard.emplace_back(context, status); }),
              nullptr);
    // Contexts 7 and 8 are given to the connection and the request. The Internet handle has none,
    // so its close is heard with 0.
    HINTERNET connection = InternetConnectW(internet, u"127.0.0.1", 9, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 7);
    HINTERNET request = HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 8);
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(internet);
    EXPECT_EQ(heard, (std::vector<std::pair<DWORD_PTR, DWORD>>{{8, INTERNET_STATUS_HANDLE_CLOSING},
                                                               {7, INTERNET_STATUS_HANDLE_CLOSING},
                                                               {0, INTERNET_STATUS_HANDLE_CLOSING}}));
}

TEST(WinInet, PreconfiguredAccessTakesTheEnvironmentsProxyAndDirectAccessDoesNot)
{
    LoopbackHttpServer proxy;
    proxy.ServeFile("/through", "via the proxy");
    const std::string saved[] = {std::getenv("no_proxy") ? std::getenv("no_proxy") : "",
                                 std::getenv("NO_PROXY") ? std::getenv("NO_PROXY") : ""};
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    for (const DWORD access : {INTERNET_OPEN_TYPE_PRECONFIG, INTERNET_OPEN_TYPE_DIRECT}) {
        HINTERNET internet = InternetOpenW(u"WinInetTest", access, nullptr, nullptr, 0);
        HINTERNET connection =
            InternetConnectW(internet, u"127.0.0.1", 9, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        HINTERNET request = HttpOpenRequestA(connection, "GET", "/through", nullptr, nullptr, nullptr, 0, 0);
        const bool sent = HttpSendRequestW(request, nullptr, 0, nullptr, 0);
        // Only the preconfigured access takes http_proxy from the environment. Direct access
        // connects to the target port itself, where the send must fail.
        EXPECT_EQ(sent, access == INTERNET_OPEN_TYPE_PRECONFIG) << access;
        InternetCloseHandle(request);
        InternetCloseHandle(connection);
        InternetCloseHandle(internet);
    }
    unsetenv("http_proxy");
    for (const auto& [name, value] : {std::pair{"no_proxy", saved[0]}, std::pair{"NO_PROXY", saved[1]}})
        if (!value.empty())
            setenv(name, value.c_str(), 1);
    // Only the preconfigured session reached the proxy.
    EXPECT_EQ(proxy.RequestCount(), 1u);
}
