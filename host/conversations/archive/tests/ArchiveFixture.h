#pragma once

#include "ArchiveDatabase.h"
#include "ArchiveListSink.h"
#include "RecordingLogView.h"

#include "zaq/zaqMessage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

// A listing sink that keeps every row.
struct CollectingSink : IArchiveListSink
{
    void AddChat(const ArchiveChatRow& row) override { chats.push_back(row); }
    void AddMessage(const ArchiveMessageRow& row) override { messages.push_back(row); }
    void AddSms(const ArchiveSmsRow& row) override { sms.push_back(row); }

    std::vector<ArchiveChatRow> chats;
    std::vector<ArchiveMessageRow> messages;
    std::vector<ArchiveSmsRow> sms;
};

// A message as a conversation tab hands it to the archive; the strings must outlive it.
inline zaqMessage ChatMessage(const std::u16string& contactId, const std::u16string& netClass, const char16_t* text,
                              int64_t time, uint32_t flags = zaqMessageReceived | zaqMessageChat)
{
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    message.contact.contactId = contactId.c_str();
    message.contact.netClass = netClass.c_str();
    message.text = text;
    message.time = time;
    message.flags = flags;
    return message;
}

// A new archive in a temporary folder, opened, with the profile name "p" and a log view.
class ArchiveFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        archive.SetProfileName(QStringLiteral("p"));
        archive.Open(File());
    }

    QString File() const { return folder.filePath(QStringLiteral("database.sq3")); }

    // One line in a conversation of its own, answering the conversation's id.
    int32_t WriteConversation(const std::u16string& contactId, const char16_t* text, int64_t time,
                              const std::u16string& netClass = u"TLEN")
    {
        int32_t id = -1;
        archive.WriteChatLine(id, ChatMessage(contactId, netClass, text, time));
        return id;
    }

    // A single integer answered by a second connection of the test's own, as another program would read the file.
    int64_t RawInt(const char* sql) const
    {
        sqlite3* handle = nullptr;
        EXPECT_EQ(sqlite3_open(File().toUtf8().constData(), &handle), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
        const int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        sqlite3_close(handle);
        return value;
    }

    RecordingLogView log;
    QTemporaryDir folder;
    CArchiveDatabase archive;
};
