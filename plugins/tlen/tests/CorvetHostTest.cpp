// corvet.plug in the running program against our own Tlen server: loaded by the real plug-in manager, connecting
// through the real connection service (directly, through the scripted proxy and through microsocks), each scripted
// fault of the server, two copies of the plug-in at once, and an unload that leaves nothing behind.
#include "BuildPaths.h"
#include "FunctionManager.h"
#include "LoadedLibraries.h"
#include "PluginFolders.h"
#include "PluginManager.h"
#include "RecordingLogView.h"
#include "ScriptedProfileDialogs.h"
#include "SettingsStore.h"
#include "TemporaryHome.h"
#include "TestProxyServer.h"
#include "TlenAccounts.h"
#include "TlenServer.h"
#include "ZAQApp.h"

#include "zaq/zaqContactList.h"
#include "zaq/zaqProtocol.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace PluginFolders;

namespace {

constexpr int kWaitMs = 20000;

// Threads of this process by the name they gave themselves.
int ThreadsNamed(const QByteArray& name)
{
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

class CorvetHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ScriptedProfileDialogs::Reset();
        g_bStartupFailed = false;
        ASSERT_TRUE(QDir().mkpath(RuntimeDir()));
        QFile::setPermissions(RuntimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", RuntimeDir().toUtf8());
        profile = home.DataHome() + QStringLiteral("/zaq/profiles/Jan/");
        plugins = home.DataHome() + QStringLiteral("/zaq/plugins/");
        ASSERT_TRUE(QDir().mkpath(profile));
        ASSERT_TRUE(QDir().mkpath(plugins));
        options.streamPort = FreePort();
        options.httpPort = FreePort();
        WriteConfig(options.streamPort);
        QString error;
        ASSERT_TRUE(accounts.Parse("<accounts><account user='alice' password='tajne hasło'>"
                                   "<item jid='bob@tlen.pl' name='Bob+Nowak' group='Znajomi'/>"
                                   "<item jid='ewa@tlen.pl' subscription='none' ask='subscribe'/></account>"
                                   "<account user='carol' password='inne'/></accounts>",
                                   &error))
            << error.toStdString();
    }
    void TearDown() override
    {
        if (app != nullptr)
            app->ExitInstance();
        server.reset();
        app.reset();
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // A port nobody listens on now.
    static quint16 FreePort()
    {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        close(probe);
        return ntohs(address.sin_port);
    }

    // The [Tlen] group of zaq.conf: our server for every address of the network, its stream on `port`.
    void WriteConfig(quint16 port)
    {
        ASSERT_TRUE(QDir().mkpath(home.ConfigHome() + QStringLiteral("/zaq")));
        QFile file(home.ConfigHome() + QStringLiteral("/zaq/zaq.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QString http = QStringLiteral("http://127.0.0.1:%1/").arg(options.httpPort);
        file.write(QStringLiteral(
                       "[Tlen]\nServer=127.0.0.1\nPort=%1\nDetectUrl=%24starters.php\nAdvertUrl=%2init_rotate.php\n")
                       .arg(port)
                       .arg(http)
                       .toUtf8());
    }

    // A copy of corvet.plug in the data root's plug-in folder with its account in its own settings file.
    void AddPlugin(const QString& file, const QString& user, const QString& password,
                   const std::vector<std::pair<QString, int32_t>>& ints = {},
                   const std::vector<std::pair<QString, QString>>& strings = {})
    {
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(CORVET_PLUGIN), plugins + file));
        CSettingsStore store(profile + QFileInfo(file).completeBaseName() + QStringLiteral(".config"));
        store.SetString(QStringLiteral("Tlen/User"), user);
        store.SetString(QStringLiteral("Tlen/Pass"), password);
        for (const auto& [key, value] : ints)
            store.SetInt(key, value);
        for (const auto& [key, value] : strings)
            store.SetString(key, value);
        ASSERT_GT(store.Save(), 0);
        plugs.emplace_back(file, QStringLiteral("1"));
    }

    void Start()
    {
        sslBeforeStart = IsLibraryLoaded("libssl.so.3");
        WritePlugSettings(profile, plugs);
        m_argv = {m_program.data()};
        m_argc = 1;
        app = std::make_unique<CZAQApp>(m_argc, m_argv.data());
        ASSERT_TRUE(app->InitInstance());
        // The server runs on the program's event loop, made with the program.
        server = std::make_unique<TlenServer>(accounts, options);
        server->SetJournal([this](const QString& line) { journal << line; });
        QString error;
        ASSERT_TRUE(server->Start(&error)) << error.toStdString();
    }

    // The Tlen accounts the plug-in copies registered, in the order of registration.
    static std::vector<const CProtocolEntry*> TlenEntries()
    {
        std::vector<const CProtocolEntry*> accounts;
        const auto count = g_pFunctionManager->CallService(ZAQ_SERVICE_GET_COUNT, 0, 0);
        for (zaqResult index = 0; index < count; ++index) {
            const auto* entry = reinterpret_cast<const CProtocolEntry*>(
                g_pFunctionManager->CallService(ZAQ_SERVICE_GET_ENTRY, static_cast<zaqWParam>(index), 0));
            if (entry != nullptr && QString::fromUtf16(entry->netClass) == QStringLiteral("TLEN"))
                accounts.push_back(entry);
        }
        return accounts;
    }
    static int32_t NetIdOf(size_t index)
    {
        const auto accounts = TlenEntries();
        return index < accounts.size() ? accounts[index]->netId : -1;
    }
    static int32_t StatusOf(size_t index)
    {
        const auto accounts = TlenEntries();
        return index < accounts.size() ? accounts[index]->status : -1;
    }
    static void SetStatus(int32_t netId, int32_t status)
    {
        zaqPresence presence{};
        presence.size = sizeof(zaqPresence);
        presence.status = status;
        presence.description = u"";
        const std::u16string service = QStringLiteral("TLEN/%1/PFStatusSet").arg(netId).toStdU16String();
        g_pFunctionManager->CallService(service.c_str(), reinterpret_cast<zaqWParam>(&presence), 0);
    }
    bool WaitForJournal(const QString& line, int count = 1, int timeoutMs = kWaitMs)
    {
        return QTest::qWaitFor([&] { return journal.filter(line).size() >= count; }, timeoutMs);
    }
    static bool HasContact(int32_t netId, const char16_t* jid)
    {
        zaqContactId contact{sizeof(zaqContactId), nullptr, jid, u"TLEN", netId, 0, 0, nullptr};
        return g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_FND_CONTACT, reinterpret_cast<zaqWParam>(&contact), 0) !=
               0;
    }

    // Logs in the first copy and waits for its roster.
    void LogIn()
    {
        SetStatus(NetIdOf(0), 1);
        ASSERT_TRUE(WaitForJournal(QStringLiteral(" login alice"))) << journal.join(u'\n').toStdString();
        ASSERT_TRUE(WaitForJournal(QStringLiteral(" roster alice 2")));
        ASSERT_TRUE(QTest::qWaitFor([] { return StatusOf(0) == 1; }, kWaitMs));
    }

    QString RuntimeDir() const { return home.Path() + QStringLiteral("/run"); }

    TemporaryHome home;
    QString profile;
    QString plugins;
    TlenAccounts accounts;
    TlenServer::Options options;
    std::unique_ptr<TlenServer> server;
    QStringList journal;
    std::vector<std::pair<QString, QString>> plugs;
    std::unique_ptr<CZAQApp> app;
    bool sslBeforeStart = false;

private:
    QByteArray m_program = "zaq";
    std::vector<char*> m_argv;
    int m_argc = 0;
};

} // namespace

