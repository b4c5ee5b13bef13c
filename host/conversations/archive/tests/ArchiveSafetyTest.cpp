/*
 * Tests what the archive promises under concurrent threads, damaged files, loose file modes, a
 * failed start-up and a killed writer. A bracket opened by BeginTransaction or CArchiveTransaction
 * belongs to one thread: other threads wait until it ends, only its owner may end it, and Close
 * discards it. A damaged file is moved aside as .damaged, or .damaged.1 when that name is taken,
 * together with its -wal, and a fresh archive replaces it. The crash test runs the writer program,
 * kills it once it has reported enough commits, and checks the file through a separate SQLite
 * connection.
 */
#include "BuildPaths.h"

#include "ArchiveFixture.h"
#include "ArchiveStartup.h"
#include "ArchiveTransaction.h"

#include "sqlitedb/DatabaseError.h"

#include "FunctionManager.h"
#include "OtherThread.h"
#include "RegistryFixture.h"

#include "zaq/zaqArchive.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include <signal.h>
#include <sys/stat.h>

namespace {

using sqlitedb::database_error;
using namespace std::chrono_literals;

// Answers "(missing)" for a file that cannot be opened, so a comparison against expected bytes
// fails with a visible value instead of matching an empty array.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Counts a contact's lines by listing its TLEN chats and summing each chat's lineCount, so lines
// spread over several conversations are all counted.
int64_t LinesOf(CArchiveDatabase& archive, const QString& contactId)
{
    CollectingSink sink;
    archive.ListChats(sink, contactId, QStringLiteral("TLEN"), QString());
    int64_t lines = 0;
    for (const ArchiveChatRow& row : sink.chats)
        lines += row.lineCount;
    return lines;
}

using ArchiveBracketTest = ArchiveFixture;

// The worker writes 20 brackets of 25 lines while this thread writes 200 one-line brackets on the
// same archive, so totals of exactly 500 and 200 show that no line was lost and none landed in the
// other thread's contact.
TEST_F(ArchiveBracketTest, WorkerBatchBesideUserInterfaceLinesLosesNothingAndSharesNothing)
{
    constexpr int kBatches = 20;
    constexpr int kBatchLines = 25;
    constexpr int kOwnLines = 200;
    auto worker = OnOtherThread([&] {
        for (int batch = 0; batch < kBatches; ++batch) {
            // Resetting id to -1 makes each batch start a conversation of its own; the later lines
            // of the batch reuse the id written back by WriteChatLine.
            int32_t id = -1;
            archive.BeginTransaction();
            for (int line = 0; line < kBatchLines; ++line)
                archive.WriteChatLine(id, ChatMessage(u"import", u"TLEN", u"old line", 1000 + line));
            archive.CommitTransaction();
        }
    });
    int32_t id = -1;
    for (int line = 0; line < kOwnLines; ++line) {
        archive.BeginTransaction();
        archive.WriteChatLine(id, ChatMessage(u"tab", u"TLEN", u"new line", 5000 + line));
        archive.CommitTransaction();
    }
    ASSERT_EQ(worker.wait_for(60s), std::future_status::ready) << "the worker's batches never ended";
    EXPECT_NO_THROW(worker.get());
    EXPECT_EQ(LinesOf(archive, QStringLiteral("import")), kBatches * kBatchLines);
    EXPECT_EQ(LinesOf(archive, QStringLiteral("tab")), kOwnLines);
}

// The worker holds an open bracket while a second thread tries to open its own; that thread must
// still be blocked after 50 ms, and after the worker rolls back only the second thread's line
// remains.
TEST_F(ArchiveBracketTest, RollbackOfAWorkersBracketTakesNoOtherThreadsLine)
{
    std::promise<void> begun;
    std::promise<void> mayEnd;
    auto worker = OnOtherThread([&] {
        archive.BeginTransaction();
        WriteConversation(u"import", u"undone", 1);
        begun.set_value();
        // The wait is bounded, so the worker still rolls back and releases the archive even when
        // the main thread never sets mayEnd.
        mayEnd.get_future().wait_for(200ms);
        archive.RollbackTransaction();
    });
    ASSERT_EQ(begun.get_future().wait_for(30s), std::future_status::ready) << "the worker never opened its bracket";
    auto own = OnOtherThread([&] {
        archive.BeginTransaction();
        WriteConversation(u"tab", u"kept", 2);
        archive.CommitTransaction();
    });
    EXPECT_EQ(own.wait_for(50ms), std::future_status::timeout) << "the other thread waits for the bracket";
    mayEnd.set_value();
    worker.get();
    ASSERT_EQ(own.wait_for(30s), std::future_status::ready) << "the bracket never let the other thread in";
    own.get();
    EXPECT_EQ(LinesOf(archive, QStringLiteral("import")), 0);
    EXPECT_EQ(LinesOf(archive, QStringLiteral("tab")), 1);
}

// Leaving the scope by an exception destroys the uncommitted CArchiveTransaction, which must undo
// the line; another thread then completing a whole bracket shows that the archive was released
// too.
TEST_F(ArchiveBracketTest, BracketLeftByAnExceptionIsRolledBackAndReleasesTheArchive)
{
    try {
        CArchiveTransaction bracket(archive);
        WriteConversation(u"a", u"half", 1);
        throw std::runtime_error("window went away");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(LinesOf(archive, QStringLiteral("a")), 0);
    FinishOnAnotherThread("another thread's bracket", [&] {
        CArchiveTransaction bracket(archive);
        WriteConversation(u"b", u"whole", 2);
        bracket.Commit();
    });
    EXPECT_EQ(LinesOf(archive, QStringLiteral("b")), 1);
}

// Each call that ends or opens a bracket is checked in a state that must refuse it with
// database_error: committing when no bracket is open, rolling back from a thread that does not own
// the bracket, opening a second bracket on the owning thread, and any bracket call or write after
// Close.
TEST_F(ArchiveBracketTest, EndingABracketNeedsOneOfThisThreadAndAnOpenArchive)
{
    EXPECT_THROW(archive.CommitTransaction(), database_error);
    archive.BeginTransaction();
    FinishOnAnotherThread("another thread's rollback",
                          [&] { EXPECT_THROW(archive.RollbackTransaction(), database_error); });
    EXPECT_THROW(archive.BeginTransaction(), database_error) << "one bracket at a time";
    archive.CommitTransaction();
    FinishOnAnotherThread("the archive is free again", [&] { WriteConversation(u"a", u"x", 1); });

    archive.Close();
    EXPECT_THROW(archive.BeginTransaction(), database_error);
    EXPECT_THROW(archive.CommitTransaction(), database_error);
    FinishOnAnotherThread("a write to a closed archive",
                          [&] { EXPECT_THROW(WriteConversation(u"a", u"x", 1), database_error); });
}

// RawInt reads through its own connection, so a count of 0 shows that the uncommitted line never
// reached the file.
TEST_F(ArchiveBracketTest, ClosingDiscardsThisThreadsOpenBracketAndFreesTheArchive)
{
    archive.BeginTransaction();
    WriteConversation(u"a", u"never committed", 1);
    archive.Close();
    EXPECT_EQ(RawInt("select count(*) from zaq_chat_data;"), 0);
    FinishOnAnotherThread("another thread opening the archive again", [&] {
        // Reopening from a different thread shows that Close also freed the bracket that the
        // closing thread held.
        archive.Open(File());
        WriteConversation(u"b", u"after", 2);
    });
    EXPECT_EQ(LinesOf(archive, QStringLiteral("b")), 1);
}

// Damaged files: SQLite's "not a database" and "malformed" set the file aside whole, with its log.
class ArchiveDamageTest : public testing::Test
{
protected:
    QString File() const { return folder.filePath(QStringLiteral("database.sq3")); }

    // Opens the archive at File() and expects the damaged bytes kept unchanged at aside, a level
    // -2 log line naming aside, and a new archive that takes a line.
    void ExpectFreshArchiveAfterSettingAside(const QString& aside, const QByteArray& bytes)
    {
        CArchiveDatabase archive;
        archive.Open(File());
        EXPECT_EQ(ReadAll(aside), bytes) << "kept aside byte for byte";
        ASSERT_FALSE(log.lines.empty());
        // Picks the first level -2 line, since other log lines may come before it.
        const LogLine& shown =
            *std::find_if(log.lines.begin(), log.lines.end(), [](const LogLine& line) { return line.level == -2; });
        EXPECT_EQ(shown.text, QStringLiteral("Plik archiwum był uszkodzony i został odłożony jako %1. Utworzono "
                                             "nowe archiwum.")
                                  .arg(aside));
        int32_t id = -1;
        archive.WriteChatLine(id, ChatMessage(u"a", u"TLEN", u"after", 1));
        EXPECT_EQ(LinesOf(archive, QStringLiteral("a")), 1);
    }

    RecordingLogView log;
    QTemporaryDir folder;
};

// A umask of 022 would leave new files readable by others, so the 0600 modes checked here must be
// set by the archive itself; the second pass first widens the existing file to 0644 and expects
// opening it to narrow the mode again.
TEST(ArchivePrivacyTest, TheDatabaseItsLogAndIndexAreTheOwnersOnly)
{
    const mode_t savedUmask = umask(022);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("database.sq3"));
    const auto modeOf = [](const QString& path) {
        struct stat status = {};
        return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
    };
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an archive made readable by others" : "a new archive");
        if (existing) {
            ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0644), 0);
        }
        CArchiveDatabase archive;
        archive.Open(file);
        int32_t id = -1;
        // The write makes the -wal and -shm files exist, so all three modes can be checked.
        archive.WriteChatLine(id, ChatMessage(u"a", u"TLEN", u"line", 1));
        for (const char* suffix : {"", "-wal", "-shm"})
            EXPECT_EQ(modeOf(file + QLatin1String(suffix)), 0600u) << suffix;
        archive.Close();
    }
    umask(savedUmask);
}

