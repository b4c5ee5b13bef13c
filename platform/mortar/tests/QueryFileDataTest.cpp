/*
 * Checks that queryFileData fills its buffer with exactly the body of a successful answer and
 * empties it on every refusal. A loopback server serves the same binary manifest over plain HTTP,
 * over TLS with a certificate from the test authority, and over TLS with a certificate the client
 * is expected to refuse. The Internet helper points SSL_CERT_FILE at the authority file before the
 * session handle opens.
 */
#include "mortar/QueryFileData.h"

#include "LoopbackHttpServer.h"
#include "TestAuthority.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// An Internet handle that trusts only the test authority while it lives.
class Internet
{
public:
    explicit Internet(const std::string& authorityFile)
    {
        // Set before InternetOpenW, so the variable is in place once the handle exists; the third
        // argument 1 overwrites any value the environment already had.
        setenv("SSL_CERT_FILE", authorityFile.c_str(), 1);
        m_handle = InternetOpenW(u"QueryFileDataTest", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    }
    ~Internet()
    {
        InternetCloseHandle(m_handle);
        unsetenv("SSL_CERT_FILE");
    }
    HINTERNET Get() const { return m_handle; }

private:
    HINTERNET m_handle = nullptr;
};

QString Address(const LoopbackHttpServer& server, const std::string& path)
{
    return QString::fromStdString(server.Address(path));
}

} // namespace

TEST(QueryFileData, GivesTheExactBytesOfA200AnswerAndNothingElse)
{
    TestAuthority authority;
    const TestAuthority::Server trusted = authority.Issue("server", "127.0.0.1");
    const TestAuthority::Server stranger = authority.Issue("stranger", "127.0.0.1", -1, 30, false);
    LoopbackHttpServer plain(404);
    LoopbackHttpServer secure(LoopbackHttpServer::Tls{trusted});
    LoopbackHttpServer untrusted(LoopbackHttpServer::Tls{stranger});
    // The explicit length 19 keeps the embedded NUL and the 0xFF byte: 5 for "<zaq>", 1 NUL, 6 for
    // "binary", 1 byte 0xFF and 6 for "</zaq>".
    const std::string manifest("<zaq>\0binary\xff</zaq>", 19);
    plain.ServeFile("/update/zaqMain.xml?key=k&v=1", manifest);
    secure.ServeFile("/update/zaqMain.xml", manifest);
    untrusted.ServeFile("/update/zaqMain.xml", manifest);
    const Internet internet(authority.AuthorityFile());

    // Preset so that a pass shows the old bytes were replaced, not appended to.
    QByteArray data = "left over";
    EXPECT_TRUE(queryFileData(internet.Get(), Address(plain, "/update/zaqMain.xml?key=k&v=1"), data));
    EXPECT_EQ(data.toStdString(), manifest);
    const auto request = plain.WaitForRequest(std::chrono::seconds(5));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->method, "GET");
    EXPECT_TRUE(queryFileData(internet.Get(), Address(secure, "/update/zaqMain.xml"), data));
    EXPECT_EQ(data.toStdString(), manifest);

    const QString refused[] = {
        Address(plain, "/missing.xml"),
        Address(untrusted, "/update/zaqMain.xml"),
        QStringLiteral("ftp://127.0.0.1/update/zaqMain.xml"),
        QStringLiteral("not an address"),
    };
    for (const QString& url : refused) {
        data = "left over";
        EXPECT_FALSE(queryFileData(internet.Get(), url, data)) << url.toStdString();
        // Every failure must also empty the buffer, so stale bytes never read as data.
        EXPECT_TRUE(data.isEmpty()) << url.toStdString();
    }
    EXPECT_FALSE(queryFileData(nullptr, Address(plain, "/update/zaqMain.xml?key=k&v=1"), data));
}
