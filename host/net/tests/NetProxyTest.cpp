/*
 * Checks that the network library's proxy support carries a TLS connection through SOCKS 4, SOCKS
 * 4A, SOCKS 5 and HTTP CONNECT tunnels to a local test TLS server, and that proxy failures end the
 * connect with matching error codes. Each test builds a TestProxyServer, or an external microsocks
 * process, and calls ConnectThrough. Events reach the shared g_events list through RecordEvent.
 * SetUp's g_reaction starts TLS as soon as the connected event arrives. Assertions then read the
 * event codes, the proxy's recorded target and credentials, and the captured log lines.
 */
#include "NetEventRecorder.h"
#include "NetLib.h"
#include "RegistryFixture.h"
#include "TestProxyServer.h"
#include "TestTlsServer.h"

#include "zaq/zaqNet.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>
#include <vector>

namespace {

using Kind = TestProxyServer::Kind;
using Failure = TestProxyServer::Failure;

// Binds an ephemeral localhost port and returns its number. The listener closes when `finder` goes
// out of scope, so the port is free again for an outside process to bind.
quint16 FreePort()
{
    QTcpServer finder;
    finder.listen(QHostAddress::LocalHost);
    return finder.serverPort();
}

class NetProxyTest : public RegistryFixture
{
protected:
    static constexpr char16_t kId[] = u"Test/Proxy/1";

    // SSL_CERT_FILE points at the test server's authority file before the server starts or any
    // connection opens, so the good certificate verifies without a prompt.
    void SetUp() override
    {
        RegistryFixture::SetUp();
        g_events.clear();
        // TLS starts as soon as the tunnel is open.
        g_reaction = [](const zaqNetEvent& event) {
            // The reaction passes the event's own id to INIT_SSL. It only acts on the connected
            // event, which marks the tunnel as open.
            if (event.code == zaqNetConnected)
                g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_INIT_SSL, reinterpret_cast<zaqWParam>(event.id), 0);
        };
        tls = std::make_unique<TestTlsServer>();
        qputenv("SSL_CERT_FILE", tls->AuthorityFile().toLocal8Bit());
        ASSERT_TRUE(tls->Start(TestTlsServer::Certificate::Good));
        netLib = std::make_unique<CNetLib>(folder.path());
    }
    void TearDown() override
    {
        // The reaction is cleared before the library and server are destroyed, so no late event
        // calls into freed objects. The short wait lets queued Qt events finish before the
        // environment variable is removed.
        g_reaction = nullptr;
        netLib.reset();
        tls.reset();
        QTest::qWait(10);
        qunsetenv("SSL_CERT_FILE");
        RegistryFixture::TearDown();
    }

    // Connects to the TLS server through the proxy with TLS started once the tunnel is open.
    void ConnectThrough(int32_t proxyType, quint16 proxyPort, const char16_t* user = nullptr,
                        const char16_t* password = nullptr, const char16_t* target = u"127.0.0.1")
    {
        g_events.clear();
        // The socket is registered under kId with the SSL flag and RecordEvent as its callback.
        // Every service call in this fixture addresses it through that id.
        zaqNetSocket socket{sizeof(zaqNetSocket), nullptr, 0, ZAQ_NET_SSL, 0, RecordEvent, nullptr, kId, 0};
        g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_CREATE, reinterpret_cast<zaqWParam>(&socket), 0);
        zaqNetConnect connect{
            sizeof(zaqNetConnect), target, tls->Port(), kId, u"127.0.0.1", proxyType, proxyPort, user, password,
            ZAQ_NET_USE_PROXY};
        g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_CONNECT, reinterpret_cast<zaqWParam>(&connect), 0);
    }

    bool TlsEstablished()
    {
        // It waits for either a layer notice or a connect failure, so a failure ends the wait
        // early. Success then needs exactly two events, connected then layer notice, with the
        // notice reporting success 1. Any extra or missing event makes it false.
        return WaitFor([] {
                   for (const SeenEvent& event : g_events)
                       if (event.code == zaqNetLayerNoticeEvent || event.code == zaqNetConnectFailed)
                           return true;
                   return false;
               }) &&
               Codes() == std::vector<uint32_t>{zaqNetConnected, zaqNetLayerNoticeEvent} &&
               g_events[1].notice.success == 1;
    }

    QByteArray Echo(const QByteArray& bytes) { return ::Echo(kId, bytes); }

    void ExpectNoSecretShown(const QString& secret)
    {
        // Every captured log line is scanned, whatever its tag, so the password must not show up
        // in any log output.
        for (const LogLine& line : log.lines)
            EXPECT_FALSE(line.text.contains(secret)) << line.text.toStdString();
    }

    QTemporaryDir folder;
    std::unique_ptr<TestTlsServer> tls;
    std::unique_ptr<CNetLib> netLib;
};

} // namespace