TEST_F(CorvetHostTest, LogsInTakesTheRosterAndEndsTheSession)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"));
    Start();
    RecordingLogView log;
    EXPECT_EQ(IsLibraryLoaded("libssl.so.3"), sslBeforeStart) << "loading the plug-in maps no TLS library";
    LogIn();
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("TLEN")).contains(QStringLiteral("Authorization OK (alice@tlen.pl)")));
    EXPECT_TRUE(HasContact(NetIdOf(0), u"bob@tlen.pl"));
    EXPECT_TRUE(HasContact(NetIdOf(0), u"ewa@tlen.pl"));
    EXPECT_TRUE(WaitForJournal(QStringLiteral(" recv <presence><show>available</show></presence>")));

    SetStatus(NetIdOf(0), 7);
    EXPECT_TRUE(WaitForJournal(QStringLiteral(" end"))) << journal.join(u'\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return StatusOf(0) == 7; }, kWaitMs));
    QTest::qWait(3500);
    EXPECT_EQ(journal.filter(QStringLiteral(" accept")).size(), 1) << "no reconnect after the user's unavailable";
}

// Without "Tlen/Proxy/ZAQ" the plug-in takes the program's proxy settings ("NL/Proxy/Type" is the type less one).
TEST_F(CorvetHostTest, ThroughTheProgramsSocks5Proxy)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"));
    Start();
    TestProxyServer proxy(TestProxyServer::Kind::Socks5);
    g_pSettingsStore->SetInt(QStringLiteral("NL/Proxy/Enable"), 1);
    g_pSettingsStore->SetInt(QStringLiteral("NL/Proxy/Type"), 2);
    g_pSettingsStore->SetString(QStringLiteral("NL/Proxy/Host"), QStringLiteral("127.0.0.1"));
    g_pSettingsStore->SetString(QStringLiteral("NL/Proxy/Port"), QString::number(proxy.Port()));
    LogIn();
    EXPECT_EQ(proxy.tunnelsOpened, 1);
    EXPECT_EQ(proxy.targetPort, server->StreamPort());
}

