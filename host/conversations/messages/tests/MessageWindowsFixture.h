/*
 * Shared scaffolding for both window tests. RecordingHost stands in for the window host,
 * MessageRows collects archive rows, and MessageWindowsFixture points the global settings store,
 * archive and protocol manager at objects in a temporary folder. SetUp creates each object before
 * publishing its global. TearDown nulls each global before freeing its object, in reverse order.
 * The helpers read the archive back, break or restore its message inserts through a separate
 * SQLite connection, and pick out user-facing log lines.
 */
#pragma once

#include "ArchiveDatabase.h"
#include "ArchiveListSink.h"
#include "ContactRef.h"
#include "ProtocolManager.h"
#include "RegistryFixture.h"
#include "SendWindowHost.h"
#include "SettingsStore.h"

#include "zaq/zaqMessage.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

// Records what the single-message windows ask of their host.
class RecordingHost : public ISendWindowHost
{
public:
    // A null contact is recorded as a default CContactRef, so each call adds exactly one entry.
    void OpenSendWindow(const zaqContactId* contact) override
    {
        CContactRef reference;
        if (contact != nullptr)
            reference.Assign(*contact);
        opened.push_back(reference);
    }
    void RemoveSendWindow(CWndMessageSend* window) override { removed.push_back(window); }

    std::vector<CContactRef> opened;
    std::vector<CWndMessageSend*> removed;
};

// Every single message of the archive, in the order written.
struct MessageRows : IArchiveListSink
{
    void AddMessage(const ArchiveMessageRow& row) override { rows.push_back(row); }
    std::vector<ArchiveMessageRow> rows;
};

// Fresh registries, a settings store, an open archive in a temporary folder, and the accounts TLEN 1 (user id
// "ja@tlen.pl"), TLEN 2, GG 1 and a hidden META 1.
class MessageWindowsFixture : public RegistryFixture
{
protected:
    // An assertion failure on the folder stops SetUp before any global is set.
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        settings = std::make_unique<CSettingsStore>(folder.filePath(QStringLiteral("zaq.config")));
        g_pSettingsStore = settings.get();
        archive = std::make_unique<CArchiveDatabase>();
        archive->Open(ArchiveFile());
        g_pArchive = archive.get();
        protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();
        // The order of these calls fixes which TLEN account is 1 and which is 2. SetInfo then
        // gives TLEN 1 the user id that its display text shows.
        AddAccount(u"TLEN", u"Tlen", 0);
        AddAccount(u"TLEN", u"Tlen", 0);
        AddAccount(u"GG", u"Gadu-Gadu", 0);
        AddAccount(u"META", u"Meta", 3);
        zaqAccountInfo info{sizeof(zaqAccountInfo), u"ja@tlen.pl", u"s1", u"TLEN", 1};
        protocols->SetInfo(&info);
    }
    // Each global is cleared before its object is freed, so nothing can reach a dangling pointer
    // between the two steps.
    void TearDown() override
    {
        g_pProtocolManager = nullptr;
        protocols.reset();
        g_pArchive = nullptr;
        archive.reset();
        g_pSettingsStore = nullptr;
        settings.reset();
        RegistryFixture::TearDown();
    }

    void AddAccount(const char16_t* netClass, const char16_t* name, uint32_t flags)
    {
        zaqProtocol protocol{};
        protocol.size = sizeof(zaqProtocol);
        protocol.netClass = netClass;
        protocol.name = name;
        protocol.flags = flags;
        protocols->AddProtocol(&protocol);
    }

    QString ArchiveFile() const { return folder.filePath(QStringLiteral("database.sq3")); }

    std::vector<ArchiveMessageRow> Rows() const
    {
        MessageRows sink;
        archive->ListMessages(sink, QString(), QString(), QString());
        return sink.rows;
    }

    // Statements run by a connection of the test's own, as another program would change the file.
    void RunSql(const char* sql) const
    {
        // A connection separate from the archive's own. ASSERT_EQ returns from this void helper if
        // the open fails.
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(ArchiveFile().toUtf8().constData(), &handle), SQLITE_OK);
        char* error = nullptr;
        // The SQLite error text, if any, is streamed into the failure message and then freed.
        // sqlite3_free accepts null.
        EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, &error), SQLITE_OK) << (error != nullptr ? error : "");
        sqlite3_free(error);
        sqlite3_close(handle);
    }
    void RefuseMessageRows() const
    {
        // The trigger aborts every insert into zaq_message_data with the message 'refused', which
        // the tests then look for in the user-facing error. AcceptMessageRows drops it again.
        RunSql("CREATE TRIGGER refuse BEFORE INSERT ON zaq_message_data BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    void AcceptMessageRows() const { RunSql("DROP TRIGGER refuse;"); }

    // Collects the text of log lines at level -2, the ones the tests treat as errors shown to the
    // user.
    QStringList UserErrors() const
    {
        QStringList texts;
        for (const LogLine& line : log.lines)
            if (line.level == -2)
                texts << line.text;
        return texts;
    }

    QTemporaryDir folder;
    std::unique_ptr<CSettingsStore> settings;
    std::unique_ptr<CArchiveDatabase> archive;
    std::unique_ptr<CProtocolManager> protocols;
    RecordingHost host;
};
