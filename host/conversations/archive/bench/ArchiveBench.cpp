// The archive against raw libsqlite3 doing the same work:
// - chat lines written one per transaction (begin, line, commit) as the conversation tab writes them, against the
//   same inserts prepared once;
// - a search over the chat lines (100 lines per conversation, one word in about 1 % of them) through ListChats,
//   against the same SELECT DISTINCT ... LIKE with per-conversation counts.
// Both sides use UTF-16 text, write-ahead logging with full syncing, and files in the same folder.
#include "ArchiveDatabase.h"
#include "ArchiveListSink.h"
#include "BenchmarkRun.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The fill makes g_searchLines / 100 conversations; the default 1,000,000 lines gives 10,000
// conversations.
constexpr int kLinesPerConversation = 100;
// Both write benchmarks store this same text, so each side writes the same bytes per line.
const char16_t* const kLineText = u"zwykła linia rozmowy, jaką karta zapisuje do archiwum";
// Appended to about one line in a hundred by the fill; both search benchmarks and the expected
// count look for it.
const QString kSearchWord = QStringLiteral("zebra");

// Replaced by "--lines=N" in TakeOwnArguments before anything is filled.
int64_t g_searchLines = 1000000;
// Set in main before any benchmark runs; FolderFile dereferences it without a check.
QTemporaryDir* g_folder = nullptr;

QString FolderFile(const char* name)
{
    return g_folder->filePath(QString::fromLatin1(name));
}

// Accepts OK, DONE and ROW because it wraps prepare, exec and step alike; any other code prints
// SQLite's message and aborts, so no timing is taken from a failed run.
void Check(int result, sqlite3* handle)
{
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(handle));
        std::abort();
    }
}

sqlite3_stmt* Prepare(sqlite3* handle, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr), handle);
    return statement;
}

void Execute(sqlite3* handle, const char* sql)
{
    Check(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), handle);
}

// A raw connection with the archive's settings; the schema comes from the archive itself, which made the file.
sqlite3* OpenRaw(const QString& file)
{
    {
        // The scoped archive makes the file's schema and is destroyed, closing its connection,
        // before the raw connection opens.
        CArchiveDatabase schema;
        schema.Open(file);
    }
    sqlite3* handle = nullptr;
    Check(sqlite3_open16(file.utf16(), &handle), handle);
    Execute(handle, "PRAGMA journal_mode=WAL;");
    Execute(handle, "PRAGMA synchronous=FULL;");
    return handle;
}

// The same contact, net class, text and flags the raw side binds; only the time changes from call
// to call.
zaqMessage LineMessage(int64_t time)
{
    zaqMessage message{};
    message.size = sizeof(message);
    message.contact.contactId = u"ala";
    message.contact.netClass = u"TLEN";
    message.text = kLineText;
    message.time = time;
    message.flags = zaqMessageReceived | zaqMessageChat;
    return message;
}

void ChatLineArchive(benchmark::State& state)
{
    // The benchmark function may be called several times; removing the file starts each call with
    // an empty archive.
    QFile::remove(FolderFile("write-archive.sq3"));
    CArchiveDatabase archive;
    archive.Open(FolderFile("write-archive.sq3"));
    // -1 as the conversation id for the first line, the value the import also starts each
    // conversation from.
    int32_t id = -1;
    int64_t time = 0;
    // Each iteration is a full begin, write and commit, so every line pays for its own synced
    // commit.
    for (auto _ : state) {
        archive.BeginTransaction();
        archive.WriteChatLine(id, LineMessage(++time));
        archive.CommitTransaction();
    }
    // Items are lines, so items_per_second is lines per second, the rate RatioReporter compares.
    state.SetItemsProcessed(state.iterations());
}

