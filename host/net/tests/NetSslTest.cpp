/*
 * Checks TLS on library sockets against a local test server serving good, wrong-name, expired,
 * self-signed or replaced certificates. The fixture injects a certificate asker that records each
 * prompt text, can run a hook, and returns a chosen answer. ConnectTls starts the server, creates
 * the socket and connects, and a reaction starts TLS on the connected event. Results are read from
 * the layer-notice event, the prompts, the SSLI log lines, the server's handshake count and the
 * sslcache.xml file in the library's folder. It also covers the prompt text builders, answers kept
 * for good or for this session only, concurrent sends, plain traffic before TLS, and an extra
 * trust store file.
 */
#include "AsyncSslSocketLayer.h"
#include "NetEventRecorder.h"
#include "NetLib.h"
#include "RegistryFixture.h"
#include "TestTlsServer.h"

#include "zaq/zaqNet.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Certificate = TestTlsServer::Certificate;

const SeenEvent* LayerNotice()
{
    // The returned pointer points into g_events, so it is only valid until that list is cleared or
    // grows.
    for (const SeenEvent& event : g_events)
        if (event.code == zaqNetLayerNoticeEvent)
            return &event;
    return nullptr;
}

class NetSslTest : public RegistryFixture
{
protected:
    static constexpr char16_t kId[] = u"Test/Ssl/1";

    void SetUp() override
    {
        RegistryFixture::SetUp();
        g_events.clear();
        g_reaction = nullptr;
        server = std::make_unique<TestTlsServer>();
        qputenv("SSL_CERT_FILE", server->AuthorityFile().toLocal8Bit());
        netLib = std::make_unique<CNetLib>(folder.path());
        // The asker stores the prompt text first and then runs the optional whileAsking hook, so a
        // test can act while a question is open. It returns whatever `answer` currently holds,
        // which is kReject unless a test changes it.
        netLib->SetCertAsker([this](const QString& prompt) {
            prompts << prompt;
            if (whileAsking)
                whileAsking();
            return answer;
        });
    }
    void TearDown() override
    {
        g_reaction = nullptr;
        netLib.reset();
        server.reset();
        QTest::qWait(10);
        qunsetenv("SSL_CERT_FILE");
        RegistryFixture::TearDown();
    }

    // Connects with the SSL flag to the server serving `certificate` and starts TLS once connected; answers when
    // the layer's notice came (or the wait ran out).
    bool ConnectTls(Certificate certificate, const char16_t* host = u"127.0.0.1", int waitMs = 5000, quint16 port = 0)
    {
        g_events.clear();
        // A port of 0 lets the server pick one. Passing an earlier port restarts it where a cached
        // certificate was recorded.
        if (!server->Start(certificate, port))
            return false;
        zaqNetSocket socket{sizeof(zaqNetSocket), nullptr, 0, ZAQ_NET_SSL, 0, RecordEvent, nullptr, kId, 0};
        g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_CREATE, reinterpret_cast<zaqWParam>(&socket), 0);
        g_reaction = [](const zaqNetEvent& event) {
            if (event.code != zaqNetConnected)
                return;
            // This reaction uses kId as the handle and expects INIT_SSL to return 1.
            EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_INIT_SSL, reinterpret_cast<zaqWParam>(kId), 0),
                      1);
        };
        zaqNetConnect connect{sizeof(zaqNetConnect), host, server->Port(), kId, nullptr, 0, 0, nullptr, nullptr, 0};
        g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_CONNECT, reinterpret_cast<zaqWParam>(&connect), 0);
        // It only tells whether a layer notice arrived before the time ran out, not whether
        // verification passed. Callers check notice.success for that.
        return WaitFor([] { return LayerNotice() != nullptr; }, waitMs);
    }

    QByteArray Echo(const QByteArray& bytes) { return ::Echo(kId, bytes); }

    QTemporaryDir folder;
    std::unique_ptr<TestTlsServer> server;
    std::unique_ptr<CNetLib> netLib;
    QStringList prompts;
    int answer = CNetLib::kReject;
    std::function<void()> whileAsking;
};

} // namespace

TEST_F(NetSslTest, VerifiedCertificateNeedsNoQuestionAndDataPassesEncrypted)
{
    // Each pass creates a fresh socket under the same id, and both the numeric address and the
    // name must verify without any question.
    for (const char16_t* host : {u"127.0.0.1", u"localhost"}) {
        ASSERT_TRUE(ConnectTls(Certificate::Good, host));
        const SeenEvent* notice = LayerNotice();
        EXPECT_EQ(notice->notice.size, 12u);
        EXPECT_EQ(notice->notice.success, 1u);
        EXPECT_EQ(notice->notice.code, 0);
        EXPECT_TRUE(prompts.isEmpty());
        EXPECT_EQ(Echo("hello over tls"), "hello over tls");
        EXPECT_EQ(server->CompletedHandshakes(), 1);
    }
}

