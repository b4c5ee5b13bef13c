/*
 * Keeps the message archive in one SQLite file: conversations as an index row plus line rows,
 * single messages, and SMS, each written, read, listed, exported and deleted through one
 * connection guarded by a recursive lock. Open prepares that connection by creating the schema on
 * a file without it and switching to write-ahead logging; it then creates the transaction object
 * whose presence IsOpen and the brackets treat as "open". A bracket keeps the lock from
 * BeginTransaction to CommitTransaction or RollbackTransaction, and Close releases a bracket held
 * by its own thread. Lists hand rows to an IArchiveListSink, and the registered SMS service feeds
 * WriteSms.
 */
#include "ArchiveDatabase.h"

#include "sqlitedb/Command.h"
#include "sqlitedb/DatabaseError.h"
#include "sqlitedb/Reader.h"

#include "FunctionManager.h"
#include "LogSink.h"
#include "PrivateFiles.h"

#include "mortar/TextConvert.h"
#include "zaq/zaqArchive.h"

#include <QDateTime>
#include <QFile>

#include <optional>

#include <sqlite3.h>

CArchiveDatabase* g_pArchive = nullptr;

using sqlitedb::command;
using sqlitedb::database_error;
using sqlitedb::reader;

namespace {

const QString kTag = QStringLiteral("ARSQ");

// Yields 0 on a file without the archive schema (including a new empty file) and 1 once the tables
// exist, which decides whether OpenFile runs CreateTables.
const char* const kSchemaTest = "select count(*) from sqlite_master where name='zaq_chat_index';";

// Executed exactly as they stand: older copies of the program read the file by this schema.
const char* const kSchema[] = {
    "create table zaq_chat_index  ( index_id INTEGER NOT NULL PRIMARY KEY,  contact_id TEXT,  contact_net TEXT,  "
    "contact_uuid TEXT,  start_time INTEGER,  flags INT );",
    "create table zaq_chat_data  ( chat_id INTEGER NOT NULL PRIMARY KEY,  index_id INTEGER NOT NULL,  contact_id "
    "TEXT,  contact_net TEXT,  entry_time INTEGER,  entry_text TEXT,  entry_pic BLOB,  entry_flags INT,  flags INT );",
    "CREATE INDEX IX ON zaq_chat_data (index_id) ;",
    "create table zaq_sms_data ( sms_id INTEGER NOT NULL PRIMARY KEY,  phone_number TEXT ,  entry_time INTEGER,  "
    "entry_text TEXT,  entry_extra TEXT,  entry_flags INT,  flags INT );",
    "CREATE INDEX IL ON zaq_sms_data (phone_number) ;",
    "create table zaq_message_data  ( msg_id INTEGER NOT NULL PRIMARY KEY,  contact_id TEXT,  contact_net TEXT,  "
    "entry_time INT,  entry_text TEXT,  entry_subject TEXT,  entry_extra TEXT,  entry_pic BLOB,  entry_flags INT,  "
    "flags INT );",
    "create table zaq_data_table  ( id INTEGER NOT NULL PRIMARY KEY,  field_name TEXT,  field_value BLOB );",
};

// Every text goes in as a parameter; the search keeps LIKE's wildcards.
const QString kLikeSearch = QStringLiteral("LIKE '%' || ? || '%'");

// The one bit that ChatToHtml and ChatToXml test to tell a sent line from a received one; every
// other flag bit is ignored there.
constexpr uint32_t kSentFlag = zaqMessageSent;
constexpr int64_t kSecondsPerHour = 3600;

// Line kinds of the chat theme.
constexpr int kFullReceived = 1;
constexpr int kFullSent = 2;
constexpr int kPartReceived = 3;
constexpr int kPartSent = 4;

void Log(const QString& text, int level)
{
    CLogSink::WriteLog(kTag, text, level);
}

// Only these two codes make Open set the file aside and start a new one; any other open failure
// reaches the caller.
bool IsDamage(int code)
{
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// A wide string of a record: null stays null (stored as NULL), empty stays empty.
QString WideText(const char16_t* text)
{
    const QString copy = FromUtf16(text);
    // A non-null pointer whose conversion comes back as a null QString becomes an empty but
    // non-null string, so it binds as text rather than NULL.
    return text != nullptr && copy.isNull() ? QStringLiteral("") : copy;
}

// LIKE with a NULL pattern matches nothing; an empty search matches every text.
QString SearchText(const QString& search)
{
    return search.isNull() ? QStringLiteral("") : search;
}

// Cuts only U+0020 at both ends, not tabs or other blanks, e.g. "  +48 12 " becomes "+48 12"; a
// null string is returned null.
QString TrimBlanks(const QString& text)
{
    if (text.isNull())
        return text;
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

// XML 1.0 holds tab, line feed, carriage return and every character from U+0020 up except the surrogates, U+FFFE and
// U+FFFF.
bool IsXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

QString EscapeXml(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid surrogate pair is copied whole and the index skips its low half; a lone
        // surrogate falls through and is dropped by the last test.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            escaped += c;
            escaped += text[++i];
            continue;
        }
        // Single quotes are left as they are, which is enough because ChatToXml puts every
        // attribute value in double quotes. Characters XML cannot hold are dropped, e.g. "a<b"
        // followed by U+0001 becomes "a&lt;b".
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else if (c == u'"')
            escaped += QStringLiteral("&quot;");
        else if (!c.isSurrogate() && IsXmlCharacter(c.unicode()))
            escaped += c;
    }
    return escaped;
}

QString ExceptionText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

CArchiveDatabase::CArchiveDatabase()
{
    // Registers with this object as the owner pointer that archWriteSms receives; without a
    // registry the handle stays 0 and the destructor skips removal.
    if (g_pFunctionManager != nullptr)
        m_writeSmsService = g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_ARCH_WRITE_SMS, archWriteSms, this);
}