void ChatLineRaw(benchmark::State& state)
{
    QFile::remove(FolderFile("write-raw.sq3"));
    sqlite3* handle = OpenRaw(FolderFile("write-raw.sq3"));
    // The raw side makes its one conversation row directly and gives every line that row's id.
    Execute(handle, "INSERT INTO zaq_chat_index values(NULL, 'ala', 'TLEN', NULL, 0, NULL);");
    const int64_t id = sqlite3_last_insert_rowid(handle);
    // Begin and commit are prepared once, like the insert, so the raw side pays no parsing per
    // line.
    sqlite3_stmt* begin = Prepare(handle, "begin;");
    sqlite3_stmt* commit = Prepare(handle, "commit;");
    // The six parameters are conversation id, contact, net class, time, text and flags; the three
    // NULL columns stay empty.
    sqlite3_stmt* insert = Prepare(handle, "INSERT INTO zaq_chat_data values(NULL, ?, ?, ?, ?, ?, NULL, ?, NULL);");
    const std::u16string contactId = u"ala";
    const std::u16string netClass = u"TLEN";
    const std::u16string text = kLineText;
    int64_t time = 0;
    for (auto _ : state) {
        Check(sqlite3_step(begin), handle);
        sqlite3_reset(begin);
        sqlite3_bind_int64(insert, 1, id);
        // SQLite takes UTF-16 lengths in bytes, hence size times two; SQLITE_TRANSIENT makes
        // SQLite copy the text.
        sqlite3_bind_text16(insert, 2, contactId.data(), static_cast<int>(contactId.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(insert, 3, netClass.data(), static_cast<int>(netClass.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, ++time);
        sqlite3_bind_text16(insert, 5, text.data(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 6, zaqMessageReceived | zaqMessageChat);
        Check(sqlite3_step(insert), handle);
        // Reset after each step so the statement can be stepped again next iteration.
        sqlite3_reset(insert);
        Check(sqlite3_step(commit), handle);
        sqlite3_reset(commit);
    }
    state.SetItemsProcessed(state.iterations());
    // Finalized after the timed loop, before the connection closes.
    for (sqlite3_stmt* statement : {begin, commit, insert})
        sqlite3_finalize(statement);
    sqlite3_close(handle);
}

// Generated conversations: texts of words drawn from a fixed vocabulary, the search word in about 1 % of the lines.
void FillSearchArchive()
{
    sqlite3* handle = OpenRaw(FolderFile("search.sq3"));
    const std::vector<std::u16string> words = {u"dzień", u"dobry", u"jutro",     u"kino",   u"może",
                                               u"tak",   u"nie",   u"spotkanie", u"praca",  u"dom",
                                               u"kot",   u"pies",  u"obiad",     u"wieczór"};
    // A fixed seed, so every run fills the same texts and the same lines hold the search word.
    std::mt19937 random(2038);
    // One transaction around the whole fill keeps it from syncing once per line.
    Execute(handle, "begin;");
    sqlite3_stmt* conversation = Prepare(handle, "INSERT INTO zaq_chat_index values(NULL, ?, 'TLEN', NULL, ?, NULL);");
    sqlite3_stmt* line = Prepare(handle, "INSERT INTO zaq_chat_data values(NULL, ?, ?, 'TLEN', ?, ?, NULL, 1, NULL);");
    // At least one conversation: with --lines=50 the division gives 0, and one conversation of 100
    // lines is made.
    const int64_t conversations = std::max<int64_t>(1, g_searchLines / kLinesPerConversation);
    for (int64_t c = 0; c < conversations; ++c) {
        // Contacts repeat every 500 conversations: conversation 501 gets contact "kontakt1", as
        // conversation 1 did.
        const std::u16string contact = u"kontakt" + QString::number(c % 500).toStdU16String();
        // SQLITE_STATIC relies on contact outliving every step of this conversation, the line
        // inserts included.
        sqlite3_bind_text16(conversation, 1, contact.data(), static_cast<int>(contact.size() * 2), SQLITE_STATIC);
        // Conversation c starts at c * 1000 and its lines at c * 1000 + l, so later conversations
        // start later.
        sqlite3_bind_int64(conversation, 2, c * 1000);
        Check(sqlite3_step(conversation), handle);
        sqlite3_reset(conversation);
        const int64_t id = sqlite3_last_insert_rowid(handle);
        for (int l = 0; l < kLinesPerConversation; ++l) {
            std::u16string text;
            // Eight words, each followed by a space, so the search word lands after a space.
            for (int w = 0; w < 8; ++w)
                text += words[random() % words.size()] + u' ';
            // About one line in a hundred: a million lines hold roughly 10,000 with the word.
            if (random() % 100 == 0)
                text += kSearchWord.toStdU16String();
            sqlite3_bind_int64(line, 1, id);
            sqlite3_bind_text16(line, 2, contact.data(), static_cast<int>(contact.size() * 2), SQLITE_STATIC);
            sqlite3_bind_int64(line, 3, c * 1000 + l);
            // The text is rebuilt for each line, so SQLite is told to copy it.
            sqlite3_bind_text16(line, 4, text.data(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
            Check(sqlite3_step(line), handle);
            sqlite3_reset(line);
        }
    }
    sqlite3_finalize(conversation);
    sqlite3_finalize(line);
    Execute(handle, "commit;");
    sqlite3_close(handle);
}

// Counts listed conversations and sums their line counts; DoNotOptimize keeps the row's read from
// being dropped.
struct CountingSink : IArchiveListSink
{
    void AddChat(const ArchiveChatRow& row) override
    {
        ++conversations;
        lines += row.lineCount;
        benchmark::DoNotOptimize(row.contactId.size());
    }
    int64_t conversations = 0;
    int64_t lines = 0;
};

// The conversations with a line that holds the search word, as SQLite alone counts them.
int64_t ConversationsWithTheWord()
{
    // Its own short-lived connection, closed before the archive opens the file.
    sqlite3* handle = nullptr;
    Check(sqlite3_open16(FolderFile("search.sq3").utf16(), &handle), handle);
    sqlite3_stmt* count =
        Prepare(handle, "SELECT COUNT(DISTINCT index_id) FROM zaq_chat_data WHERE entry_text LIKE '%' || ? || '%';");
    sqlite3_bind_text16(count, 1, kSearchWord.utf16(), static_cast<int>(kSearchWord.size() * 2), SQLITE_TRANSIENT);
    Check(sqlite3_step(count), handle);
    const int64_t conversations = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    sqlite3_close(handle);
    return conversations;
}

void SearchArchive(benchmark::State& state)
{
    // Worked out once, outside the timed loop.
    const int64_t expected = ConversationsWithTheWord();
    CArchiveDatabase archive;
    archive.Open(FolderFile("search.sq3"));
    int64_t found = 0;
    for (auto _ : state) {
        CountingSink sink;
        archive.ListChats(sink, QString(), QString(), kSearchWord);
        found = sink.conversations;
        // A zero expectation also fails, since a fill without the word would make the comparison
        // pass with nothing listed.
        if (found != expected || expected == 0) {
            state.SkipWithError("the search did not list every conversation with the word");
            break;
        }
    }
    // The count from the last iteration.
    state.counters["conversations"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations());
}

void SearchRaw(benchmark::State& state)
{
    sqlite3* handle = nullptr;
    Check(sqlite3_open16(FolderFile("search.sq3").utf16(), &handle), handle);
    // WAL mode stays in the file from the fill; synchronous does not persist and is set again.
    Execute(handle, "PRAGMA synchronous=FULL;");
    // Lists each conversation with a matching line once, newest first.
    sqlite3_stmt* list = Prepare(handle, "SELECT DISTINCT i.index_id, i.contact_id, i.start_time, i.contact_net FROM "
                                         "zaq_chat_index i, zaq_chat_data d WHERE d.entry_text LIKE '%' || ? || '%' "
                                         "AND d.index_id = i.index_id ORDER BY start_time DESC;");
    // Run once per listed conversation for its line count, the work behind the archive row's
    // lineCount.
    sqlite3_stmt* count = Prepare(handle, "SELECT COUNT(index_id) FROM zaq_chat_data WHERE index_id = ?;");
    int64_t found = 0;
    for (auto _ : state) {
        // Reset each iteration, so the counter below holds one full listing.
        found = 0;
        int64_t lines = 0;
        sqlite3_bind_text16(list, 1, kSearchWord.utf16(), static_cast<int>(kSearchWord.size() * 2), SQLITE_TRANSIENT);
        while (sqlite3_step(list) == SQLITE_ROW) {
            const int64_t id = sqlite3_column_int64(list, 0);
            // Byte length divided by two gives UTF-16 units; converting to QString gives the raw
            // side the same string cost as the archive's rows.
            const QString contact = QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(list, 1)),
                                                       sqlite3_column_bytes16(list, 1) / 2);
            const int64_t start = sqlite3_column_int64(list, 2);
            const QString net = QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(list, 3)),
                                                   sqlite3_column_bytes16(list, 3) / 2);
            benchmark::DoNotOptimize(start + contact.size() + net.size());
            sqlite3_bind_int64(count, 1, id);
            if (sqlite3_step(count) == SQLITE_ROW)
                lines += sqlite3_column_int(count, 0);
            // Reset so the count can be rebound for the next conversation.
            sqlite3_reset(count);
            ++found;
        }
        // Reset so the listing can run again in the next iteration.
        sqlite3_reset(list);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["conversations"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations());
    sqlite3_finalize(list);
    sqlite3_finalize(count);
    sqlite3_close(handle);
}

// Keeps the rate of every run (the mean over repetitions) and prints the archive's share of the raw rate at the end.
class RatioReporter : public FailureNotingReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Only iteration runs are kept, not the aggregate rows, so repetitions are averaged
            // once here.
            if (run.run_type != Run::RT_Iteration || run.counters.count("items_per_second") == 0)
                continue;
            // Keyed by function name, so all repetitions of one benchmark add into one Rate.
            Rate& rate = m_rates[run.run_name.function_name];
            rate.sum += run.counters.at("items_per_second");
            ++rate.runs;
        }
        // Passed on so the base reporter still prints and notes failures.
        FailureNotingReporter::ReportRuns(runs);
    }

    void PrintRatio(const char* what, const std::string& archive, const std::string& raw, double needed) const
    {
        const auto a = m_rates.find(archive);
        const auto r = m_rates.find(raw);
        // Prints nothing when either side never ran or the raw rate is zero, so nothing is divided
        // by zero.
        if (a == m_rates.end() || r == m_rates.end() || r->second.Mean() <= 0)
            return;
        // For example, archive 700/s against raw 1000/s gives 0.700, which meets a need of 0.7;
        // 690/s gives 0.690 and is marked BELOW.
        const double ratio = a->second.Mean() / r->second.Mean();
        std::printf("%s: archive %.1f/s, raw %.1f/s, ratio %.3f (needs %.1f)%s\n", what, a->second.Mean(),
                    r->second.Mean(), ratio, needed, ratio >= needed ? "" : " BELOW");
    }

private:
    struct Rate
    {
        double sum = 0;
        int runs = 0;
        // Zero when no run was kept, which PrintRatio then skips.
        double Mean() const { return runs > 0 ? sum / runs : 0; }
    };
    std::map<std::string, Rate> m_rates;
};