// About 6.6 KB of text with a -wal beside it; both files must be moved aside under matching names.
TEST_F(ArchiveDamageTest, GarbageFileIsSetAsideWithItsLog)
{
    const QByteArray garbage = QByteArray("not a database at all, just text ").repeated(200);
    const QByteArray wal = QByteArray("log of the damaged file");
    WriteAll(File(), garbage);
    WriteAll(File() + QStringLiteral("-wal"), wal);
    ExpectFreshArchiveAfterSettingAside(File() + QStringLiteral(".damaged"), garbage);
    EXPECT_EQ(ReadAll(File() + QStringLiteral(".damaged-wal")), wal);
}

TEST_F(ArchiveDamageTest, CorruptedFirstPageIsSetAsideBesideAnEarlierOne)
{
    {
        CArchiveDatabase archive;
        archive.Open(File());
        int32_t id = -1;
        archive.WriteChatLine(id, ChatMessage(u"a", u"TLEN", u"before", 1));
        archive.Close();
    }
    QByteArray bytes = ReadAll(File());
    ASSERT_GT(bytes.size(), 200);
    // Bytes 100 to 199 follow SQLite's 100-byte file header, so the file still starts like a
    // database, but its first page's content is overwritten.
    for (int offset = 100; offset < 200; ++offset)
        bytes[offset] = static_cast<char>(0xA5);
    WriteAll(File(), bytes);
    // An earlier .damaged already exists, so the new copy must go to .damaged.1 and the earlier
    // one must stay untouched.
    WriteAll(File() + QStringLiteral(".damaged"), "an earlier one");

    ExpectFreshArchiveAfterSettingAside(File() + QStringLiteral(".damaged.1"), bytes);
    EXPECT_EQ(ReadAll(File() + QStringLiteral(".damaged")), "an earlier one");
}

