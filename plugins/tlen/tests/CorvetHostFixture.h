#pragma once
// The running program with corvet.plug copies in the user's data root and our own Tlen server on the program's
// event loop: the fixture of the tests that drive the real plug-in manager, host services and connection service.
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

inline constexpr int kWaitMs = 20000;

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
        PluginFolders::WritePlugSettings(profile, plugs);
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