TEST_F(CorvetHostTest, ThroughTheProgramsHttpProxyWithCredentials)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"));
    Start();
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
        journal.clear();
        ASSERT_EQ(server->RunCommand(QStringLiteral("fault ") + QString::fromLatin1(fault)), QStringLiteral("ok"));
        SetStatus(NetIdOf(0), 4);
        EXPECT_TRUE(WaitForJournal(QStringLiteral(" roster alice 2"), 1, withinMs))
            << journal.join(u'\n').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([] { return StatusOf(0) == 4; }, kWaitMs)) << "the status the user chose";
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
            return log.LinesWithTag(QString()).contains(
                QStringLiteral("Błąd autoryzacji na koncie: alice@tlen.pl, sprawdź użytkownika i hasło, dwa razy."));
        },
        kWaitMs));
    QTest::qWait(3500);
    EXPECT_EQ(journal.filter(QStringLiteral(" accept")).size(), 1);
    EXPECT_EQ(StatusOf(0), 7);
}

TEST_F(CorvetHostTest, TwoCopiesKeepTheirOwnAccountsAndUnloadLeavesNothing)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"));
    AddPlugin(QStringLiteral("corvet_work.plug"), QStringLiteral("carol@tlen.pl"), QStringLiteral("inne"));
    Start();
    const int32_t first = NetIdOf(0);
    const int32_t second = NetIdOf(1);
    ASSERT_NE(first, second);
    SetStatus(first, 1);
    SetStatus(second, 4);
    ASSERT_TRUE(WaitForJournal(QStringLiteral(" login alice")));
    ASSERT_TRUE(WaitForJournal(QStringLiteral(" login carol")));
    EXPECT_TRUE(QTest::qWaitFor([] { return StatusOf(0) == 1 && StatusOf(1) == 4; }, kWaitMs));
    EXPECT_TRUE(HasContact(first, u"bob@tlen.pl"));
    EXPECT_FALSE(HasContact(second, u"bob@tlen.pl"));

    for (int index = g_pPluginManager->Count() - 1; index >= 0; --index)
        g_pPluginManager->StopPlugin(index);
    for (const int32_t netId : {first, second})
        for (const char* function : {"PFStatusSet", "PFRawSend"}) {
            const std::u16string name =
                QStringLiteral("TLEN/%1/%2").arg(netId).arg(QLatin1String(function)).toStdU16String();
            EXPECT_EQ(g_pFunctionManager->ServiceExists(name), 0) << function;
        }
    EXPECT_EQ(NetIdOf(0), -1) << "no account is left";
    EXPECT_TRUE(WaitForJournal(QStringLiteral(" close"), 2));
    EXPECT_EQ(ThreadsNamed("corvet-detect"), 0) << "the detection workers ended with their plug-ins";
}

// The program object is the test's application, made by each test.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
