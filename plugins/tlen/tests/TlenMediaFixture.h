#pragma once

// The running program with the plug-in's code loaded on its host table, against our own Tlen server with its avatar
// and picture sides; the account "alice" logs in and the tests drive the server.
#include "AvatarHttpServer.h"
#include "CorvetPlugin.h"
#include "EventManager.h"
#include "FunctionManager.h"
#include "HostTable.h"
#include "PluginFolders.h"
#include "RecordingLogView.h"
#include "ScriptedProfileDialogs.h"
#include "SettingsStore.h"
#include "TemporaryHome.h"
#include "TlenAccounts.h"
#include "TlenServer.h"
#include "TreeNode.h"
#include "ZAQApp.h"

#include "zaq/zaqContactList.h"
#include "zaq/zaqProtocol.h"
#include "zaq/zaqServiceNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

constexpr int kMediaWaitMs = 30000;

class TlenMediaTest : public testing::Test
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
        ASSERT_TRUE(QDir().mkpath(profile));
        options.streamPort = FreePort();
        options.httpPort = FreePort();
        options.avatarPort = FreePort();
        options.picturePort = FreePort();
        QString error;
        QByteArray text = "<accounts><account user='alice' password='tajne'>"
                          "<item jid='bob@tlen.pl'/><item jid='ewa@tlen.pl'/>";
        for (int index = 0; index < 12; ++index)
            text += "<item jid='u" + QByteArray::number(index) + "@tlen.pl'/>";
        text += "</account></accounts>";
        ASSERT_TRUE(accounts.Parse(text, &error)) << error.toStdString();
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        CSettingsStore store(profile + QFileInfo(exe).completeBaseName() + QStringLiteral(".config"));
        store.SetString(QStringLiteral("Tlen/User"), QStringLiteral("alice@tlen.pl"));
        store.SetString(QStringLiteral("Tlen/Pass"), QStringLiteral("tajne"));
        ASSERT_GT(store.Save(), 0);
        PluginFolders::WritePlugSettings(profile, {});
    }
    void TearDown() override
    {
        if (loaded)
            CCorvetPlugin::Unload();
        if (app != nullptr)
            app->ExitInstance();
        server.reset();
        app.reset();
        qunsetenv("XDG_RUNTIME_DIR");
    }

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

    void WriteConfig(quint16 picturePort)
    {
        ASSERT_TRUE(QDir().mkpath(home.ConfigHome() + QStringLiteral("/zaq")));
        QFile file(home.ConfigHome() + QStringLiteral("/zaq/zaq.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QString http = QStringLiteral("http://127.0.0.1:%1/").arg(options.httpPort);
        file.write(QStringLiteral("[Tlen]\nServer=127.0.0.1\nPort=%1\nDetectUrl=%24starters.php\n"
                                  "AdvertUrl=%2init_rotate.php\nAvatarUrl=http://127.0.0.1:%3\n"
                                  "PictureServer=127.0.0.1\nPicturePort=%4\nPictureAuth=sekret\n")
                       .arg(options.streamPort)
                       .arg(http)
                       .arg(options.avatarPort)
                       .arg(picturePort)
                       .toUtf8());
    }

    // The program, the server and the plug-in; `picturePort` 0 is the server's own.
    void Start(quint16 picturePort = 0)
    {
        options.pictureAuth = QStringLiteral("sekret");
        WriteConfig(picturePort != 0 ? picturePort : options.picturePort);
        m_argv = {m_program.data()};
        m_argc = 1;
        app = std::make_unique<CZAQApp>(m_argc, m_argv.data());
        ASSERT_TRUE(app->InitInstance());
        server = std::make_unique<TlenServer>(accounts, options);
        server->SetJournal([this](const QString& line) { journal << line; });
        QString error;
        ASSERT_TRUE(server->Start(&error)) << error.toStdString();
        log = std::make_unique<RecordingLogView>();
        CCorvetPlugin::Load(HostTable());
        loaded = true;
    }

    void LogIn()
    {
        zaqPresence presence{};
        presence.size = sizeof(zaqPresence);
        presence.status = 1;
        presence.description = u"";
        const std::u16string service = Plugin().ServiceName(QStringLiteral("PFStatusSet")).toStdU16String();
        g_pFunctionManager->CallService(service.c_str(), reinterpret_cast<zaqWParam>(&presence), 0);
        ASSERT_TRUE(WaitForJournal(QStringLiteral(" roster alice"))) << journal.join(u'\n').toStdString();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Plugin().Avatars().AvatarToken().isEmpty(); }, kMediaWaitMs));
    }

    static CCorvetPlugin& Plugin() { return *CCorvetPlugin::Instance(); }

    bool WaitForJournal(const QString& line, int count = 1, int timeoutMs = kMediaWaitMs)
    {
        return QTest::qWaitFor([&] { return journal.filter(line).size() >= count; }, timeoutMs);
    }
    bool WaitForLog(const QString& tag, const QString& text, int timeoutMs = kMediaWaitMs)
    {
        return QTest::qWaitFor([&] { return log->LinesWithTag(tag).filter(text).size() > 0; }, timeoutMs);
    }
    QString AllLogText() const
    {
        QStringList texts;
        for (const LogLine& line : log->lines)
            texts << line.text;
        return texts.join(u'\n');
    }

    void Send(const QString& packet) { ASSERT_EQ(server->RunCommand(QStringLiteral("send alice ") + packet), "ok"); }

    // The contact's item on the list, or null.
    static CTreeNode* Item(const QString& jid)
    {
        const std::u16string id = jid.toStdU16String();
        zaqContactId contact{sizeof(zaqContactId), nullptr, id.c_str(), u"TLEN", Plugin().NetId(), 0, 0, nullptr};
        return reinterpret_cast<CTreeNode*>(
            g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_FND_CONTACT, reinterpret_cast<zaqWParam>(&contact), 0));
    }
    static QString AvatarOf(const QString& jid)
    {
        const CTreeNode* item = Item(jid);
        return item != nullptr ? item->avatarPath : QString();
    }

    QString CacheFolder() const { return profile + QStringLiteral(".cache/.tlenAvatar/"); }
    QString RuntimeDir() const { return home.Path() + QStringLiteral("/run"); }

    TemporaryHome home;
    QString profile;
    TlenAccounts accounts;
    TlenServer::Options options;
    std::unique_ptr<TlenServer> server;
    std::unique_ptr<RecordingLogView> log;
    QStringList journal;
    std::unique_ptr<CZAQApp> app;
    bool loaded = false;

private:
    QByteArray m_program = "zaq";
    std::vector<char*> m_argv;
    int m_argc = 0;
};