TEST_F(NetProxyTest, TlsRunsThroughTheTunnelOfEachProxyKind)
{
    struct Case
    {
        const char* name;
        Kind kind;
        int32_t type;
        bool authenticate;
        const char16_t* target;
    };
    // For plain SOCKS 4 with "localhost", the name is resolved locally before the request is sent,
    // so the proxy sees 127.0.0.1. SOCKS 4A, SOCKS 5 and HTTP forward the target text as given.
    const Case cases[] = {
        {"SOCKS 4 by address", Kind::Socks4, zaqProxySocks4, false, u"127.0.0.1"},
        {"SOCKS 4 by name resolved here", Kind::Socks4, zaqProxySocks4, false, u"localhost"},
        {"SOCKS 4A by name", Kind::Socks4A, zaqProxySocks4A, false, u"localhost"},
        {"SOCKS 5", Kind::Socks5, zaqProxySocks5, false, u"localhost"},
        {"SOCKS 5 with password", Kind::Socks5, zaqProxySocks5, true, u"localhost"},
        {"HTTP CONNECT", Kind::Http, zaqProxyHttp11, false, u"127.0.0.1"},
        {"HTTP CONNECT with password", Kind::Http, zaqProxyHttp11, true, u"localhost"},
    };
    for (const Case& test : cases) {
        // Credentials are set on every proxy. Only the authenticate cases put the proxy in
        // AuthNeeded mode and pass the user and password to the connect.
        TestProxyServer proxy(test.kind, test.authenticate ? Failure::AuthNeeded : Failure::None);
        proxy.SetCredentials("jan", "tajne-hasło");
        ConnectThrough(test.type, proxy.Port(), test.authenticate ? u"jan" : nullptr,
                       test.authenticate ? u"tajne-hasło" : nullptr, test.target);
        ASSERT_TRUE(TlsEstablished()) << test.name;
        EXPECT_EQ(Echo("through the tunnel"), "through the tunnel") << test.name;
        EXPECT_EQ(proxy.targetPort, tls->Port()) << test.name;
        EXPECT_EQ(proxy.targetHost,
                  test.kind == Kind::Socks4 ? QByteArray("127.0.0.1") : QString::fromUtf16(test.target).toLatin1())
            << test.name;
        if (test.authenticate) {
            EXPECT_EQ(proxy.user, "jan") << test.name;
            // The password must reach the proxy as the same bytes as the narrow literal, so its
            // non-ASCII letter must not be altered or re-encoded.
            EXPECT_EQ(proxy.password, QByteArray("tajne-hasło")) << test.name;
        }
        ExpectNoSecretShown(QStringLiteral("tajne-hasło"));
    }
}

TEST_F(NetProxyTest, ProxyFailuresFailTheConnectAndAuthenticationOnesAreExplained)
{
    struct Case
    {
        const char* name;
        Kind kind;
        int32_t type;
        Failure failure;
        bool giveCredentials;
        int error;
        const char* developerLine; // null: none
    };
    // These texts are the exact developer log lines expected under the NLPX tag for the three
    // authentication failures. Target refusals expect no NLPX line at all.
    const char* required = "Your proxy requires auth, sorry.";
    const char* unknown = "Your proxy requires auth method which we don't understand, sorry.";
    const char* refused = "Proxy wants auth, you gave it to him, but he refused to trust you (authfail).";
    const Case cases[] = {
        {"SOCKS 5 wants a password", Kind::Socks5, zaqProxySocks5, Failure::AuthNeeded, false, EACCES, required},
        {"SOCKS 5 unknown method", Kind::Socks5, zaqProxySocks5, Failure::UnknownMethod, true, EACCES, unknown},
        {"SOCKS 5 refuses the password", Kind::Socks5, zaqProxySocks5, Failure::RefuseCredentials, true, EACCES,
         refused},
        {"SOCKS 5 refuses the target", Kind::Socks5, zaqProxySocks5, Failure::RefuseTarget, false, ECONNREFUSED,
         nullptr},
        {"HTTP wants a password", Kind::Http, zaqProxyHttp11, Failure::AuthNeeded, false, EACCES, required},
        {"HTTP unknown method", Kind::Http, zaqProxyHttp11, Failure::UnknownMethod, true, EACCES, unknown},
        {"HTTP refuses the password", Kind::Http, zaqProxyHttp11, Failure::RefuseCredentials, true, EACCES, refused},
        {"HTTP refuses the target", Kind::Http, zaqProxyHttp11, Failure::RefuseTarget, false, ECONNREFUSED, nullptr},
        {"SOCKS 4 refuses the target", Kind::Socks4, zaqProxySocks4, Failure::RefuseTarget, false, ECONNREFUSED,
         nullptr},
        {"SOCKS 4A refuses the target", Kind::Socks4A, zaqProxySocks4A, Failure::RefuseTarget, false, ECONNREFUSED,
         nullptr},
    };
    for (const Case& test : cases) {
        // The log is cleared for each case, so the NLPX check and the untagged-line count only see
        // lines from this connect.
        log.lines.clear();
        TestProxyServer proxy(test.kind, test.failure);
        proxy.SetCredentials("jan", "tajne-hasło");
        ConnectThrough(test.type, proxy.Port(), test.giveCredentials ? u"jan" : nullptr,
                       test.giveCredentials ? u"tajne-hasło" : nullptr);
        ASSERT_TRUE(WaitFor([] { return g_events.size() >= 2; })) << test.name;
        // After the first two events arrive, the extra wait gives any third event time to show up,
        // so the exact two-code comparison below would catch it.
        QTest::qWait(50);
        ASSERT_EQ(Codes(), (std::vector<uint32_t>{zaqNetConnectError, zaqNetConnectFailed})) << test.name;
        // The error event and the failure event must both carry the same errno value. This is
        // EACCES for authentication problems and ECONNREFUSED when the proxy refuses the target.
        EXPECT_EQ(g_events[0].argument, test.error) << test.name;
        EXPECT_EQ(g_events[1].argument, test.error) << test.name;
        const QStringList lines = log.LinesWithTag(QStringLiteral("NLPX"));
        if (test.developerLine == nullptr)
            EXPECT_TRUE(lines.isEmpty()) << test.name;
        else {
            EXPECT_EQ(lines, QStringList{QString::fromLatin1(test.developerLine)}) << test.name;
            // Besides the single NLPX line, exactly one line with an empty tag is expected.
            EXPECT_EQ(log.LinesWithTag(QString()).size(), 1) << test.name;
        }
        // No handshake may complete on the TLS server, which shows the failed tunnel never reached
        // it.
        EXPECT_EQ(tls->CompletedHandshakes(), 0) << test.name;
        ExpectNoSecretShown(QStringLiteral("tajne-hasło"));
    }
}

