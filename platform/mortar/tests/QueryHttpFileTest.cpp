#include "mortar/QueryHttpFile.h"

#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// A connection handle to 127.0.0.1 on `port` with its session; both closed when it goes.
class Connection
{
public:
    explicit Connection(uint16_t port)
    {
        m_internet = InternetOpenW(u"QueryHttpFileTest", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        m_connection = InternetConnectW(m_internet, u"127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    }
    ~Connection()
    {
        // Closed in reverse order of opening: the connection handle goes before the session it was
        // made from.
        InternetCloseHandle(m_connection);
        InternetCloseHandle(m_internet);
    }
    HINTERNET Get() const { return m_connection; }

private:
    HINTERNET m_internet = nullptr;
    HINTERNET m_connection = nullptr;
};

} // namespace

TEST(QueryHttpFile, SendsTheBodyAndHeadersAndGivesTheReplyWithItsStatusWhateverItIs)
{
    LoopbackHttpServer server;
    const char answer[] = "HTTP/1.1 201 Created\r\nContent-Length: 8\r\nConnection: close\r\n\r\n<ok/>\0\x01\x02";
    // sizeof(answer) - 1 drops only the literal's terminating NUL, so the NUL and the bytes 0x01
    // 0x02 inside the 8-byte body are still sent.
    server.SetScriptedAnswer(std::string(answer, sizeof(answer) - 1));
    const Connection connection(server.Port());
    // 31 bytes: 10 for the opening boundary line, the NUL, 8 for "binary\r\n" and 12 for the
    // closing boundary line.
    const QByteArray body("--AaB03x\r\n\0binary\r\n--AaB03x--\r\n", 31);
    QByteArray reply = "left over";
    DWORD status = 0;
    EXPECT_TRUE(queryHTTPFile(connection.Get(), QStringLiteral("/taved/?cmd=save&t=a%2Bb"), QStringLiteral("POST"),
                              QStringLiteral("Content-Type: multipart/form-data; boundary=AaB03x\r\nAccept: text/xml"),
                              QString(), body.constData(), DWORD(body.size()), nullptr, &reply, INTERNET_FLAG_RELOAD,
                              &status));
    EXPECT_EQ(status, 201u);
    EXPECT_EQ(reply, QByteArray("<ok/>\0\x01\x02", 8));
    const auto request = server.WaitForRequest(std::chrono::seconds(30));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->path, "/taved/?cmd=save&t=a%2Bb");
    EXPECT_EQ(request->body, body.toStdString());
    EXPECT_EQ(request->Header("Accept"), "text/xml");
    EXPECT_EQ(request->Header("Content-Type"), "multipart/form-data; boundary=AaB03x");
}

TEST(QueryHttpFile, ACutReplyOrNoConnectionIsAFailure)
{
    LoopbackHttpServer cut;
    // The header promises 100 bytes, but only the 5 of "short" arrive before the connection
    // closes.
    cut.SetScriptedAnswer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort");
    QByteArray reply;
    DWORD status = 0;
    {
        const Connection connection(cut.Port());
        EXPECT_FALSE(queryHTTPFile(connection.Get(), QStringLiteral("/"), QStringLiteral("GET"), QString(), QString(),
                                   nullptr, 0, nullptr, &reply, 0, &status));
    }
    EXPECT_FALSE(queryHTTPFile(nullptr, QStringLiteral("/"), QStringLiteral("GET"), QString(), QString(), nullptr, 0,
                               nullptr, &reply, 0, &status));
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(reply.isEmpty());
}