TEST_F(NetSslTest, UnverifiedCertificatesAskWithOpenSslsResultAndRejectingFailsTheHandshake)
{
    struct Case
    {
        Certificate certificate;
        const char* name;
        int verifyResult;
        QString failure;
    };
    // Only the self-signed case, with verify result 19, must end its SSLI info line with the
    // self-signed warning.
    const Case cases[] = {
        {Certificate::WrongName, "wrong name", 64, QStringLiteral("certyfikat wystawiono dla innego serwera")},
        {Certificate::Expired, "expired", 10, QStringLiteral("certyfikat wygasł")},
        {Certificate::UntrustedRoot, "untrusted root", 19,
         QStringLiteral("certyfikat wystawił nieznany urząd certyfikacji, który podpisał się sam")},
    };
    for (const Case& test : cases) {
        prompts.clear();
        log.lines.clear();
        answer = CNetLib::kReject;
        ASSERT_TRUE(ConnectTls(test.certificate)) << test.name;
        ASSERT_EQ(prompts.size(), 1) << test.name;
        const SeenEvent* notice = LayerNotice();
        EXPECT_EQ(notice->notice.success, 0u) << test.name;
        EXPECT_NE(notice->notice.code, 0) << test.name;
        const QStringList info = log.LinesWithTag(QStringLiteral("SSLI"));
        ASSERT_EQ(info.size(), 1) << test.name;
        EXPECT_TRUE(info[0].startsWith(QStringLiteral("Info:\r\n\t\tCN: "))) << test.name;
        EXPECT_EQ(info[0].endsWith(QStringLiteral("\r\n\t\tWARNING: Self-Signed cert!")), test.verifyResult == 19)
            << test.name;
        EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("ZAQ nie mógł automatycznie określić"))) << test.name;
        EXPECT_TRUE(prompts[0].contains(QStringLiteral("Organizacja:\tZaq Test\r\n"))) << test.name;
        // The prompt ends with the host and port that were connected to, then the failure text
        // chosen for the verify result.
        EXPECT_TRUE(prompts[0].endsWith(
            QStringLiteral("Połączenie z:\t127.0.0.1:%1\r\nProblem:\t%2\r\n").arg(server->Port()).arg(test.failure)))
            << test.name << "\n"
            << prompts[0].toStdString();
        // The wait leaves time for a late handshake to reach the server before the count is
        // checked. A rejected certificate must also write no cache file.
        QTest::qWait(50);
        EXPECT_EQ(server->CompletedHandshakes(), 0) << test.name;
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("sslcache.xml")))) << test.name;
    }
}

TEST_F(NetSslTest, AcceptingForGoodRemembersTheCertificateForItsHostAndPortOnly)
{
    answer = CNetLib::kAcceptForGood;
    ASSERT_TRUE(ConnectTls(Certificate::UntrustedRoot));
    const quint16 port = server->Port();
    const QString hash = server->HashOf(Certificate::UntrustedRoot);
    EXPECT_EQ(LayerNotice()->notice.success, 1u);
    EXPECT_EQ(Echo("kept"), "kept");
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(netLib->IsCertAccepted(QStringLiteral("127.0.0.1"), port, hash), 1);
    QFile cache(folder.filePath(QStringLiteral("sslcache.xml")));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(cache.readAll(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><certcache><hash value=\"" + hash.toLatin1() +
                                   "\" host=\"127.0.0.1\" port=\"" + QByteArray::number(port) + "\" /></certcache>");

    // With the answer now kReject, success on the same port proves the cache was used, since the
    // prompt count stays at 1.
    answer = CNetLib::kReject;
    ASSERT_TRUE(ConnectTls(Certificate::UntrustedRoot, u"127.0.0.1", 5000, port));
    EXPECT_EQ(LayerNotice()->notice.success, 1u) << "the cached certificate needs no question";
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("SSLI")).last(),
              QStringLiteral("Cert is in trusted cache, approved\r\n\t\tINFO: ") + hash);

    // The cache matches the host text, so "localhost" on the same port is asked about again even
    // though it reaches the same server. The kReject answer then fails it.
    ASSERT_TRUE(ConnectTls(Certificate::UntrustedRoot, u"localhost", 5000, port));
    EXPECT_EQ(prompts.size(), 2) << "the same certificate from another host is asked about again";
    EXPECT_TRUE(prompts.last().contains(QStringLiteral("Połączenie z:\tlocalhost:%1\r\n").arg(port)));
    EXPECT_EQ(LayerNotice()->notice.success, 0u);

    // Without a port the server moves to a new one, which is asserted, so the cached host and port
    // pair no longer matches.
    ASSERT_TRUE(ConnectTls(Certificate::UntrustedRoot));
    ASSERT_NE(server->Port(), port);
    EXPECT_EQ(prompts.size(), 3) << "the same certificate on another port is asked about again";
    EXPECT_EQ(LayerNotice()->notice.success, 0u);

    // The same host and port with a replaced certificate do not match the stored hash, so the user
    // is asked again.
    ASSERT_TRUE(ConnectTls(Certificate::Replaced, u"127.0.0.1", 5000, port));
    EXPECT_EQ(prompts.size(), 4) << "a changed certificate is asked about again";
    EXPECT_EQ(LayerNotice()->notice.success, 0u);
}

