#pragma once
// The running program against our own Tlen server on the program's event loop, in a temporary home: what the
// fixtures of the tests that start the program share. The server takes free ports of its own before the program
// starts, and zaq.conf names it for every address of the network.
#include "FunctionManager.h"
#include "ProgramRunSetup.h"
#include "TemporaryHome.h"
#include "TlenAccounts.h"
#include "TlenServer.h"
#include "ZAQApp.h"

#include "zaq/zaqContact.h"
#include "zaq/zaqProtocol.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline constexpr int kProgramWaitMs = 30000;

class CorvetProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PrepareProgramRun(RuntimeDir());
        profile = home.DataHome() + QStringLiteral("/zaq/profiles/Jan/");
        ASSERT_TRUE(QDir().mkpath(profile));
    }
    void TearDown() override
    {
        if (app != nullptr)
            app->ExitInstance();
        server.reset();
        app.reset();
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // The program's object, the server on its event loop with the accounts and options, zaq.conf, and the
    // program's start.
    void StartProgram()
    {
        m_argv = {m_program.data()};
        m_argc = 1;
        app = std::make_unique<CZAQApp>(m_argc, m_argv.data());
        server = std::make_unique<TlenServer>(accounts, options);
        server->SetJournal([this](const QString& line) {
            journal << line;
            Journaled(line);
        });
        QString error;
        ASSERT_TRUE(server->Start(&error)) << error.toStdString();
        ASSERT_TRUE(QDir().mkpath(home.ConfigHome() + QStringLiteral("/zaq")));
        QFile config(home.ConfigHome() + QStringLiteral("/zaq/zaq.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(ConfigText().toUtf8());
        config.close();
        ASSERT_TRUE(app->InitInstance());
    }
    // What zaq.conf holds: the server's own [Tlen] group.
    virtual QString ConfigText() const { return server->ConfigText(); }
    // Each line of the server's journal as it is written; a "send" line comes before the packet goes out.
    virtual void Journaled(const QString& /*line*/) {}

    bool WaitForJournal(const QString& line, int count = 1, int timeoutMs = kProgramWaitMs)
    {
        return QTest::qWaitFor([&] { return journal.filter(line).size() >= count; }, timeoutMs);
    }

    // The Tlen accounts the plug-in registered, in the order of registration.
    static std::vector<const CProtocolEntry*> TlenEntries()
    {
        std::vector<const CProtocolEntry*> entries;
        const auto count = g_pFunctionManager->CallService(ZAQ_SERVICE_GET_COUNT, 0, 0);
        for (zaqResult index = 0; index < count; ++index) {
            const auto* entry = reinterpret_cast<const CProtocolEntry*>(
                g_pFunctionManager->CallService(ZAQ_SERVICE_GET_ENTRY, static_cast<zaqWParam>(index), 0));
            if (entry != nullptr && QString::fromUtf16(entry->netClass) == QStringLiteral("TLEN"))
                entries.push_back(entry);
        }
        return entries;
    }
    static int32_t NetIdOf(size_t index)
    {
        const auto entries = TlenEntries();
        return index < entries.size() ? entries[index]->netId : -1;
    }
    static int32_t StatusOf(size_t index)
    {
        const auto entries = TlenEntries();
        return index < entries.size() ? entries[index]->status : -1;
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

    // Threads of this process by the name they gave themselves.
    static int ThreadsNamed(const QByteArray& name)
    {
        int count = 0;
        for (const QString& task :
             QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
                ++count;
        }
        return count;
    }

    QString RuntimeDir() const { return home.Path() + QStringLiteral("/run"); }

    TemporaryHome home;
    QString profile;
    TlenAccounts accounts;
    TlenServer::Options options;
    std::unique_ptr<TlenServer> server;
    QStringList journal;
    std::unique_ptr<CZAQApp> app;

private:
    QByteArray m_program = "zaq";
    std::vector<char*> m_argv;
    int m_argc = 0;
};
