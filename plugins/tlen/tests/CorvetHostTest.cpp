// corvet.plug in the running program against our own Tlen server: loaded by the real plug-in manager, connecting
// through the real connection service (directly, through the scripted proxy and through microsocks), each scripted
// fault of the server, two copies of the plug-in at once, and an unload that leaves nothing behind.
#include "CorvetHostFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

TEST_F(CorvetHostTest, LogsInTakesTheRosterAndEndsTheSession)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"));
    Start();
    RecordingLogView log;
    // sslBeforeStart was taken in Start, so this compares TLS library mappings from before and
    // after the plug-in loaded.
    EXPECT_EQ(IsLibraryLoaded("libssl.so.3"), sslBeforeStart) << "loading the plug-in maps no TLS library";
    LogIn();
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("TLEN")).contains(QStringLiteral("Authorization OK (alice@tlen.pl)")));
    EXPECT_TRUE(HasContact(NetIdOf(0), u"bob@tlen.pl"));
    EXPECT_TRUE(HasContact(NetIdOf(0), u"ewa@tlen.pl"));
    // The plug-in announced its availability once the roster had arrived.
    EXPECT_TRUE(WaitForJournal(QStringLiteral(" recv <presence><show>available</show></presence>")));

    // Status 7 makes the plug-in end its session.
    SetStatus(NetIdOf(0), 7);
    EXPECT_TRUE(WaitForJournal(QStringLiteral(" end"))) << journal.join(u'\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return StatusOf(0) == 7; }, kWaitMs));
    // Waits 3.5 s, longer than the 3 s reconnect delay, so a reconnect would show up as a second
    // accept.
    QTest::qWait(3500);
    EXPECT_EQ(journal.filter(QStringLiteral(" accept")).size(), 1) << "no reconnect after the user's unavailable";
}

// Without "Tlen/Proxy/ZAQ" the plug-in takes the program's proxy settings ("NL/Proxy/Type" is the type less one).
TEST_F(CorvetHostTest, ThroughTheProgramsSocks5Proxy)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"));
    Start();
    TestProxyServer proxy(TestProxyServer::Kind::Socks5);
    // The program's proxy settings are written after Start but before login, and the plug-in reads
    // them when it connects.
    g_pSettingsStore->SetInt(QStringLiteral("NL/Proxy/Enable"), 1);
    g_pSettingsStore->SetInt(QStringLiteral("NL/Proxy/Type"), 2);
    g_pSettingsStore->SetString(QStringLiteral("NL/Proxy/Host"), QStringLiteral("127.0.0.1"));
    g_pSettingsStore->SetString(QStringLiteral("NL/Proxy/Port"), QString::number(proxy.Port()));
    LogIn();
    // A single tunnel was opened, and it led to the server's stream port.
    EXPECT_EQ(proxy.tunnelsOpened, 1);
    EXPECT_EQ(proxy.targetPort, server->StreamPort());
}

TEST_F(CorvetHostTest, ThroughTheProgramsHttpProxyWithCredentials)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"));
    Start();
    // This proxy demands credentials, so the login works only if the plug-in sends the user and
    // password from NL/Proxy.
    TestProxyServer proxy(TestProxyServer::Kind::Http, TestProxyServer::Failure::AuthNeeded);
    proxy.SetCredentials("jan", "sekret");
    g_pSettingsStore->SetInt(QStringLiteral("NL/Proxy/Enable"), 1);
    g_pSettingsStore->SetInt(QStringLiteral("NL/Proxy/Type"), 3);
    g_pSettingsStore->SetInt(QStringLiteral("NL/Proxy/Auth"), 1);
    g_pSettingsStore->SetString(QStringLiteral("NL/Proxy/Host"), QStringLiteral("127.0.0.1"));
    g_pSettingsStore->SetString(QStringLiteral("NL/Proxy/Port"), QString::number(proxy.Port()));
    g_pSettingsStore->SetString(QStringLiteral("NL/Proxy/User"), QStringLiteral("jan"));
    g_pSettingsStore->SetString(QStringLiteral("NL/Proxy/Pass"), QStringLiteral("sekret"));
    LogIn();
    EXPECT_EQ(proxy.tunnelsOpened, 1);
    EXPECT_EQ(proxy.user, QByteArray("jan"));
}

// The plug-in's own proxy settings: "Tlen/Proxy/Type" 2 is SOCKS 5.
TEST_F(CorvetHostTest, ThroughMicrosocks)
{
    const QString microsocks = QStandardPaths::findExecutable(QStringLiteral("microsocks"));
    if (microsocks.isEmpty())
        GTEST_SKIP() << "microsocks is not installed";
    const quint16 port = FreePort();
    // Tlen/Proxy/ZAQ 0 switches the plug-in from the program's proxy settings to its own.
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"),
              {{QStringLiteral("Tlen/Proxy/ZAQ"), 0},
               {QStringLiteral("Tlen/Proxy/Enable"), 1},
               {QStringLiteral("Tlen/Proxy/Type"), 2}},
              {{QStringLiteral("Tlen/Proxy/Host"), QStringLiteral("127.0.0.1")},
               {QStringLiteral("Tlen/Proxy/Port"), QString::number(port)}});
    Start();
    QProcess socks;
    socks.start(microsocks,
                {QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port)});
    ASSERT_TRUE(socks.waitForStarted());
    // Gives microsocks 300 ms to bind its port before the login connects through it.
    QTest::qWait(300);
    LogIn();
    socks.terminate();
    socks.waitForFinished();
}