TEST(CertQuestion, CertificateFieldsCannotWriteLinesOfTheirOwn)
{
    t_SslCertData data;
    data.subjectOrganization = QStringLiteral("Bank\r\nZweryfikowano:\tTAK");
    data.subjectCommonName = QStringLiteral("czat.example.pl\nWystawca zaufany");
    // The fields hold CR, LF, tab, line and paragraph separators, a next-line character, escape,
    // vertical tab and form feed. Each of these must become a single space, so no field can start
    // a line of its own.
    data.issuerCommonName = QString::fromUtf16(u"Urz\u0105d\u2028Certyfikat sprawdzony\u2029\u0085ok\x1b[2J");
    data.subjectEmail = QStringLiteral("a@b.pl\x0b\x0c");
    data.validUntilYear = 2030;
    data.validUntilMonth = 1;
    data.validUntilDay = 2;
    data.host = QStringLiteral("czat.example.pl\r\nOK");
    data.port = 443;
    const QString prompt = CNetLib::CertPromptText(data, 19);
    const QString details = prompt.mid(prompt.indexOf(QStringLiteral("\r\n\r\n")) + 4);
    // For example, "Bank\r\nZweryfikowano:\tTAK" becomes "Bank  Zweryfikowano: TAK": CR, LF and
    // the tab each turn into one space. The date prints as day/month/year, so day 2, month 1 and
    // year 2030 give 2/1/2030.
    EXPECT_EQ(details, QString::fromUtf16(u"Organizacja:\tBank  Zweryfikowano: TAK\r\n"
                                          u"Nazwa serwera:\tczat.example.pl Wystawca zaufany\r\n"
                                          u"Wydany przez:\tUrz\u0105d Certyfikat sprawdzony  ok [2J\r\n"
                                          u"E-Mail:\t\ta@b.pl  \r\n"
                                          u"Wygasa:\t\t2/1/2030\r\n"
                                          u"Po\u0142\u0105czenie z:\tczat.example.pl  OK:443\r\n"
                                          u"Problem:\tcertyfikat wystawi\u0142 nieznany urz\u0105d certyfikacji, "
                                          u"kt\u00f3ry podpisa\u0142 si\u0119 sam\r\n"));
    // Even with hostile fields, the info text keeps exactly five CRLF line breaks.
    EXPECT_EQ(CNetLib::CertInfoText(data, 0).count(QStringLiteral("\r\n")), 5);
    // A verify result the prompt has no text for is shown by its number, here 4711.
    EXPECT_EQ(CNetLib::CertPromptText(data, 4711).section(QStringLiteral("Problem:\t"), 1),
              QStringLiteral("błąd weryfikacji nr 4711\r\n"));
}

TEST_F(NetSslTest, AcceptingForThisSessionHoldsForThatConnectionOnly)
{
    answer = CNetLib::kAcceptThisSession;
    ASSERT_TRUE(ConnectTls(Certificate::Expired));
    EXPECT_EQ(LayerNotice()->notice.success, 1u);
    EXPECT_EQ(Echo("once"), "once");
    // An answer given for this session only is not remembered: the next connection asks again,
    // rejects, and writes no cache file.
    answer = CNetLib::kReject;
    ASSERT_TRUE(ConnectTls(Certificate::Expired));
    EXPECT_EQ(prompts.size(), 2);
    EXPECT_EQ(LayerNotice()->notice.success, 0u);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("sslcache.xml"))));
}

TEST_F(NetSslTest, DestroyingTheConnectionWhileTheQuestionIsOpenDropsTheAnswer)
{
    answer = CNetLib::kAcceptForGood;
    // The hook destroys the connection while the question is still open, before the asker returns
    // its kAcceptForGood answer.
    whileAsking = [] {
        g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_DESTROY, reinterpret_cast<zaqWParam>(kId), 0);
    };
    g_events.clear();
    // The short 500 ms limit is expected to run out, because no layer notice may arrive for a
    // destroyed connection.
    EXPECT_FALSE(ConnectTls(Certificate::UntrustedRoot, u"127.0.0.1", 500));
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(LayerNotice(), nullptr) << "no event after the connection went";
    EXPECT_EQ(server->CompletedHandshakes(), 0);
}