CArchiveDatabase::~CArchiveDatabase()
{
    if (m_writeSmsService != 0 && g_pFunctionManager != nullptr)
        g_pFunctionManager->RemoveService(m_writeSmsService);
}

void CArchiveDatabase::Open(const QString& file)
{
    std::lock_guard guard(m_lock);
    // A second Open on a live connection is refused instead of replacing it.
    if (m_connection.is_open())
        throw database_error("database is already open");
    try {
        OpenFile(file);
        return;
    } catch (const database_error& error) {
        // The connection is closed before SetAside renames the file, so no handle of this archive
        // is still open on it. A non-damage error leaves the archive closed and is rethrown.
        if (IsDamage(error.code()))
            m_connection.keep_log_on_close();
        CloseQuietly();
        if (!IsDamage(error.code()))
            throw;
        Log(QStringLiteral("The archive is damaged: ") + ExceptionText(error), 0);
    }
    // SetAside sits outside any try: if the rename fails, its error reaches the caller with the
    // connection already closed. The second open gets no further retry.
    SetAside(file);
    try {
        OpenFile(file);
    } catch (...) {
        CloseQuietly();
        throw;
    }
}

void CArchiveDatabase::OpenFile(const QString& file)
{
    // SQLite gives its log and shared index the mode of the database file.
    MakePrivateFile(file);
    m_connection.open(file);
    // The count is read before the journal mode changes and before any table exists, so a
    // brand-new file is recognised as empty.
    const int32_t tables = m_connection.execute_int(kSchemaTest);
    UseWriteAheadLog();
    if (tables == 0) {
        Log(QStringLiteral("There is no archive database, making tables"), 5);
        CreateTables();
    }
    // Created last, so IsOpen and BeginTransaction see an open archive only after the schema and
    // journal settings have been applied.
    m_transaction = std::make_unique<sqlitedb::transaction>(m_connection);
}

// All seven or none: a start-up killed half-way leaves a file without the tables, which the next one makes again.
void CArchiveDatabase::CreateTables()
{
    sqlitedb::transaction creation(m_connection);
    creation.begin();
    for (const char* statement : kSchema)
        m_connection.execute(statement);
    creation.commit();
}

