/*
 * Test base that gives Tlen plug-in tests a live server account and a loaded plug-in. SetUp gives
 * "alice" a contact list on the server and writes the login into the settings file. A test then
 * calls Start, which starts the program with an optional picture port of its own and loads the
 * plug-in, and then LogIn, which sets a status and waits for the roster and an avatar token.
 * TearDown unloads the plug-in only if Start loaded it. The recorded log, the picture port and the
 * loaded flag are shared by these steps.
 */
#pragma once

// The running program with the plug-in's code loaded on its host table, against our own Tlen server with its avatar
// and picture sides; the account "alice" logs in and the tests drive the server.
#include "CorvetProgramFixture.h"

#include "AvatarHttpServer.h"
#include "CorvetPlugin.h"
#include "EventManager.h"
#include "FreePort.h"
#include "FunctionManager.h"
#include "HostTable.h"
#include "PluginFolders.h"
#include "RecordingLogView.h"
#include "SettingsStore.h"
#include "TreeNode.h"

#include "zaq/zaqContactList.h"
#include "zaq/zaqProtocol.h"
#include "zaq/zaqServiceNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Shared timeout for every wait on the server or the plug-in, in milliseconds.
constexpr int kMediaWaitMs = 30000;

class TlenMediaTest : public CorvetProgramTest
{
protected:
    void SetUp() override
    {
        CorvetProgramTest::SetUp();
        QString error;
        QByteArray text = "<accounts><account user='alice' password='tajne'>"
                          "<item jid='bob@tlen.pl'/><item jid='ewa@tlen.pl'/>";
        for (int index = 0; index < 12; ++index)
            text += "<item jid='u" + QByteArray::number(index) + "@tlen.pl'/>";
        text += "</account></accounts>";
        ASSERT_TRUE(accounts.Parse(text, &error)) << error.toStdString();
        // The settings file is named after the running executable's base name, found through
        // /proc/self/exe.
        const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        CSettingsStore store(profile + QFileInfo(exe).completeBaseName() + QStringLiteral(".config"));
        store.SetString(QStringLiteral("Tlen/User"), QStringLiteral("alice@tlen.pl"));
        store.SetString(QStringLiteral("Tlen/Pass"), QStringLiteral("tajne"));
        // Save must report a positive result, or the plug-in would start without a login.
        ASSERT_GT(store.Save(), 0);
        PluginFolders::WritePlugSettings(profile, {});
    }
    void TearDown() override
    {
        // Without this guard, a test that never called Start would unload a plug-in that was never
        // loaded.
        if (loaded)
            CCorvetPlugin::Unload();
        CorvetProgramTest::TearDown();
    }

    // The program, the server and the plug-in; `picturePort` 0 is the server's own.
    void Start(quint16 picturePort = 0)
    {
        options.pictureAuth = QStringLiteral("sekret");
        // Stored before StartProgram because ConfigText reads it.
        m_picturePort = picturePort;
        StartProgram();
        log = std::make_unique<RecordingLogView>();
        CCorvetPlugin::Load(HostTable());
        loaded = true;
    }
    QString ConfigText() const override
    {
        QString text = server->ConfigText();
        // Replaces the server's own PicturePort line: with the server on 5123 and Start(6000), the
        // text gets "PicturePort=6000"; with 0, the text stays as it is.
        if (m_picturePort != 0)
            text.replace(QStringLiteral("PicturePort=%1\n").arg(server->PicturePort()),
                         QStringLiteral("PicturePort=%1\n").arg(m_picturePort));
        return text;
    }

    void LogIn()
    {
        zaqPresence presence{};
        // The size field is filled in after zeroing the rest; the status is 1 and the description
        // is empty.
        presence.size = sizeof(zaqPresence);
        presence.status = 1;
        presence.description = u"";
        const std::u16string service = Plugin().ServiceName(QStringLiteral("PFStatusSet")).toStdU16String();
        g_pFunctionManager->CallService(service.c_str(), reinterpret_cast<zaqWParam>(&presence), 0);
        // The server journal must show alice's roster; on failure the whole journal is printed.
        ASSERT_TRUE(WaitForJournal(QStringLiteral(" roster alice"))) << journal.join(u'\n').toStdString();
        // Login counts as finished only once the plug-in holds an avatar token.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Plugin().Avatars().AvatarToken().isEmpty(); }, kMediaWaitMs));
    }

    // Valid only between Load in Start and Unload in TearDown.
    static CCorvetPlugin& Plugin() { return *CCorvetPlugin::Instance(); }

    bool WaitForLog(const QString& tag, const QString& text, int timeoutMs = kMediaWaitMs)
    {
        // True once any line with the tag contains the text.
        return QTest::qWaitFor([&] { return log->LinesWithTag(tag).filter(text).size() > 0; }, timeoutMs);
    }
    QString AllLogText() const
    {
        QStringList texts;
        for (const LogLine& line : log->lines)
            texts << line.text;
        return texts.join(u'\n');
    }

    // The server must answer "ok"; a failed assertion returns only from Send, not from the calling
    // test.
    void Send(const QString& packet) { ASSERT_EQ(server->RunCommand(QStringLiteral("send alice ") + packet), "ok"); }

    // The contact's item on the list, or null.
    static CTreeNode* Item(const QString& jid)
    {
        // Kept in a local because the contact id holds a pointer into this string during the call.
        const std::u16string id = jid.toStdU16String();
        zaqContactId contact{sizeof(zaqContactId), nullptr, id.c_str(), u"TLEN", Plugin().NetId(), 0, 0, nullptr};
        return reinterpret_cast<CTreeNode*>(
            g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_FND_CONTACT, reinterpret_cast<zaqWParam>(&contact), 0));
    }
    static QString AvatarOf(const QString& jid)
    {
        const CTreeNode* item = Item(jid);
        // Empty when the contact is not on the list.
        return item != nullptr ? item->avatarPath : QString();
    }

    QString CacheFolder() const { return profile + QStringLiteral(".cache/.tlenAvatar/"); }

    std::unique_ptr<RecordingLogView> log;
    bool loaded = false;

private:
    // Zero keeps the server's own picture port.
    quint16 m_picturePort = 0;
};