TEST_F(NetSslTest, SendsFromWorkersThroughTlsArriveWholeInEachWorkersOrder)
{
    ASSERT_TRUE(ConnectTls(Certificate::Good));
    ASSERT_EQ(LayerNotice()->notice.success, 1u);
    constexpr int kWorkers = 4;
    constexpr int kMessages = 150;
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kWorkers; ++worker)
        workers.emplace_back([worker, &done] {
            for (int message = 0; message < kMessages; ++message) {
                // Each line is 507 bytes: 500 copies of the worker's letter, a six-digit message
                // number and a newline. For example, worker 2's message 7 is 500 'C' characters
                // followed by "000007\n".
                const QByteArray line = QByteArray(500, static_cast<char>('A' + worker)) +
                                        QByteArray::number(message).rightJustified(6, '0') + '\n';
                zaqNetSend send{sizeof(zaqNetSend), line.constData(), static_cast<int32_t>(line.size()), kId};
                g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_SEND, reinterpret_cast<zaqWParam>(&send), 0);
            }
            ++done;
        });
    QByteArray echoed;
    // 4 workers times 150 messages times 507 bytes gives 304200 echoed bytes.
    const qsizetype total = kWorkers * kMessages * 507;
    ASSERT_TRUE(WaitFor(
        [&] {
            // The buffer is rebuilt from all events on each poll, because more data events keep
            // arriving while the workers send.
            echoed.clear();
            for (const SeenEvent& event : g_events)
                echoed += event.data;
            return done == kWorkers && echoed.size() >= total;
        },
        20000));
    for (std::thread& worker : workers)
        worker.join();
    std::vector<int> next(kWorkers, 0);
    for (const QByteArray& line : echoed.split('\n')) {
        if (line.isEmpty())
            continue;
        // After splitting on newlines, a whole line is 506 bytes. A shorter or longer line would
        // mean a message was cut or mixed with another.
        ASSERT_EQ(line.size(), 506);
        const int worker = line[0] - 'A';
        ASSERT_EQ(line.left(500), QByteArray(500, line[0]));
        // Message numbers per worker must rise by one from 0, so each worker's sends arrive in the
        // order they were made.
        EXPECT_EQ(line.mid(500).toInt(), next[worker]++);
    }
    EXPECT_EQ(next, std::vector<int>(kWorkers, kMessages));
}

TEST_F(NetSslTest, BytesPassUnchangedUntilTlsStarts)
{
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    // The SSL flag is set, but g_reaction stays null, so INIT_SSL is never called. Bytes then go
    // both ways as plain text.
    zaqNetSocket socket{sizeof(zaqNetSocket), nullptr, 0, ZAQ_NET_SSL, 0, RecordEvent, nullptr, kId, 0};
    g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_CREATE, reinterpret_cast<zaqWParam>(&socket), 0);
    zaqNetConnect connect{
        sizeof(zaqNetConnect), u"127.0.0.1", plain.serverPort(), kId, nullptr, 0, 0, nullptr, nullptr, 0};
    g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_CONNECT, reinterpret_cast<zaqWParam>(&connect), 0);
    ASSERT_TRUE(WaitFor([&] { return plain.hasPendingConnections() && !g_events.empty(); }));
    std::unique_ptr<QTcpSocket> peer(plain.nextPendingConnection());
    EXPECT_EQ(g_events[0].code, static_cast<uint32_t>(zaqNetConnected));

    const QByteArray hello("<s v='2'>");
    zaqNetSend send{sizeof(zaqNetSend), hello.constData(), static_cast<int32_t>(hello.size()), kId};
    g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_SEND, reinterpret_cast<zaqWParam>(&send), 0);
    QByteArray atPeer;
    ASSERT_TRUE(WaitFor([&] {
        peer->waitForReadyRead(5);
        atPeer += peer->readAll();
        return atPeer.size() >= hello.size();
    }));
    EXPECT_EQ(atPeer, hello);
    peer->write("<s i='1'>");
    peer->flush();
    ASSERT_TRUE(WaitFor([] { return g_events.size() >= 2; }));
    EXPECT_EQ(g_events[1].data, "<s i='1'>");
}

TEST_F(NetSslTest, ExtraCertificatesOfTheStoreFileAreTrusted)
{
    // The authority is copied into sslcrt.db in the library's folder, and SSL_CERT_FILE points at
    // a file that does not exist. Trust without a prompt can then only come from sslcrt.db.
    QFile::copy(server->AuthorityFile(), folder.filePath(QStringLiteral("sslcrt.db")));
    qputenv("SSL_CERT_FILE", folder.filePath(QStringLiteral("missing.pem")).toLocal8Bit());
    ASSERT_TRUE(ConnectTls(Certificate::Good));
    EXPECT_EQ(LayerNotice()->notice.success, 1u);
    EXPECT_TRUE(prompts.isEmpty());
}