// A writer killed at any moment leaves every committed line: write-ahead logging syncs each commit to the log.
// Where the file system cannot keep the log's shared index, SQLite stays with its rollback journal.
void CArchiveDatabase::UseWriteAheadLog()
{
    QString mode;
    try {
        mode = m_connection.execute_string("PRAGMA journal_mode=WAL;");
    } catch (const database_error& error) {
        mode = ExceptionText(error);
    }
    if (mode.compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
        Log(QStringLiteral("Write-ahead logging refused (%1), the archive keeps the rollback journal").arg(mode), 0);
    // Runs whatever the journal mode is, and a failure here propagates out of OpenFile into Open's
    // handling.
    m_connection.execute("PRAGMA synchronous=FULL;");
}

// The damaged file, with its log and shared index, goes to the first free name of file.damaged, file.damaged.1, ...
void CArchiveDatabase::SetAside(const QString& file)
{
    QString aside = file + QStringLiteral(".damaged");
    // Probes the name and its -wal companion, e.g. with file.damaged and file.damaged.1 taken, the
    // file goes to file.damaged.2.
    for (int n = 1; QFile::exists(aside) || QFile::exists(aside + QStringLiteral("-wal")); ++n)
        aside = file + QStringLiteral(".damaged.") + QString::number(n);
    if (!QFile::rename(file, aside))
        throw database_error("unable to set the damaged database aside", SQLITE_CANTOPEN);
    // Companion files are moved on a best-effort basis; a failed rename here is not checked and
    // does not stop the new archive from opening.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(file + suffix))
            QFile::rename(file + suffix, aside + suffix);
    // An untagged notice at user level -2 that names the new place of the damaged file.
    CLogSink::WriteLog(
        QString(),
        QStringLiteral("Plik archiwum był uszkodzony i został odłożony jako %1. Utworzono nowe archiwum.").arg(aside),
        -2);
}

void CArchiveDatabase::CloseQuietly()
{
    // The transaction object goes before the connection, and close errors are swallowed because
    // this runs on paths that are already handling another failure.
    m_transaction.reset();
    try {
        m_connection.close();
    } catch (const database_error&) {
    }
}

void CArchiveDatabase::Close()
{
    std::lock_guard guard(m_lock);
    // BeginTransaction left one extra hold on the recursive lock; it is dropped here, and the
    // guard drops its own hold at return. A bracket owned by another thread makes Close wait on
    // the guard until that bracket ends.
    if (m_bracketOwner.load() == std::this_thread::get_id()) {
        m_bracketOwner = std::thread::id();
        m_lock.unlock();
    }
    try {
        m_connection.close();
    } catch (...) {
        m_transaction.reset();
        throw;
    }
    // Reset on both paths, so after a failed close IsOpen reports false and BeginTransaction
    // refuses.
    m_transaction.reset();
}

bool CArchiveDatabase::IsOpen() const
{
    std::lock_guard guard(m_lock);
    return m_transaction != nullptr && m_connection.is_open();
}

void CArchiveDatabase::SetProfileName(const QString& name)
{
    std::lock_guard guard(m_lock);
    m_profileName = name;
}

// Reads without taking the lock; ReadLastChat, ChatToHtml and ChatToXml, the only callers, already
// hold it.
QString CArchiveDatabase::ProfileName() const
{
    return m_profileName;
}

int CArchiveDatabase::WriteChatLine(int32_t& conversationId, const zaqMessage& message)
{
    std::lock_guard guard(m_lock);
    const QString contactId = WideText(message.contact.contactId);
    const QString netClass = WideText(message.contact.netClass);
    // A new conversation row takes the contact's text as contact_uuid and the first line's time as
    // start_time. Its id is read back as the highest index_id, which is this insert's row while
    // the lock is held.
    if (conversationId < 0) {
        command conversation(m_connection, "INSERT INTO zaq_chat_index values(NULL, ?, ?, ?, ?, NULL);");
        conversation.bind(1, contactId);
        conversation.bind(2, netClass);
        conversation.bind(3, WideText(message.contact.text));
        conversation.bind(4, message.time);
        conversation.execute();
        conversationId =
            m_connection.execute_int("select index_id from zaq_chat_index ORDER BY index_id DESC LIMIT 0,1;");
    }
    // Column order: chat_id (auto), index_id, contact_id, contact_net, entry_time, entry_text,
    // entry_pic NULL, entry_flags, flags NULL. The flags go in as int32 with their bits unchanged
    // and are read back as uint32.
    command line(m_connection, "INSERT INTO zaq_chat_data values(NULL, ?, ?, ?, ?, ?, NULL, ?, NULL);");
    line.bind(1, conversationId);
    line.bind(2, contactId);
    line.bind(3, netClass);
    line.bind(4, message.time);
    line.bind(5, WideText(message.text));
    line.bind(6, static_cast<int32_t>(message.flags));
    line.execute();
    return 0;
}

int CArchiveDatabase::WriteMessage(const QString& contactId, const QString& netClass, const QString& text,
                                   const QString& subject, int64_t time, uint32_t flags)
{
    std::lock_guard guard(m_lock);
    // The values bind in column order, so time comes before text and subject even though the
    // arguments list it last.
    command insert(m_connection, "INSERT INTO zaq_message_data values(NULL, ?, ?, ?, ?, ?, NULL, NULL, ?, NULL);");
    insert.bind(1, contactId);
    insert.bind(2, netClass);
    insert.bind(3, time);
    insert.bind(4, text);
    insert.bind(5, subject);
    insert.bind(6, static_cast<int32_t>(flags));
    insert.execute();
    return 0;
}

int CArchiveDatabase::WriteSms(const QString& phoneNumber, const QString& text, const QString& extra, int32_t flags,
                               int64_t time)
{
    std::lock_guard guard(m_lock);
    command insert(m_connection, "INSERT INTO zaq_sms_data values(NULL, ?, ?, ?, ?, ?, NULL);");
    // Stored without spaces at either end, e.g. " 600100200 " is kept as "600100200".
    insert.bind(1, TrimBlanks(phoneNumber));
    insert.bind(2, time);
    insert.bind(3, text);
    insert.bind(4, extra);
    insert.bind(5, flags);
    insert.execute();
    return 0;
}

void CArchiveDatabase::BeginTransaction()
{
    // The lock stays held after return; it is released only here on failure or in EndBracket.
    // Because the lock is recursive, this thread's own operations inside the bracket do not block.
    m_lock.lock();
    try {
        if (m_transaction == nullptr)
            throw database_error("database is not open");
        m_transaction->begin();
    } catch (...) {
        m_lock.unlock();
        throw;
    }
    // The owner is recorded only after begin succeeds, so a failed begin leaves no bracket that
    // Close or EndBracket would end.
    m_bracketOwner = std::this_thread::get_id();
}

void CArchiveDatabase::CommitTransaction()
{
    EndBracket(true);
}

void CArchiveDatabase::RollbackTransaction()
{
    EndBracket(false);
}

// A commit that fails rolls the bracket back, so that the thread never leaves a transaction open behind it.
void CArchiveDatabase::EndBracket(bool commit)
{
    // A thread that does not own the bracket is refused before touching the lock it does not hold.
    if (m_bracketOwner.load() != std::this_thread::get_id())
        throw database_error("no transaction of this thread is open");
    // Ownership is cleared before the unlock, so a thread that takes the lock next never sees the
    // previous owner's id.
    auto release = [this] {
        m_bracketOwner = std::thread::id();
        m_lock.unlock();
    };
    try {
        if (m_transaction == nullptr)
            throw database_error("database is not open");
        if (commit)
            m_transaction->commit();
        else
            m_transaction->rollback();
    } catch (...) {
        // A rollback error is swallowed so the caller receives the commit's original exception,
        // and the lock is released on every path once the owner check has passed.
        if (commit && m_transaction != nullptr && m_transaction->is_open()) {
            try {
                m_transaction->rollback();
            } catch (const database_error&) {
            }
        }
        release();
        throw;
    }
    release();
}

int CArchiveDatabase::ReadMessage(int32_t id, QString& text, QString& subject, QString& contactId, QString& netClass,
                                  int64_t& time)
{
    std::lock_guard guard(m_lock);
    command query(m_connection, "SELECT * FROM zaq_message_data WHERE msg_id = ?");
    query.bind(1, id);
    reader row(query);
    if (!row.read())
        return 0;
    // Columns are msg_id, contact_id, contact_net, entry_time, entry_text, entry_subject; 0 is
    // returned whether or not a row was found.
    text = row.getstring(4);
    subject = row.getstring(5);
    contactId = row.getstring(1);
    netClass = row.getstring(2);
    time = row.getint64(3);
    return 0;
}

int CArchiveDatabase::ReadSms(int32_t id, QString& text, QString& extra, QString& phoneNumber, int64_t& time)
{
    std::lock_guard guard(m_lock);
    command query(m_connection, "SELECT * FROM zaq_sms_data WHERE sms_id = ?");
    query.bind(1, id);
    reader row(query);
    if (!row.read())
        return 0;
    // Columns are sms_id, phone_number, entry_time, entry_text, entry_extra.
    text = row.getstring(3);
    extra = row.getstring(4);
    phoneNumber = row.getstring(1);
    time = row.getint64(2);
    return 0;
}

// Takes no lock; each caller holds it. An unknown id raises, which ChatToHtml, ChatToXml and
// ReadLastChat pass on to their caller.
FilterEntry CArchiveDatabase::ConversationContact(int32_t id)
{
    command query(m_connection, "SELECT contact_id, contact_net FROM zaq_chat_index WHERE index_id = ?");
    query.bind(1, id);
    reader row(query);
    if (!row.read())
        throw database_error("nothing to read");
    return {row.getstring(0), row.getstring(1)};
}

int32_t CArchiveDatabase::NewestConversation(const std::vector<FilterEntry>& contacts, int hours)
{
    QStringList conditions;
    // One parenthesised pair per contact, joined by OR. An empty list would leave "()", so
    // ReadLastChat returns before calling with none.
    for (size_t i = 0; i < contacts.size(); ++i)
        conditions << QStringLiteral("(contact_id = ? AND contact_net = ?)");
    command query(m_connection, QStringLiteral("SELECT index_id FROM zaq_chat_index WHERE start_time > ? AND (") +
                                    conditions.join(QStringLiteral(" OR ")) +
                                    QStringLiteral(") ORDER BY start_time DESC LIMIT 0,1;"));
    // The cutoff is computed in 64 bits, e.g. hours 24 at now 1,700,000,000 gives 1,699,913,600;
    // only start_time strictly after it counts. Contacts then fill parameters 2 and 3, 4 and 5,
    // and so on.
    query.bind(1, static_cast<int64_t>(QDateTime::currentSecsSinceEpoch()) - int64_t{hours} * kSecondsPerHour);
    int parameter = 2;
    for (const FilterEntry& contact : contacts) {
        query.bind(parameter++, contact.contactId);
        query.bind(parameter++, contact.netClass);
    }
    reader row(query);
    return row.read() ? row.getint(0) : -1;
}

bool CArchiveDatabase::ReadLastChat(std::vector<ArchivedLine>& lines, const std::vector<FilterEntry>& contacts,
                                    int count, int hours)
{
    std::lock_guard guard(m_lock);
    if (contacts.empty())
        return false;
    int32_t id = -1;
    try {
        id = NewestConversation(contacts, hours);
    } catch (const std::exception& error) {
        Log(QStringLiteral("Looking up the last conversation failed: ") + ExceptionText(error), 0);
        return false;
    }
    if (id < 0)
        return false;
    // Unlike the lookup above, a failure here is not caught and reaches the caller.
    const FilterEntry contact = ConversationContact(id);
    const QString profile = ProfileName();
    command query(m_connection,
                  "SELECT * FROM zaq_chat_data WHERE index_id = ? ORDER BY entry_time DESC, chat_id DESC LIMIT 0,?;");
    query.bind(1, id);
    query.bind(2, int32_t{count});
    reader rows(query);
    while (rows.read())
        lines.push_back({contact.contactId, contact.netClass, profile, rows.getstring(5), rows.getint64(4),
                         static_cast<uint32_t>(rows.getint(7))});
    return true;
}

int CArchiveDatabase::ChatToHtml(int32_t id, QString& output, const ChatLineFormatter& format)
{
    std::lock_guard guard(m_lock);
    output.clear();
    const FilterEntry contact = ConversationContact(id);
    const std::u16string contactId = contact.contactId.toStdU16String();
    const std::u16string netClass = contact.netClass.toStdU16String();
    const std::u16string profile = ProfileName().toStdU16String();
    zaqContactId sender{};
    sender.size = sizeof(zaqContactId);
    // The profile buffer outlives the loop, so the pointer stays valid for every format call.
    sender.reserved = reinterpret_cast<uintptr_t>(profile.c_str());

    command query(m_connection, "SELECT * FROM zaq_chat_data WHERE index_id = ? ORDER BY chat_id");
    query.bind(1, id);
    reader rows(query);
    std::optional<uint32_t> previousFlags;
    while (rows.read()) {
        const QString text = rows.getstring(5);
        zaqMessage message{};
        message.size = sizeof(zaqMessage);
        // The UTF-16 copies and the row text live at least until format returns; null strings are
        // passed as null pointers, not empty text.
        message.contact.contactId = contact.contactId.isNull() ? nullptr : contactId.c_str();
        message.contact.netClass = contact.netClass.isNull() ? nullptr : netClass.c_str();
        message.time = rows.getint64(4);
        message.text = text.isNull() ? nullptr : reinterpret_cast<const char16_t*>(text.utf16());
        message.flags = static_cast<uint32_t>(rows.getint(7));
        // The first line has no previous flags and always starts a run, e.g. flags 0, 0, sent,
        // sent, 0 give kinds 1, 3, 2, 4, 1.
        const bool continuing = previousFlags == message.flags;
        const bool sent = (message.flags & kSentFlag) != 0;
        const int kind = sent ? (continuing ? kPartSent : kFullSent) : (continuing ? kPartReceived : kFullReceived);
        output += format(kind, message, sent ? &sender : nullptr);
        previousFlags = message.flags;
    }
    return 1;
}

int CArchiveDatabase::ChatToXml(int32_t id, QString& output)
{
    std::lock_guard guard(m_lock);
    output.clear();
    const FilterEntry contact = ConversationContact(id);
    // Built in a local string and assigned at the end, so an exception midway leaves output empty,
    // as it was cleared above.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n");
    // The id attribute joins contact id and network with "/", e.g. contact "ann" on net "X" gives
    // id="ann/X".
    xml += QStringLiteral("<chat id=\"") + EscapeXml(contact.contactId + u'/' + contact.netClass) +
           QStringLiteral("\" lname=\"") + EscapeXml(ProfileName()) + QStringLiteral("\">");
    command query(m_connection, "SELECT * FROM zaq_chat_data WHERE index_id = ? ORDER BY chat_id");
    query.bind(1, id);
    reader rows(query);
    while (rows.read()) {
        const bool sent = (static_cast<uint32_t>(rows.getint(7)) & kSentFlag) != 0;
        xml += QStringLiteral("<entry direction=\"") + (sent ? QStringLiteral("sent") : QStringLiteral("recv")) +
               QStringLiteral("\" time=\"") + QString::number(rows.getint64(4)) + QStringLiteral("\">") +
               EscapeXml(rows.getstring(5)) + QStringLiteral("</entry>");
    }
    xml += QStringLiteral("</chat>");
    output = xml;
    return 1;
}

void CArchiveDatabase::ListChats(IArchiveListSink& sink, const QString& contactId, const QString& netClass,
                                 const QString& search)
{
    std::lock_guard guard(m_lock);
    const bool oneContact = !contactId.isEmpty();
    const bool searching = !search.isEmpty();
    QString sql;
    // Without a search only the index table is read. With one, the join keeps conversations having
    // at least one matching line, and DISTINCT lists each of them once.
    if (!searching) {
        sql = QStringLiteral("SELECT index_id, contact_id, start_time, contact_net FROM zaq_chat_index ") +
              (oneContact ? QStringLiteral("WHERE contact_id = ? AND contact_net = ? ") : QString()) +
              QStringLiteral("ORDER BY start_time DESC;");
    } else {
        sql = QStringLiteral("SELECT DISTINCT i.index_id, i.contact_id, i.start_time, i.contact_net FROM "
                             "zaq_chat_index i, zaq_chat_data d WHERE ") +
              (oneContact ? QStringLiteral("i.contact_id = ? AND i.contact_net = ? AND ") : QString()) +
              QStringLiteral("d.entry_text ") + kLikeSearch +
              QStringLiteral(" AND d.index_id = i.index_id ORDER BY start_time DESC;");
    }
    command list(m_connection, sql);
    int parameter = 1;
    if (oneContact) {
        list.bind(parameter++, contactId);
        list.bind(parameter++, netClass);
    }
    // Parameters are numbered in the order the optional clauses appear: contact pair first, then
    // the search text.
    if (searching)
        list.bind(parameter++, search);
    // Prepared once and rebound for each conversation; its reader is closed before the next row
    // binds again.
    command count(m_connection, "SELECT COUNT(index_id) FROM zaq_chat_data WHERE index_id = ?;");
    reader rows(list);
    while (rows.read()) {
        // lineCount stays 0 when the count query returns no row.
        ArchiveChatRow row{rows.getint(0), rows.getstring(1), rows.getint64(2), rows.getstring(3), 0};
        count.bind(1, row.id);
        reader lines(count);
        if (lines.read())
            row.lineCount = lines.getint(0);
        lines.close();
        sink.AddChat(row);
    }
}

void CArchiveDatabase::ListMessages(IArchiveListSink& sink, const QString& contactId, const QString& netClass,
                                    const QString& search)
{
    std::lock_guard guard(m_lock);
    const bool oneContact = !contactId.isEmpty();
    command list(m_connection,
                 QStringLiteral("SELECT msg_id, contact_id, entry_time, entry_flags, contact_net FROM zaq_message_data "
                                "WHERE ") +
                     (oneContact ? QStringLiteral("contact_id = ? AND contact_net = ? AND ") : QString()) +
                     QStringLiteral("entry_text ") + kLikeSearch + QStringLiteral(" ORDER BY entry_time DESC;"));
    int parameter = 1;
    if (oneContact) {
        list.bind(parameter++, contactId);
        list.bind(parameter++, netClass);
    }
    // A null search becomes empty, so the pattern matches every non-null text; rows whose
    // entry_text is NULL never match, because NULL LIKE anything is not true.
    list.bind(parameter, SearchText(search));
    reader rows(list);
    while (rows.read())
        sink.AddMessage({rows.getint(0), rows.getstring(1), rows.getint64(2), static_cast<uint32_t>(rows.getint(3)),
                         rows.getstring(4)});
}

void CArchiveDatabase::ListSms(IArchiveListSink& sink, const QString& phoneNumber, const QString& search)
{
    std::lock_guard guard(m_lock);
    const bool oneNumber = !phoneNumber.isEmpty();
    command list(m_connection,
                 QStringLiteral("SELECT sms_id, phone_number, entry_time, entry_flags FROM zaq_sms_data WHERE ") +
                     (oneNumber ? QStringLiteral("phone_number = ? AND ") : QString()) + QStringLiteral("entry_text ") +
                     kLikeSearch + QStringLiteral(" ORDER BY entry_time DESC;"));
    int parameter = 1;
    if (oneNumber)
        list.bind(parameter++, phoneNumber);
    list.bind(parameter, SearchText(search));
    reader rows(list);
    while (rows.read())
        sink.AddSms({rows.getint(0), rows.getstring(1), rows.getint64(2), rows.getint(3)});
}

void CArchiveDatabase::FillContacts(const char* sql, int columns, std::vector<FilterEntry>& entries)
{
    std::lock_guard guard(m_lock);
    command query(m_connection, sql);
    reader rows(query);
    while (rows.read())
        entries.push_back({rows.getstring(0), columns > 1 ? rows.getstring(1) : QString()});
}

void CArchiveDatabase::FillChatContacts(std::vector<FilterEntry>& entries)
{
    FillContacts("SELECT DISTINCT contact_id, contact_net FROM zaq_chat_index", 2, entries);
}

void CArchiveDatabase::FillMessageContacts(std::vector<FilterEntry>& entries)
{
    FillContacts("SELECT DISTINCT contact_id, contact_net FROM zaq_message_data", 2, entries);
}

void CArchiveDatabase::FillSmsNumbers(std::vector<FilterEntry>& entries)
{
    FillContacts("SELECT DISTINCT phone_number FROM zaq_sms_data", 1, entries);
}

template <typename Body> void CArchiveDatabase::Delete(const char* what, Body body)
{
    // The guard lives inside the try, so it is released during unwinding before the failure is
    // logged; errors are never raised to the caller.
    try {
        std::lock_guard guard(m_lock);
        body();
    } catch (const std::exception& error) {
        Log(QStringLiteral("%1 failed: %2").arg(QString::fromLatin1(what), ExceptionText(error)), 0);
    }
}

void CArchiveDatabase::DeleteMessage(int32_t id)
{
    Delete("DeleteMessage", [&] { DeleteRow("DELETE FROM zaq_message_data WHERE msg_id = ?;", id); });
}

void CArchiveDatabase::DeleteSms(int32_t id)
{
    Delete("DeleteSms", [&] { DeleteRow("DELETE FROM zaq_sms_data WHERE sms_id = ?;", id); });
}

void CArchiveDatabase::DeleteChat(int32_t id)
{
    Delete("DeleteChat", [&] {
        // Lines go before their index row.
        DeleteRow("DELETE FROM zaq_chat_data WHERE index_id = ?;", id);
        DeleteRow("DELETE FROM zaq_chat_index WHERE index_id = ?;", id);
    });
}

void CArchiveDatabase::DeleteRow(const char* sql, int32_t id)
{
    command statement(m_connection, sql);
    statement.bind(1, id);
    statement.execute();
}

zaqResult archWriteSms(zaqWParam wParam, zaqLParam /*lParam*/, void* owner)
{
    // A null entry is answered 0 with nothing written.
    if (wParam == 0)
        return 0;
    const auto* entry = reinterpret_cast<const zaqSmsArchiveEntry*>(wParam);
    auto* archive = static_cast<CArchiveDatabase*>(owner);
    try {
        // Each wide field goes through WideText, so null pointers are stored as NULL and empty
        // strings as empty text.
        archive->WriteSms(WideText(entry->phoneNumber), WideText(entry->text), WideText(entry->extra), entry->flags,
                          entry->time);
        return 0;
    } catch (const std::exception& error) {
        ReportArchiveError(error, QStringLiteral("Nie udało się zapisać SMS-a w archiwum: %1"));
        return 1;
    }
}

void ReportArchiveError(const std::exception& error, const QString& userText)
{
    // One tagged technical line at level 0 and one untagged line at level -2 with the caller's
    // text.
    Log(QStringLiteral("Archive operation failed: ") + ExceptionText(error), 0);
    CLogSink::WriteLog(QString(), userText.arg(ExceptionText(error)), -2);
}