// The start-up's step: a folder where no database can be made leaves the program running with a closed archive.
class ArchiveStartupTest : public RegistryFixture
{
protected:
    void TearDown() override
    {
        destroyArchive();
        RegistryFixture::TearDown();
    }

    // Ends in a slash because the tests append ".archive" straight to it.
    QString ProfileDir() const { return folder.path() + u'/'; }

    QTemporaryDir folder;
};

TEST_F(ArchiveStartupTest, UnopenableFolderLeavesTheArchiveClosedAndTheProgramRunning)
{
    // A plain file named .archive where the folder is expected keeps the database from being made.
    WriteAll(ProfileDir() + QStringLiteral(".archive"), "a file where the folder should be");
    // createArchive answers false, yet g_pArchive is still created, closed, so later calls reach
    // an object instead of a null pointer.
    EXPECT_FALSE(createArchive(ProfileDir(), QStringLiteral("p")));
    ASSERT_NE(g_pArchive, nullptr);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back().level, -2);
    EXPECT_TRUE(log.lines.back().text.startsWith(QStringLiteral("Nastąpił wyjątek podczas tworzenia archiwum")));

    int32_t id = -1;
    try {
        g_pArchive->WriteChatLine(id, ChatMessage(u"a", u"TLEN", u"x", 1));
        FAIL() << "written";
    } catch (const database_error& error) {
        EXPECT_STREQ(error.what(), "database is not open");
    }
    zaqSmsArchiveEntry entry{sizeof(entry), u"t", u"", u"600", 1, 1};
    const size_t before = log.lines.size();
    // Through the service the failure becomes a return of 1 plus a level -2 log line instead of an
    // exception.
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_ARCH_WRITE_SMS, reinterpret_cast<zaqWParam>(&entry), 0), 1);
    ASSERT_GT(log.lines.size(), before);
    EXPECT_EQ(log.lines.back().level, -2) << "the user is told";
    destroyArchive();
    EXPECT_EQ(g_pArchive, nullptr);
    // A second destroyArchive, with g_pArchive already null, must be harmless.
    destroyArchive();
}

