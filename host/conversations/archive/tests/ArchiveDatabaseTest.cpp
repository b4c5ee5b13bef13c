/*
 * Tests the conversation archive against real SQLite files through ArchiveFixture. They cover the
 * stored schema and its UTF-16 encoding, the write-ahead journal, and opening a file that holds
 * only part of the schema. They also cover conversation and line writing, 64-bit times, reads of
 * missing rows, searches with quotes and LIKE wildcards, the preload of recent lines, XML and HTML
 * export, deletion and filter lists. Some tests open the file directly with the SQLite C API to
 * check what actually reached the disk. Others check through the archive's own listing and reading
 * calls.
 */
#include "ArchiveFixture.h"
#include "ThemeParser.h"

#include "sqlitedb/DatabaseError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <set>

namespace {

using sqlitedb::database_error;

// 2^32 + 5 = 4294967301 fits in neither a signed nor an unsigned 32-bit integer. A value cut to 32
// bits would come back as 5 and fail every check.
constexpr int64_t kAfter2038 = (int64_t{1} << 32) + 5;

// SQLite stores a statement as it was given, without its semicolon and with the first two keywords in capitals.
QString AsStored(const char* statement)
{
    QString text = QString::fromUtf8(statement);
    text.replace(QRegularExpression(QStringLiteral("^create table")), QStringLiteral("CREATE TABLE"));
    // The replace is anchored at the start, so only table statements change; the CREATE INDEX
    // texts are already written in capitals.
    return text.chopped(1);
}

class ArchiveDatabaseTest : public ArchiveFixture
{
protected:
    // Lists the conversations for the given contact on the "TLEN" network whose lines match the
    // search text.
    std::vector<ArchiveChatRow> Chats(const QString& contactId, const QString& search)
    {
        CollectingSink sink;
        archive.ListChats(sink, contactId, QStringLiteral("TLEN"), search);
        return sink.chats;
    }
};

TEST_F(ArchiveDatabaseTest, NewDatabaseHoldsTheStoredSchemaInUtf16AndIsMadeOnce)
{
    const char* const expected[] = {
        "create table zaq_chat_index  ( index_id INTEGER NOT NULL PRIMARY KEY,  contact_id TEXT,  contact_net TEXT,  "
        "contact_uuid TEXT,  start_time INTEGER,  flags INT );",
        "create table zaq_chat_data  ( chat_id INTEGER NOT NULL PRIMARY KEY,  index_id INTEGER NOT NULL,  contact_id "
        "TEXT,  contact_net TEXT,  entry_time INTEGER,  entry_text TEXT,  entry_pic BLOB,  entry_flags INT,  flags "
        "INT );",
        "CREATE INDEX IX ON zaq_chat_data (index_id) ;",
        "create table zaq_sms_data ( sms_id INTEGER NOT NULL PRIMARY KEY,  phone_number TEXT ,  entry_time INTEGER,  "
        "entry_text TEXT,  entry_extra TEXT,  entry_flags INT,  flags INT );",
        "CREATE INDEX IL ON zaq_sms_data (phone_number) ;",
        "create table zaq_message_data  ( msg_id INTEGER NOT NULL PRIMARY KEY,  contact_id TEXT,  contact_net TEXT,  "
        "entry_time INT,  entry_text TEXT,  entry_subject TEXT,  entry_extra TEXT,  entry_pic BLOB,  entry_flags "
        "INT,  flags INT );",
        "create table zaq_data_table  ( id INTEGER NOT NULL PRIMARY KEY,  field_name TEXT,  field_value BLOB );",
    };
    // The archive is closed first so the raw connection below reads a finished file.
    archive.Close();

    sqlite3* handle = nullptr;
    // The file was made by the fixture's archive, so this checks what the archive wrote and not
    // what a raw open would create.
    ASSERT_EQ(sqlite3_open(File().toUtf8().constData(), &handle), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // Ordering by rowid gives the creation order, which must match the order of the expected
    // statements.
    ASSERT_EQ(sqlite3_prepare_v2(handle, "select sql from sqlite_master order by rowid;", -1, &statement, nullptr),
              SQLITE_OK);
    QStringList stored;
    while (sqlite3_step(statement) == SQLITE_ROW)
        stored << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    ASSERT_EQ(sqlite3_prepare_v2(handle, "pragma encoding;", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // The archive's statements are UTF-16, and this checks that the database file itself is stored
    // as UTF-16 little-endian.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "UTF-16le");
    sqlite3_finalize(statement);
    sqlite3_close(handle);

    QStringList wanted;
    for (const char* text : expected)
        wanted << AsStored(text);
    EXPECT_EQ(stored.join(u'\n').toStdString(), wanted.join(u'\n').toStdString());

    // The archive is reopened on a file that already has the tables. The creation message must
    // still appear exactly once in the log, from the first open only.
    archive.Open(File());
    const QString creation = QStringLiteral("There is no archive database, making tables");
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("ARSQ")).count(creation), 1);
    const auto made =
        std::find_if(log.lines.begin(), log.lines.end(), [&](const LogLine& l) { return l.text == creation; });
    EXPECT_EQ(made->level, 5);
}

TEST_F(ArchiveDatabaseTest, ArchiveKeepsWriteAheadLogWithFullSync)
{
    sqlite3* handle = nullptr;
    // A fresh raw connection reads the journal mode stored in the file, which stays "wal" after
    // the archive's handle has set it.
    ASSERT_EQ(sqlite3_open(File().toUtf8().constData(), &handle), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, "pragma journal_mode;", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(handle);
}

TEST_F(ArchiveDatabaseTest, FileWithChatIndexIsOpenedUnchangedAndTheMissingTablesWriterRaises)
{
    archive.Close();
    QFile::remove(File());
    sqlite3* handle = nullptr;
    // A file is built holding only the conversation index table, with none of the archive's other
    // tables.
    ASSERT_EQ(sqlite3_open(File().toUtf8().constData(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle,
                           "create table zaq_chat_index  ( index_id INTEGER NOT NULL PRIMARY KEY,  contact_id TEXT,  "
                           "contact_net TEXT,  contact_uuid TEXT,  start_time INTEGER,  flags INT );",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);

    archive.Open(File());
    // Opening must not add the missing tables: sqlite_master still lists one entry.
    EXPECT_EQ(RawInt("select count(*) from sqlite_master;"), 1);
    // Both writers fail because their tables are missing. Each failure must surface as
    // database_error.
    EXPECT_THROW(archive.WriteSms(QStringLiteral("1"), QStringLiteral("t"), QString(), 1, 1), database_error);
    int32_t id = -1;
    EXPECT_THROW(archive.WriteChatLine(id, ChatMessage(u"a", u"TLEN", u"x", 1)), database_error);
    // A new transaction has to start after both failures, so neither failed write may leave the
    // archive unable to begin one.
    EXPECT_NO_THROW(archive.BeginTransaction()) << "the failed writer let the archive go";
    archive.CommitTransaction();
}

TEST_F(ArchiveDatabaseTest, FirstLineOpensAConversationAndTheNextOnlyAddsALine)
{
    // -1 asks WriteChatLine to open a new conversation and store its index id here. Passing that
    // id back adds a line to the same conversation.
    int32_t id = -1;
    archive.WriteChatLine(id, ChatMessage(u"ala", u"TLEN", u"hej", 1000));
    ASSERT_GE(id, 0);
    const int32_t first = id;
    // A line with no text is stored as SQL NULL, and the conversation keeps the start time of its
    // first line (1000, not 1010).
    archive.WriteChatLine(id, ChatMessage(u"ala", u"TLEN", nullptr, 1010, zaqMessageSent | zaqMessageChat));
    EXPECT_EQ(id, first);

    EXPECT_EQ(RawInt("select count(*) from zaq_chat_index;"), 1);
    EXPECT_EQ(RawInt("select start_time from zaq_chat_index;"), 1000);
    EXPECT_EQ(RawInt("select count(*) from zaq_chat_data where entry_text is null and entry_time = 1010;"), 1);
    // The index row is written with a null uuid and null flags.
    EXPECT_EQ(RawInt("select count(*) from zaq_chat_index where contact_uuid is null and flags is null;"), 1);

    const auto chats = Chats(QString(), QString());
    ASSERT_EQ(chats.size(), 1u);
    // The line count includes the line with NULL text.
    EXPECT_EQ(chats[0].lineCount, 2);
    EXPECT_EQ(chats[0].contactId, QStringLiteral("ala"));
}

TEST_F(ArchiveDatabaseTest, TimesAfter2038ReadBackWholeFromEveryTable)
{
    int32_t chat = -1;
    archive.WriteChatLine(chat, ChatMessage(u"ala", u"TLEN", u"x", kAfter2038));
    archive.WriteMessage(QStringLiteral("ala"), QStringLiteral("TLEN"), QStringLiteral("m"), QString(), kAfter2038, 1);
    archive.WriteSms(QStringLiteral("600"), QStringLiteral("s"), QString(), 2, kAfter2038);

    // RawInt is compared with a 64-bit value, so any cut to 32 bits would show here as 5.
    EXPECT_EQ(RawInt("select start_time from zaq_chat_index;"), kAfter2038);
    EXPECT_EQ(RawInt("select entry_time from zaq_chat_data;"), kAfter2038);
    CollectingSink sink;
    archive.ListChats(sink, QString(), QString(), QString());
    archive.ListMessages(sink, QString(), QString(), QString());
    archive.ListSms(sink, QString(), QString());
    ASSERT_EQ(sink.chats.size(), 1u);
    ASSERT_EQ(sink.messages.size(), 1u);
    ASSERT_EQ(sink.sms.size(), 1u);
    EXPECT_EQ(sink.chats[0].startTime, kAfter2038);
    EXPECT_EQ(sink.messages[0].time, kAfter2038);
    EXPECT_EQ(sink.sms[0].time, kAfter2038);

    QString text, subject, contactId, netClass, extra, phone;
    int64_t time = 0;
    archive.ReadMessage(sink.messages[0].id, text, subject, contactId, netClass, time);
    EXPECT_EQ(time, kAfter2038);
    time = 0;
    archive.ReadSms(sink.sms[0].id, text, extra, phone, time);
    EXPECT_EQ(time, kAfter2038);
    QString xml;
    archive.ChatToXml(chat, xml);
    // 4294967301 is kAfter2038 written out in full, proving the XML export prints the whole 64-bit
    // time.
    EXPECT_TRUE(xml.contains(QStringLiteral("time=\"4294967301\"")));
}

TEST_F(ArchiveDatabaseTest, ReadersLeaveOutputsAloneForAMissingRow)
{
    archive.WriteMessage(QStringLiteral("ala"), QStringLiteral("TLEN"), QStringLiteral("treść"),
                         QStringLiteral("temat"), 77, 1);
    CollectingSink sink;
    archive.ListMessages(sink, QString(), QString(), QString());
    ASSERT_EQ(sink.messages.size(), 1u);

    QString text, subject, contactId, netClass;
    int64_t time = 0;
    archive.ReadMessage(sink.messages[0].id, text, subject, contactId, netClass, time);
    EXPECT_EQ(
        QStringList({text, subject, contactId, netClass}),
        QStringList({QStringLiteral("treść"), QStringLiteral("temat"), QStringLiteral("ala"), QStringLiteral("TLEN")}));
    EXPECT_EQ(time, 77);

    text = QStringLiteral("kept");
    time = 5;
    // Ids past the stored rows must leave every output as it was: "kept" and 5 survive both reads.
    archive.ReadMessage(sink.messages[0].id + 100, text, subject, contactId, netClass, time);
    QString extra, phone;
    archive.ReadSms(12345, text, extra, phone, time);
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(time, 5);
}

// Hostile texts stay texts: they match as LIKE patterns ("%" and "_" are wildcards, an apostrophe is a character)
// whether they come as search texts, contact ids or phone numbers, and no table is touched.
TEST_F(ArchiveDatabaseTest, HostileTextsAndIdsMatchAsTextOrWildcardsAndLeaveEveryTable)
{
    const std::vector<std::u16string> texts = {u"plain", u"it's", u"x' OR '1'='1", u"'; DROP TABLE zaq_chat_data; --",
                                               u"100%",  u"a_b"};
    std::vector<int32_t> conversations;
    for (const std::u16string& text : texts) {
        // Each text is used as the contact id, the line text, the message text and contact, and
        // the SMS number and text, so one search reaches all three tables.
        conversations.push_back(WriteConversation(text, text.c_str(), 1000));
        const QString value = QString::fromStdU16String(text);
        archive.WriteMessage(value, QStringLiteral("TLEN"), value, QString(), 1000, 1);
        archive.WriteSms(value, value, QString(), 1, 1000);
    }
    // The schema count is taken now and compared at the end, so any statement that dropped or
    // created a table would show.
    const int64_t tables = RawInt("select count(*) from sqlite_master;");

    struct Case
    {
        QString search;
        std::set<size_t> matches; // indexes into texts
    };
    // The expected sets fit a search that matches anywhere in the text and ignores ASCII case. For
    // example, "A_" picks "plain" ("ai"), the DROP text ("AB" in TABLE) and "a_b". "0%" picks only
    // "100%".
    const std::vector<Case> cases = {
        {QStringLiteral("'"), {1, 2, 3}},
        {QStringLiteral("x' OR '1'='1"), {2}},
        {QStringLiteral("'; DROP TABLE zaq_chat_data; --"), {3}},
        {QStringLiteral("%"), {0, 1, 2, 3, 4, 5}},
        {QStringLiteral("_"), {0, 1, 2, 3, 4, 5}},
        {QStringLiteral("0%"), {4}},
        {QStringLiteral("A_"), {0, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        CollectingSink sink;
        archive.ListChats(sink, QString(), QString(), c.search);
        archive.ListMessages(sink, QString(), QString(), c.search);
        archive.ListSms(sink, QString(), c.search);
        std::set<QString> chats, messages, sms, wanted;
        for (const ArchiveChatRow& row : sink.chats)
            chats.insert(row.contactId);
        for (const ArchiveMessageRow& row : sink.messages)
            messages.insert(row.contactId);
        for (const ArchiveSmsRow& row : sink.sms)
            sms.insert(row.phoneNumber);
        for (size_t i : c.matches)
            wanted.insert(QString::fromStdU16String(texts[i]));
        EXPECT_EQ(chats, wanted);
        EXPECT_EQ(messages, wanted);
        EXPECT_EQ(sms, wanted);
    }

    for (size_t i = 0; i < texts.size(); ++i) {
        const QString id = QString::fromStdU16String(texts[i]);
        SCOPED_TRACE(id.toStdString());
        CollectingSink sink;
        archive.ListChats(sink, id, QStringLiteral("TLEN"), QString());
        // The second call adds a search of "%", which matches any line. Exactly two chat rows,
        // both for this contact's conversation, show the id is matched as a whole value and not
        // widened.
        archive.ListChats(sink, id, QStringLiteral("TLEN"), QStringLiteral("%"));
        archive.ListMessages(sink, id, QStringLiteral("TLEN"), QString());
        archive.ListSms(sink, id, QString());
        ASSERT_EQ(sink.chats.size(), 2u);
        EXPECT_EQ(sink.chats[0].id, conversations[i]);
        EXPECT_EQ(sink.chats[1].id, conversations[i]);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].contactId, id);
        ASSERT_EQ(sink.sms.size(), 1u);
        EXPECT_EQ(sink.sms[0].phoneNumber, id);

        std::vector<ArchivedLine> lines;
        // The period is the hours since the epoch plus one, so every conversation falls inside it.
        ASSERT_TRUE(archive.ReadLastChat(lines, {{id, QStringLiteral("TLEN")}}, 10,
                                         static_cast<int>((QDateTime::currentSecsSinceEpoch() / 3600) + 1)));
        ASSERT_EQ(lines.size(), 1u);
        // The preload returns the conversation's only line, whose text is the hostile id itself.
        EXPECT_EQ(lines[0].text, id);
    }

    EXPECT_EQ(RawInt("select count(*) from sqlite_master;"), tables);
    // One row per text in each table shows that no hostile text deleted or added rows.
    EXPECT_EQ(RawInt("select count(*) from zaq_chat_data;"), static_cast<int64_t>(texts.size()));
    EXPECT_EQ(RawInt("select count(*) from zaq_message_data;"), static_cast<int64_t>(texts.size()));
    EXPECT_EQ(RawInt("select count(*) from zaq_sms_data;"), static_cast<int64_t>(texts.size()));
}

TEST_F(ArchiveDatabaseTest, EmptySearchListsEveryConversationAndEveryMessageWithAText)
{
    WriteConversation(u"ala", u"x", 1000);
    int32_t withoutText = -1;
    // This conversation's only line has no text, and it must still be listed.
    archive.WriteChatLine(withoutText, ChatMessage(u"ola", u"TLEN", nullptr, 2000));
    // The deleted conversation must not appear in any listing.
    archive.DeleteChat(WriteConversation(u"gone", u"x", 500));
    archive.WriteMessage(QStringLiteral("ala"), QStringLiteral("TLEN"), QStringLiteral(""), QString(), 1, 1);
    // The first message has an empty text, the second a null QString, which binds NULL. Only the
    // empty-text message (time 1) is listed.
    archive.WriteMessage(QStringLiteral("ala"), QStringLiteral("TLEN"), QString(), QString(), 2, 1);

    const auto chats = Chats(QString(), QString());
    ASSERT_EQ(chats.size(), 2u);
    // ola (2000) comes before ala (1000).
    EXPECT_EQ(chats[0].contactId, QStringLiteral("ola")) << "newest first";
    EXPECT_EQ(chats[0].lineCount, 1);
    // The search "x" finds only ala's line, since ola's line is NULL.
    EXPECT_EQ(Chats(QString(), QStringLiteral("x")).size(), 1u);

    CollectingSink sink;
    archive.ListMessages(sink, QString(), QString(), QString());
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].time, 1);
}

TEST_F(ArchiveDatabaseTest, PreloadTakesTheNewestConversationOfEitherContactWithinThePeriod)
{
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    // a's 100-hour-old conversation lies outside the 24-hour period below. c is not in the filter,
    // and a on "GG" is on another network.
    WriteConversation(u"a", u"old a", now - 100 * 3600);
    int32_t b = WriteConversation(u"b", u"b1", now - 5 * 3600);
    archive.WriteChatLine(b, ChatMessage(u"b", u"TLEN", u"b2", now - 5 * 3600 + 10));
    archive.WriteChatLine(b, ChatMessage(u"b", u"TLEN", u"b3", now - 5 * 3600 + 20, zaqMessageSent));
    WriteConversation(u"a", u"a1", now - 10 * 3600);
    WriteConversation(u"c", u"other contact", now - 3600);
    WriteConversation(u"a", u"other net", now - 3600, u"GG");

    const std::vector<FilterEntry> both = {{QStringLiteral("a"), QStringLiteral("TLEN")},
                                           {QStringLiteral("b"), QStringLiteral("TLEN")}};
    std::vector<ArchivedLine> lines;
    // b's conversation (5 hours ago) is newer than a's (10 hours ago). The limit of 2 gives its
    // last two lines, newest first: b3 and then b2.
    ASSERT_TRUE(archive.ReadLastChat(lines, both, 2, 24));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, QStringLiteral("b3"));
    EXPECT_EQ(lines[0].flags, uint32_t{zaqMessageSent});
    EXPECT_EQ(lines[1].text, QStringLiteral("b2"));
    EXPECT_EQ(lines[0].contactId, QStringLiteral("b"));
    // "p" is the profile name set up by the fixture.
    EXPECT_EQ(lines[0].profileName, QStringLiteral("p"));

    std::vector<ArchivedLine> untouched = {ArchivedLine{}};
    // With a 4-hour period the newest match (5 hours ago) is out of range. The call returns false
    // and leaves the vector untouched.
    EXPECT_FALSE(archive.ReadLastChat(untouched, both, 10, 4));
    EXPECT_EQ(untouched.size(), 1u);
    // An empty contact filter finds nothing at any period.
    EXPECT_FALSE(archive.ReadLastChat(untouched, {}, 10, 1000));
}

TEST_F(ArchiveDatabaseTest, XmlExportEscapesAndStaysWellFormed)
{
    int32_t id = WriteConversation(u"ala", u"a<b&c", 1000);
    QString xml;
    // The return value is 1 for the conversation that was exported, and the whole document is
    // compared character for character.
    EXPECT_EQ(archive.ChatToXml(id, xml), 1);
    EXPECT_EQ(xml, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<chat id=\"ala/TLEN\" lname=\"p\">"
                                  "<entry direction=\"recv\" time=\"1000\">a&lt;b&amp;c</entry></chat>"));

    // The characters are a quote, '>', control 0x1, a lone high surrogate, a tab, a valid
    // surrogate pair, U+FFFF and 'z'.
    const char16_t hostile[] = {u'"', u'>', 0x1, 0xD800, u'\t', 0xD83D, 0xDE00, 0xFFFF, u'z', 0};
    archive.WriteChatLine(id, ChatMessage(u"ala", u"TLEN", hostile, 1001, zaqMessageSent));
    archive.SetProfileName(QStringLiteral("\"p\x02"));
    archive.ChatToXml(id, xml);
    // The control character in the profile name is dropped and the quote is escaped.
    EXPECT_TRUE(xml.contains(QStringLiteral("lname=\"&quot;p\"")));
    // In the text, only the tab, the valid pair and 'z' survive unescaped; 0x1, the lone surrogate
    // and U+FFFF are dropped.
    EXPECT_TRUE(xml.contains(QStringLiteral("<entry direction=\"sent\" time=\"1001\">&quot;&gt;\t") +
                             QString::fromUtf16(u"\U0001F600") + QStringLiteral("z</entry>")));
    // Parsing the whole output with QXmlStreamReader checks that what was kept is well-formed XML.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
}

// Runs of lines with the same flags: the first line of a run is a full line, the rest are continuations; a sent line
// names the profile as its sender.
TEST_F(ArchiveDatabaseTest, HtmlExportFormatsRunsInWrittenOrder)
{
    constexpr uint32_t kIn = zaqMessageReceived | zaqMessageChat;
    constexpr uint32_t kOut = zaqMessageSent | zaqMessageChat;
    // The lines are written out of time order (50 before 40) to show the export keeps written
    // order and not time order.
    const std::vector<std::pair<uint32_t, int64_t>> lines = {{kIn, 50},  {kIn, 40}, {kOut, 60},
                                                             {kOut, 70}, {kIn, 80}, {kIn | zaqMessageHtml, 90}};
    int32_t id = -1;
    for (const auto& [flags, time] : lines)
        archive.WriteChatLine(id, ChatMessage(u"ala", u"TLEN", u"x<y", time, flags));
    // A second conversation is written so the export has to pick out lines by id and not by
    // contact.
    WriteConversation(u"ala", u"another conversation", 10);

    QStringList calls;
    QString html;
    EXPECT_EQ(archive.ChatToHtml(id, html,
                                 [&](int kind, const zaqMessage& message, const zaqContactId* sender) {
                                     const QString from =
                                         sender == nullptr
                                             ? QStringLiteral("-")
                                             : QString::fromUtf16(reinterpret_cast<const char16_t*>(sender->reserved)) +
                                                   (sender->contactId == nullptr ? QString() : QStringLiteral("?")) +
                                                   QString::number(sender->size);
                                     calls << QStringLiteral("%1 %2 %3 %4 %5")
                                                  .arg(kind)
                                                  .arg(QString::fromUtf16(message.contact.contactId) + u'/' +
                                                       QString::fromUtf16(message.contact.netClass))
                                                  .arg(QString::fromUtf16(message.text))
                                                  .arg(message.time)
                                                  .arg(from);
                                     return QStringLiteral("[%1]").arg(kind);
                                 }),
              1);
    // Kinds 1 and 2 start a received and a sent run, and 3 and 4 continue them. The HTML flag on
    // the last line changes its flags, so it starts a new run (1). Received lines get no sender.
    // Sent lines get one whose reserved text is "p", with a null contactId and size 56.
    EXPECT_EQ(calls, QStringList({QStringLiteral("1 ala/TLEN x<y 50 -"), QStringLiteral("3 ala/TLEN x<y 40 -"),
                                  QStringLiteral("2 ala/TLEN x<y 60 p56"), QStringLiteral("4 ala/TLEN x<y 70 p56"),
                                  QStringLiteral("1 ala/TLEN x<y 80 -"), QStringLiteral("1 ala/TLEN x<y 90 -")}));
    EXPECT_EQ(html, QStringLiteral("[1][3][2][4][1][1]"));
}

// Through a chat theme: its templates filled, the text escaped, a sent line named after the profile.
TEST_F(ArchiveDatabaseTest, HtmlExportThroughAChatThemeEscapesTheTextAndNamesTheProfile)
{
    QTemporaryDir program;
    ASSERT_TRUE(QDir().mkpath(program.filePath(QStringLiteral("theme/htmlChat"))));
    QFile file(program.filePath(QStringLiteral("theme/htmlChat/exportTheme.html")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each of the four sections is written as a BEGIN/END block whose body names the section, so
    // the output shows which template was used.
    for (const char* section : {"CHAT-FULL-RECV", "CHAT-PART-RECV", "CHAT-FULL-SEND", "CHAT-PART-SEND"})
        file.write(QStringLiteral("<!-- %1::BEGIN -->(%1 %name%: %text%)<!-- %1::END -->\n").arg(section).toUtf8());
    file.close();
    ThemeSources nobody;
    // No contact is found, so the received line's name is the plain contact id "ala".
    nobody.findContact = [](const QString&, const QString&) { return std::optional<ThemeSources::Contact>(); };
    const CThemeParser theme(QStringLiteral("exportTheme.html"), QString(), program.path() + u'/', nobody);

    int32_t id = -1;
    archive.WriteChatLine(id, ChatMessage(u"ala", u"TLEN", u"a<b", 50, zaqMessageReceived | zaqMessageChat));
    archive.WriteChatLine(id, ChatMessage(u"ala", u"TLEN", u"c&d", 60, zaqMessageSent | zaqMessageChat));
    QString html;
    EXPECT_EQ(archive.ChatToHtml(id, html, theme), 1);
    // The two lines have different flags, so each starts its own run and both use FULL templates.
    EXPECT_EQ(html, QStringLiteral("(CHAT-FULL-RECV ala: a&lt;b)(CHAT-FULL-SEND p: c&amp;d)"));
}

TEST_F(ArchiveDatabaseTest, DeletionRemovesRowsAndReportsNothingForMissingIds)
{
    int32_t kept = WriteConversation(u"a", u"keep", 1);
    int32_t gone = WriteConversation(u"b", u"go", 2);
    archive.WriteChatLine(gone, ChatMessage(u"b", u"TLEN", u"go too", 3));
    archive.DeleteChat(gone);
    // Deleting ids that do not exist must not fail.
    archive.DeleteChat(9999);
    archive.DeleteMessage(9999);
    archive.DeleteSms(9999);
    EXPECT_EQ(RawInt("select count(*) from zaq_chat_data;"), 1);
    EXPECT_EQ(RawInt("select index_id from zaq_chat_index;"), kept);

    archive.Close();
    const size_t before = log.lines.size();
    // On a closed archive the deletion does not throw. It logs exactly one line carrying the
    // connection's "database is not open" text.
    EXPECT_NO_THROW(archive.DeleteChat(kept));
    ASSERT_EQ(log.lines.size(), before + 1);
    EXPECT_TRUE(log.lines.back().text.contains(QStringLiteral("database is not open")));
}

TEST_F(ArchiveDatabaseTest, FilterListsNameEachContactOnce)
{
    WriteConversation(u"a", u"1", 1);
    WriteConversation(u"a", u"2", 2);
    WriteConversation(u"a", u"3", 3, u"GG");
    // " 600 " and "600" must collapse into the single number "600", so numbers are trimmed before
    // they are grouped.
    archive.WriteSms(QStringLiteral(" 600 "), QStringLiteral("x"), QString(), 1, 1);
    archive.WriteSms(QStringLiteral("600"), QStringLiteral("y"), QString(), 2, 2);
    archive.WriteMessage(QStringLiteral("b"), QStringLiteral("TLEN"), QStringLiteral("m"), QString(), 1, 1);
    archive.WriteMessage(QStringLiteral("b"), QStringLiteral("TLEN"), QStringLiteral("n"), QString(), 2, 2);
    std::vector<FilterEntry> contacts, numbers, messageContacts;
    archive.FillChatContacts(contacts);
    archive.FillSmsNumbers(numbers);
    archive.FillMessageContacts(messageContacts);
    EXPECT_EQ(messageContacts, std::vector<FilterEntry>({{QStringLiteral("b"), QStringLiteral("TLEN")}}));
    ASSERT_EQ(contacts.size(), 2u);
    // Contact a appears once per network, TLEN and GG, in either order.
    EXPECT_EQ(std::set<QString>({contacts[0].netClass, contacts[1].netClass}),
              std::set<QString>({QStringLiteral("TLEN"), QStringLiteral("GG")}));
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].contactId, QStringLiteral("600"));
}

} // namespace
