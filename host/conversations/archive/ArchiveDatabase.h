#pragma once

#include "ArchiveListSink.h"
#include "ArchiveRows.h"
#include "sqlitedb/Connection.h"
#include "sqlitedb/Transaction.h"

#include "zaq/zaqMessage.h"
#include "zaq/zaqTypes.h"

#include <QString>

#include <exception>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Formats one conversation line as the chat theme does (CThemeParser::Format with the text escaped): `kind` 1 or 3 for
// a received line starting or continuing a run, 2 or 4 for a sent one; `sender` is the own identity of a sent line.
using ChatLineFormatter = std::function<QString(int kind, const zaqMessage& message, const zaqContactId* sender)>;

// The message archive: one SQLite database per profile holding chat lines, single messages and SMS, with UTF-16
// text and 64-bit times. Operations raise sqlitedb::database_error (and std::out_of_range from a reader) to their
// caller, except the deletions, which log what they catch.
//
// Any thread may call any operation. Each operation holds the archive lock (recursive) from its first statement to its
// last. A transaction bracket belongs to the thread that begins it: BeginTransaction takes the lock and the thread
// keeps it until its CommitTransaction or RollbackTransaction, so other threads' operations wait for the bracket.
class CArchiveDatabase
{
public:
    // Registers "Arch/WriteSMS" when the service registry exists.
    CArchiveDatabase();
    ~CArchiveDatabase();
    CArchiveDatabase(const CArchiveDatabase&) = delete;
    CArchiveDatabase& operator=(const CArchiveDatabase&) = delete;

    // Opens the database file (SQLite makes a missing one), creates the tables when the file has none, turns on
    // write-ahead logging with full syncing. A file SQLite calls damaged is set aside and a fresh one made. Any other
    // failure leaves the archive closed and raises sqlitedb::database_error.
    void Open(const QString& file);
    // Closes the connection, discarding an open transaction. A refusal raises sqlitedb::database_error; the archive
    // counts as closed all the same.
    void Close();
    bool IsOpen() const;

    // `conversationId` starts negative; the first line replaces it by the id of the conversation row it creates.
    int WriteChatLine(int32_t& conversationId, const zaqMessage& message);
    int WriteMessage(const QString& contactId, const QString& netClass, const QString& text, const QString& subject,
                     int64_t time, uint32_t flags);
    int WriteSms(const QString& phoneNumber, const QString& text, const QString& extra, int32_t flags, int64_t time);

    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();

    // A missing row leaves the outputs as they were.
    int ReadMessage(int32_t id, QString& text, QString& subject, QString& contactId, QString& netClass, int64_t& time);
    int ReadSms(int32_t id, QString& text, QString& extra, QString& phoneNumber, int64_t& time);
    // The newest conversation with any of `contacts` that started less than `hours` ago: its last `count` lines,
    // newest first. False, with `lines` unchanged, when there is none or the lookup fails.
    bool ReadLastChat(std::vector<ArchivedLine>& lines, const std::vector<FilterEntry>& contacts, int count, int hours);
    // The conversation's lines in the order they were written, each formatted by `format`. A line continues the run
    // of the line before when its flags are the same; a sent line's sender carries the profile name as its display
    // name.
    int ChatToHtml(int32_t id, QString& output, const ChatLineFormatter& format);
    // The same through a chat theme (CThemeParser), its texts escaped. The archive knows no theme: the caller brings
    // the theme library.
    template <typename Theme>
    requires requires(const Theme& theme, const zaqMessage& message) { theme.Format(1, &message, nullptr, 1); }
    int ChatToHtml(int32_t id, QString& output, const Theme& theme)
    {
        return ChatToHtml(id, output,
                          ChatLineFormatter([&theme](int kind, const zaqMessage& message, const zaqContactId* sender) {
                              return theme.Format(kind, &message, sender, 1);
                          }));
    }
    // The conversation as a well-formed XML document (one line after the declaration).
    int ChatToXml(int32_t id, QString& output);

    // An empty contact id or phone number lists every contact's rows; the search text matches as SQL LIKE does
    // ("%" and "_" are wildcards, letters match without regard to ASCII case).
    void ListChats(IArchiveListSink& sink, const QString& contactId, const QString& netClass, const QString& search);
    void ListMessages(IArchiveListSink& sink, const QString& contactId, const QString& netClass, const QString& search);
    void ListSms(IArchiveListSink& sink, const QString& phoneNumber, const QString& search);

    void FillChatContacts(std::vector<FilterEntry>& entries);
    void FillMessageContacts(std::vector<FilterEntry>& entries);
    void FillSmsNumbers(std::vector<FilterEntry>& entries);

    void DeleteMessage(int32_t id);
    void DeleteSms(int32_t id);
    void DeleteChat(int32_t id);

    // The profile name that exports and the preload put beside the lines.
    void SetProfileName(const QString& name);

private:
    void OpenFile(const QString& file);
    void CreateTables();
    void UseWriteAheadLog();
    void SetAside(const QString& file);
    void CloseQuietly();
    void EndBracket(bool commit);
    FilterEntry ConversationContact(int32_t id);
    int32_t NewestConversation(const std::vector<FilterEntry>& contacts, int hours);
    void FillContacts(const char* sql, int columns, std::vector<FilterEntry>& entries);
    QString ProfileName() const;
    template <typename Body> void Delete(const char* what, Body body);
    void DeleteRow(const char* sql, int32_t id);

    sqlitedb::connection m_connection;
    std::unique_ptr<sqlitedb::transaction> m_transaction;
    mutable std::recursive_mutex m_lock;
    std::atomic<std::thread::id> m_bracketOwner;
    QString m_profileName;
    zaqServiceHandle m_writeSmsService = 0;
};

// "Arch/WriteSMS": wParam a zaqSmsArchiveEntry, `owner` the archive. 0 when stored or wParam is null, 1 when nothing
// was written (the failure is logged and shown to the user).
zaqResult archWriteSms(zaqWParam wParam, zaqLParam lParam, void* owner);

// Logs a failed archive operation (tag "ARSQ") and tells the user at level -2 with `userText`, whose %1 becomes
// the error's text.
void ReportArchiveError(const std::exception& error, const QString& userText);

extern CArchiveDatabase* g_pArchive;