TEST_F(ArchiveStartupTest, WriteSmsServiceStoresTheTrimmedNumberAndIgnoresANullRecord)
{
    ASSERT_TRUE(QDir().mkpath(ProfileDir() + QStringLiteral(".archive")));
    ASSERT_TRUE(createArchive(ProfileDir(), QStringLiteral("p")));
    // The time (1 << 32) + 5 = 4294967301 exceeds 32 bits, so reading it back unchanged shows it
    // is stored whole; the number's leading and trailing spaces go and its inner space stays.
    zaqSmsArchiveEntry entry{sizeof(entry), u"treść", u"gateway", u"  +48 600 ", 1, (int64_t{1} << 32) + 5};
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_ARCH_WRITE_SMS, reinterpret_cast<zaqWParam>(&entry), 0), 0);
    // A null record answers 0 and stores nothing, as the single listed row below confirms.
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_ARCH_WRITE_SMS, 0, 0), 0);

    CollectingSink sink;
    g_pArchive->ListSms(sink, QString(), QString());
    ASSERT_EQ(sink.sms.size(), 1u);
    EXPECT_EQ(sink.sms[0].phoneNumber, QStringLiteral("+48 600"));
    QString text, extra, phone;
    int64_t time = 0;
    g_pArchive->ReadSms(sink.sms[0].id, text, extra, phone, time);
    EXPECT_EQ(text, QStringLiteral("treść"));
    EXPECT_EQ(extra, QStringLiteral("gateway"));
    EXPECT_EQ(time, entry.time);

    destroyArchive();
    EXPECT_EQ(g_pFunctionManager->ServiceExists(ZAQ_SERVICE_ARCH_WRITE_SMS), 0) << "the service goes with the archive";
}

// A writer killed at any moment: every line it reported committed is there and the file passes the integrity check.
TEST(ArchiveCrashTest, KilledWriterLeavesEveryCommittedLine)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("database.sq3"));
    // Each pass uses a new contact on the same file, so a pass opens the file its killed
    // predecessor left and counts only its own lines; targets are 20, 57, 94 and 131 lines.
    for (int kill = 0; kill < 4; ++kill) {
        SCOPED_TRACE(kill);
        QProcess writer;
        const QString contact = QStringLiteral("writer%1").arg(kill);
        writer.start(QString::fromUtf8(ARCHIVE_WRITER_PROGRAM), {file, contact});
        ASSERT_TRUE(writer.waitForStarted());
        int64_t committed = 0;
        const int64_t target = 20 + kill * 37;
        const QDeadlineTimer deadline(60000);
        while (committed < target && writer.state() == QProcess::Running && !deadline.hasExpired()) {
            writer.waitForReadyRead(1000);
            while (writer.canReadLine())
                committed = writer.readLine().trimmed().toLongLong();
        }
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        writer.waitForFinished();
        // Output already buffered when the kill landed may carry later numbers; the writer prints
        // them in rising order, so the maximum is the last commit it reported.
        while (writer.canReadLine())
            committed = std::max<int64_t>(committed, writer.readLine().trimmed().toLongLong());
        ASSERT_GE(committed, target) << "the writer ended, or the deadline passed, before it committed enough lines";

        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &handle), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(handle, "pragma integrity_check;", -1, &statement, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok");
        sqlite3_finalize(statement);
        ASSERT_EQ(sqlite3_prepare_v2(handle,
                                     "select count(*), max(entry_time) from zaq_chat_data where contact_id = ?;", -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        const QByteArray contactUtf8 = contact.toUtf8();
        sqlite3_bind_text(statement, 1, contactUtf8.constData(), -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        const int64_t lines = sqlite3_column_int64(statement, 0);
        EXPECT_GE(lines, committed) << "every committed line is there";
        // The writer's n-th line has time n, so when lines run from 1 to n the count equals the
        // largest time.
        EXPECT_EQ(sqlite3_column_int64(statement, 1), lines) << "and no line twice or out of order";
        sqlite3_finalize(statement);
        sqlite3_close(handle);
    }
}

} // namespace
