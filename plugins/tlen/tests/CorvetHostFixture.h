#pragma once
// The running program with corvet.plug copies in the user's data root and our own Tlen server on the program's
// event loop: the fixture of the tests that drive the real plug-in manager, host services and connection service.
#include "CorvetProgramFixture.h"

#include "BuildPaths.h"
#include "FreePort.h"
#include "LoadedLibraries.h"
#include "PluginFolders.h"
#include "PluginManager.h"
#include "RecordingLogView.h"
#include "SettingsStore.h"
#include "TestProxyServer.h"

#include "zaq/zaqContactList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

inline constexpr int kWaitMs = 20000;

class CorvetHostTest : public CorvetProgramTest
{
protected:
    void SetUp() override
    {
        CorvetProgramTest::SetUp();
        plugins = home.DataHome() + QStringLiteral("/zaq/plugins/");
        ASSERT_TRUE(QDir().mkpath(plugins));
        QString error;
        ASSERT_TRUE(accounts.Parse("<accounts><account user='alice' password='tajne hasło'>"
                                   "<item jid='bob@tlen.pl' name='Bob+Nowak' group='Znajomi'/>"
                                   "<item jid='ewa@tlen.pl' subscription='none' ask='subscribe'/></account>"
                                   "<account user='carol' password='inne'/></accounts>",
                                   &error))
            << error.toStdString();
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
        StartProgram();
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

    QString plugins;
    std::vector<std::pair<QString, QString>> plugs;
    bool sslBeforeStart = false;
};