// Takes "--lines=N" (the number of chat lines searched) out of the arguments.
void TakeOwnArguments(int& argc, char** argv)
{
    // argv[0] stays; own flags are removed so they never reach benchmark::Initialize.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // "prog --lines=20000 --benchmark_filter=Search" leaves argc 2, argv[1] the filter, and
        // g_searchLines 20000.
        if (std::strncmp(argv[i], "--lines=", 8) == 0)
            g_searchLines = std::atoll(argv[i] + 8);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

} // namespace

// Real time, because most of the cost is waiting for the disk, which CPU time would not count.
BENCHMARK(ChatLineArchive)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ChatLineRaw)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SearchArchive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SearchRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    TakeOwnArguments(argc, argv);
    benchmark::Initialize(&argc, argv);
    // One folder in the current directory holds every file, so both sides run on the same disk;
    // QTemporaryDir removes it when main returns.
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/archive-bench-XXXXXX"));
    g_folder = &folder;
    // Filled once before any benchmark; both searches read this file, while the write benchmarks
    // make their own.
    FillSearchArchive();
    RatioReporter reporter;
    const int exitCode = RunSelectedBenchmarks(reporter);
    // The archive needs at least 70 % of the raw rate for chat lines and 80 % for the search.
    reporter.PrintRatio("chat lines, one per transaction", "ChatLineArchive", "ChatLineRaw", 0.7);
    reporter.PrintRatio("search over chat lines", "SearchArchive", "SearchRaw", 0.8);
    // The exit code comes from the runs alone; a BELOW ratio does not change it.
    return exitCode;
}