TEST_F(NetProxyTest, PlainRequestsAreForwardedByTheHttpProxy)
{
    QTcpServer web;
    ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
    TestProxyServer proxy(Kind::Http);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, proxy.Port());
    ASSERT_TRUE(client.waitForConnected(2000));
    // The request uses the absolute URL form that a client sends to a proxy, and it includes a
    // Proxy-Connection header.
    client.write("GET http://127.0.0.1:" + QByteArray::number(web.serverPort()) +
                 "/upload?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nProxy-Connection: keep-alive\r\n\r\n");
    ASSERT_TRUE(WaitFor([&] { return web.hasPendingConnections(); }));
    QTcpSocket* served = web.nextPendingConnection();
    QByteArray request;
    ASSERT_TRUE(WaitFor([&] {
        request += served->readAll();
        return request.contains("\r\n\r\n");
    }));
    // The forwarded request must use only the path and query, and the Proxy-Connection header must
    // be dropped. Host and the blank line that ends the request stay unchanged.
    EXPECT_EQ(request, "GET /upload?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(proxy.requestsForwarded, 1);
}

TEST_F(NetProxyTest, MicrosocksCarriesTlsWithItsPasswordAndRefusesOthers)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("microsocks"));
    // The test is skipped rather than failed when the microsocks program cannot be found on the
    // path.
    if (program.isEmpty())
        GTEST_SKIP() << "microsocks is not installed (scripts/install-deps installs it)";
    const quint16 port = FreePort();
    QProcess microsocks;
    microsocks.start(program,
                     {QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                      QStringLiteral("-u"), QStringLiteral("jan"), QStringLiteral("-P"), QStringLiteral("sekret")});
    ASSERT_TRUE(microsocks.waitForStarted());
    // Starting the process does not mean it already listens, so this probes the port until a
    // connection succeeds.
    ASSERT_TRUE(WaitFor([port] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(100);
    }));

    ConnectThrough(zaqProxySocks5, port, u"jan", u"sekret", u"localhost");
    ASSERT_TRUE(TlsEstablished());
    EXPECT_EQ(Echo("via microsocks"), "via microsocks");

    struct Case
    {
        const char16_t* user;
        const char16_t* password;
        const char* developerLine;
    };
    // Against the real server, giving no credentials must log the auth-required line, and a wrong
    // password must log the refused line.
    const Case cases[] = {
        {nullptr, nullptr, "Your proxy requires auth, sorry."},
        {u"jan", u"zle", "Proxy wants auth, you gave it to him, but he refused to trust you (authfail)."},
    };
    for (const Case& test : cases) {
        log.lines.clear();
        ConnectThrough(zaqProxySocks5, port, test.user, test.password, u"localhost");
        ASSERT_TRUE(WaitFor([] { return g_events.size() >= 2; })) << test.developerLine;
        EXPECT_EQ(Codes(), (std::vector<uint32_t>{zaqNetConnectError, zaqNetConnectFailed})) << test.developerLine;
        EXPECT_EQ(log.LinesWithTag(QStringLiteral("NLPX")), QStringList{QString::fromLatin1(test.developerLine)});
    }
    // The process is stopped and waited for so it does not outlive the test.
    microsocks.terminate();
    microsocks.waitForFinished();
}