// Each fault of the server: the plug-in logs it, at worst reconnects (3 s later),
// and is logged in again once the fault is gone, with the status it had.
TEST_F(CorvetHostTest, ScriptedFaultsEndInALogin)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"));
    Start();
    const struct
    {
        const char* fault;
        int withinMs;
    } cases[] = {
        {"split bytes=7 gap=20", kWaitMs},
        {"nul-padding", kWaitMs},
        {"blank-end", kWaitMs},
        {"long-id bytes=2000", kWaitMs},
        {"bad-iv times=1", kWaitMs},
        {"refuse-key times=1", kWaitMs},
        {"close at=key times=1", kWaitMs},
        {"flood at=roster times=1", kWaitMs},
        {"garbage at=login times=1", kWaitMs},
    };
    for (const auto& [fault, withinMs] : cases) {
        SCOPED_TRACE(fault);
        // The journal is cleared so the roster wait counts only this case's login.
        journal.clear();
        // Scripts the fault the server applies to the next connection.
        ASSERT_EQ(server->RunCommand(QStringLiteral("fault ") + QString::fromLatin1(fault)), QStringLiteral("ok"));
        SetStatus(NetIdOf(0), 4);
        EXPECT_TRUE(WaitForJournal(QStringLiteral(" roster alice 2"), 1, withinMs))
            << journal.join(u'\n').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([] { return StatusOf(0) == 4; }, kWaitMs)) << "the status the user chose";
        // Faults are cleared and status 7 is set so each case starts from a disconnected account.
        server->RunCommand(QStringLiteral("clear"));
        SetStatus(NetIdOf(0), 7);
        ASSERT_TRUE(QTest::qWaitFor([] { return StatusOf(0) == 7; }, kWaitMs));
    }
}

TEST_F(CorvetHostTest, RefusedLoginWarnsAndStaysUnavailable)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("złe"));
    Start();
    RecordingLogView log;
    SetStatus(NetIdOf(0), 1);
    ASSERT_TRUE(WaitForJournal(QStringLiteral(" login refused alice")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&log] {
            // The refusal warning is logged without a tag.
            return log.LinesWithTag(QString()).contains(
                QStringLiteral("Błąd autoryzacji na koncie: alice@tlen.pl, sprawdź użytkownika i hasło, dwa razy."));
        },
        kWaitMs));
    QTest::qWait(3500);
    // One accept after 3.5 s shows that a refused login does not trigger a retry.
    EXPECT_EQ(journal.filter(QStringLiteral(" accept")).size(), 1);
    EXPECT_EQ(StatusOf(0), 7);
}

TEST_F(CorvetHostTest, TwoCopiesKeepTheirOwnAccountsAndUnloadLeavesNothing)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"));
    // The second copy gets its own settings file, named after its base name corvet_work.
    AddPlugin(QStringLiteral("corvet_work.plug"), QStringLiteral("carol@tlen.pl"), QStringLiteral("inne"));
    Start();
    const int32_t first = NetIdOf(0);
    const int32_t second = NetIdOf(1);
    ASSERT_NE(first, second);
    SetStatus(first, 1);
    // Different statuses for the two copies check that each keeps its own session.
    SetStatus(second, 4);
    ASSERT_TRUE(WaitForJournal(QStringLiteral(" login alice")));
    ASSERT_TRUE(WaitForJournal(QStringLiteral(" login carol")));
    EXPECT_TRUE(QTest::qWaitFor([] { return StatusOf(0) == 1 && StatusOf(1) == 4; }, kWaitMs));
    EXPECT_TRUE(HasContact(first, u"bob@tlen.pl"));
    // Bob is in alice's roster only, so carol's account does not see him.
    EXPECT_FALSE(HasContact(second, u"bob@tlen.pl"));

    // Plug-ins are stopped from last to first.
    for (int index = g_pPluginManager->Count() - 1; index >= 0; --index)
        g_pPluginManager->StopPlugin(index);
    // Each copy's per-account services are registered under its net id and must be gone after the
    // stop.
    for (const int32_t netId : {first, second})
        for (const char* function : {"PFStatusSet", "PFRawSend"}) {
            const std::u16string name =
                QStringLiteral("TLEN/%1/%2").arg(netId).arg(QLatin1String(function)).toStdU16String();
            EXPECT_EQ(g_pFunctionManager->ServiceExists(name), 0) << function;
        }
    EXPECT_EQ(NetIdOf(0), -1) << "no account is left";
    // Two closes are expected, one per copy's connection.
    EXPECT_TRUE(WaitForJournal(QStringLiteral(" close"), 2));
    EXPECT_EQ(ThreadsNamed("corvet-detect"), 0) << "the detection workers ended with their plug-ins";
}

// The program object is the test's application, made by each test.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
