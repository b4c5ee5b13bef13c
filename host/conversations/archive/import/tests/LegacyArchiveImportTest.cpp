/*
 * Runs the whole import against a temporary folder of the six archive files and checks what
 * reaches the archive and the view. LegacyFolder builds two messages, two SMS and two
 * conversations with three lines between them, and a case may spoil one pair before the files are
 * written. RecordingView collects statuses, progress and errors and answers the folder prompt. The
 * fixture fixes Central European time before the archive fixture starts, then counts rows through
 * the archive's List calls.
 */
#include "ArchiveFixture.h"
#include "ILegacyImportView.h"
#include "LegacyArchiveFiles.h"
#include "LegacyArchiveImport.h"
#include "TimeZones.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>
#include <set>

namespace {

// OLE day 40000 at noon, so every record gets a time after 1970 and none is skipped for its date.
constexpr double kDate = 40000.5;

// Records what the import shows; answers the folder chooser with `folder`.
struct RecordingView : ILegacyImportView
{
    void SetStatus(const QString& text) override
    {
        statuses.push_back(text);
        // onStatus lets a case act in the middle of a run, as the stop test does.
        if (onStatus)
            onStatus(text);
    }
    void SetProgress(int position) override { progress.push_back(position); }
    void ShowError(const QString& text) override { errors.push_back(text); }
    // An empty folder stands for a cancelled chooser.
    QString ChooseFolder() override { return folder; }

    QString folder;
    std::vector<QString> statuses;
    std::vector<int> progress;
    std::vector<QString> errors;
    std::function<void(const QString&)> onStatus;
};

// One of each kind, each pair a fixture of its own that a case may spoil.
struct LegacyFolder
{
    LegacyFolder()
    {
        messages.AddMessage("12345", kDate, true, "hej");
        messages.AddMessage("alice", kDate, false, "czesc");
        sms.AddSms("600100200", kDate, 0, "sms");
        // This SMS takes its time from its text; the first uses kDate.
        sms.AddSms("600100201", kDate, 1, "Czas:  2009-03-07 14:05:09");
        // Two lines keyed 7 follow the number id's record, then one line keyed 9 follows the
        // login's record; each chat's lines start right after it is added.
        chats.AddChat("12345", 2, 7);
        chats.AddChatLine(7, kDate, false, "one");
        chats.AddChatLine(7, kDate, true, "two");
        chats.AddChat("bob", 1, 9);
        chats.AddChatLine(9, kDate, true, "three");
    }

    void Write(const QString& folder) const
    {
        WriteFile(folder, "msgs.idx", messages.index);
        WriteFile(folder, "msgs.dat", messages.data);
        WriteFile(folder, "sms.idx", sms.index);
        WriteFile(folder, "sms.dat", sms.data);
        WriteFile(folder, "chats.idx", chats.index);
        WriteFile(folder, "chats.dat", chats.data);
    }

    static void WriteFile(const QString& folder, const char* name, const QByteArray& bytes)
    {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        // An ASSERT in a void helper returns from the helper only, so the case itself goes on
        // after a failed write.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    LegacyArchiveFiles messages;
    LegacyArchiveFiles sms;
    LegacyArchiveFiles chats;
};

class LegacyArchiveImportTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        // Dates convert in local time, so the zone is fixed before anything else runs.
        UseCentralEuropeanTime();
        ArchiveFixture::SetUp();
        ASSERT_TRUE(source.isValid());
        // The chooser answers with the same folder that Import writes into.
        view.folder = source.path();
    }

    void Import(const LegacyFolder& files)
    {
        files.Write(source.path());
        CLegacyArchiveImport import(archive, view);
        import.Run();
    }

    size_t Messages()
    {
        CollectingSink sink;
        archive.ListMessages(sink, QString(), QString(), QString());
        return sink.messages.size();
    }

    size_t Sms()
    {
        CollectingSink sink;
        archive.ListSms(sink, QString(), QString());
        return sink.sms.size();
    }

    std::vector<ArchiveChatRow> Chats()
    {
        CollectingSink sink;
        archive.ListChats(sink, QString(), QString(), QString());
        return sink.chats;
    }

    QTemporaryDir source;
    RecordingView view;
};

TEST_F(LegacyArchiveImportTest, SoundFolderImportsEveryPairWithTheStatusesInOrder)
{
    Import(LegacyFolder());

    CollectingSink messages;
    archive.ListMessages(messages, QString(), QString(), QString());
    ASSERT_EQ(messages.messages.size(), 2u);
    std::set<std::pair<QString, QString>> contacts;
    for (const ArchiveMessageRow& row : messages.messages)
        contacts.insert({row.contactId, row.netClass});
    // 12345 is above 100 and stays a "GG" id, while alice gets "@" and the domain.
    EXPECT_EQ(contacts, (std::set<std::pair<QString, QString>>{{"12345", "GG"}, {"alice@tlen.pl", "TLEN"}}));
    EXPECT_EQ(Sms(), 2u);
    const std::vector<ArchiveChatRow> chats = Chats();
    ASSERT_EQ(chats.size(), 2u);
    int32_t lines = 0;
    for (const ArchiveChatRow& chat : chats)
        lines += chat.lineCount;
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(
        view.statuses,
        (std::vector<QString>{QStringLiteral("Podaj ścieżkę do folderu 'Database' z profilu ktory chcesz "
                                             "zaimportować"),
                              QStringLiteral("Importuję wiadomości..."), QStringLiteral("Importuję SMS'y..."),
                              QStringLiteral("Importuję rozmowy..."), QStringLiteral("Operacja importu zakończona.")}));
    EXPECT_TRUE(view.errors.empty());
    // Each file starts at 0 and moves by its index's read position: two records of a pair are at 0 and 500.
    EXPECT_EQ(view.progress, (std::vector<int>{0, 0, 500, 0, 0, 500, 0, 0, 500}));
}

TEST_F(LegacyArchiveImportTest, DamagedRecordIsSkippedAndTheRestOfItsPairImported)
{
    enum Pair
    {
        kMessages,
        kSms,
        kChats
    };
    // Adds a third conversation whose last line loses its final byte. The first two lines are
    // read, the chat reports data damage with keepsItem set, and the case expects 3 chats and 5
    // lines.
    const auto cutThirdLine = [](LegacyArchiveFiles& f) {
        f.AddChat("carol", 3, 11);
        f.AddChatLine(11, kDate, false, "a");
        f.AddChatLine(11, kDate, true, "b");
        f.AddChatLine(11, kDate, false, "cc");
        f.data.chop(1);
    };
    // Each case names the pair to spoil, the file and one-based record number named in the skip
    // log, how many items of that pair still import, and the total chat lines. Offsets 56 + 48 and
    // 56 + 44 address the second 56-byte record. Chopping 8 + 5 bytes cuts the 29-byte last line
    // inside its header, and one byte appended to the SMS index makes a third, cut record.
    const struct
    {
        const char* name;
        Pair pair;
        std::function<void(LegacyArchiveFiles&)> spoil;
        const char* file;
        int record;
        size_t imported;
        int32_t chatLines;
    } cases[] = {
        {"cut index record", kMessages, [](LegacyArchiveFiles& f) { f.index.chop(3); }, "msgs.idx", 2, 1, 3},
        {"negative message length", kMessages,
         [](LegacyArchiveFiles& f) { LegacyArchiveFiles::Put(f.index, 56 + 48, int32_t{-1}); }, "msgs.idx", 2, 1, 3},
        {"negative message offset", kMessages,
         [](LegacyArchiveFiles& f) { LegacyArchiveFiles::Put(f.index, 44, int32_t{-4}); }, "msgs.idx", 1, 1, 3},
        {"message text past the end", kMessages, [](LegacyArchiveFiles& f) { f.data.chop(1); }, "msgs.dat", 2, 1, 3},
        {"huge message offset", kMessages,
         [](LegacyArchiveFiles& f) { LegacyArchiveFiles::Put(f.index, 44, int32_t{0x7fffffff}); }, "msgs.dat", 1, 1, 3},
        {"sms text past the end", kSms, [](LegacyArchiveFiles& f) { f.data.chop(2); }, "sms.dat", 2, 1, 3},
        {"negative sms length", kSms, [](LegacyArchiveFiles& f) { LegacyArchiveFiles::Put(f.index, 32, int16_t{-3}); },
         "sms.idx", 1, 1, 3},
        {"cut sms record", kSms, [](LegacyArchiveFiles& f) { f.index.append('\0'); }, "sms.idx", 3, 2, 3},
        {"line header cut by the end", kChats, [](LegacyArchiveFiles& f) { f.data.chop(8 + 5); }, "chats.dat", 2, 1, 2},
        {"negative line length", kChats,
         [](LegacyArchiveFiles& f) { LegacyArchiveFiles::Put(f.data, 12, int32_t{-1}); }, "chats.dat", 1, 1, 1},
        {"line text past the end", kChats, [](LegacyArchiveFiles& f) { f.data.chop(2); }, "chats.dat", 2, 1, 2},
        {"chat offset past the end", kChats,
         [](LegacyArchiveFiles& f) { LegacyArchiveFiles::Put(f.index, 56 + 44, int32_t{100000}); }, "chats.idx", 2, 1,
         2},
        {"negative chat offset", kChats,
         [](LegacyArchiveFiles& f) { LegacyArchiveFiles::Put(f.index, 44, int32_t{-1}); }, "chats.idx", 1, 1, 1},
        {"third line of a conversation cut", kChats, cutThirdLine, "chats.dat", 3, 3, 5},
    };
    // Each case opens a new archive database named after it and a new view, so rows and statuses
    // from earlier cases do not count.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        archive.Close();
        archive.Open(folder.filePath(QStringLiteral("%1.sq3").arg(entry.name)));
        view = RecordingView();
        view.folder = source.path();
        LegacyFolder files;
        // Only the chosen pair is spoiled; the other two must still import in full.
        entry.spoil(entry.pair == kMessages ? files.messages : entry.pair == kSms ? files.sms : files.chats);
        log.lines.clear();

        Import(files);

        EXPECT_EQ(Messages(), entry.pair == kMessages ? entry.imported : 2u);
        EXPECT_EQ(Sms(), entry.pair == kSms ? entry.imported : 2u);
        const std::vector<ArchiveChatRow> chats = Chats();
        EXPECT_EQ(chats.size(), entry.pair == kChats ? entry.imported : 2u);
        int32_t lines = 0;
        for (const ArchiveChatRow& chat : chats)
            lines += chat.lineCount;
        EXPECT_EQ(lines, entry.chatLines);
        const QDir sourceDir(source.path());
        const QString pairName = QString::fromLatin1(entry.file).section(u'.', 0, 0);
        // The report names the pair's index and data files with a damaged count of one. The case
        // expects it both as a status and as a log line at level -2.
        const QString report = QStringLiteral("Pliki %1 i %2 są uszkodzone, pominięto uszkodzone rekordy: 1.")
                                   .arg(sourceDir.filePath(pairName + QStringLiteral(".idx")),
                                        sourceDir.filePath(pairName + QStringLiteral(".dat")));
        EXPECT_NE(std::find(view.statuses.begin(), view.statuses.end(), report), view.statuses.end());
        EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(),
                                [&report](const LogLine& line) { return line.text == report && line.level == -2; }));
        // Record numbers in the log count from 1: spoiling the first record's offset reports
        // record 1.
        const QString skipped = QStringLiteral("Damaged record %1 of (%2) skipped")
                                    .arg(entry.record)
                                    .arg(sourceDir.filePath(QString::fromLatin1(entry.file)));
        EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(),
                                [&skipped](const LogLine& line) { return line.text == skipped; }));
        // The final status carries the number of damaged records of the whole run.
        EXPECT_EQ(view.statuses.back(),
                  QStringLiteral("Operacja importu zakończona. Pominięto uszkodzone rekordy: 1."));
    }
}

TEST_F(LegacyArchiveImportTest, MissingPairAndOddlyCasedNamesStillImportTheRest)
{
    // Removes the SMS index and renames two files to other casings. The expectations show that
    // names are found regardless of case and that a missing pair imports nothing, with no error.
    LegacyFolder files;
    files.Write(source.path());
    QDir folderDir(source.path());
    ASSERT_TRUE(folderDir.remove(QStringLiteral("sms.idx")));
    ASSERT_TRUE(folderDir.rename(QStringLiteral("msgs.idx"), QStringLiteral("MSGS.IDX")));
    ASSERT_TRUE(folderDir.rename(QStringLiteral("chats.dat"), QStringLiteral("Chats.Dat")));

    CLegacyArchiveImport(archive, view).Run();

    EXPECT_EQ(Messages(), 2u);
    EXPECT_EQ(Sms(), 0u);
    EXPECT_EQ(Chats().size(), 2u);
    EXPECT_TRUE(view.errors.empty());
}

TEST_F(LegacyArchiveImportTest, UnreadableChatFileIsReportedWithItsErrorCode)
{
    LegacyFolder files;
    files.Write(source.path());
    QDir folderDir(source.path());
    ASSERT_TRUE(folderDir.remove(QStringLiteral("chats.dat")));
    // A directory in place of chats.dat exists but cannot be read as a file. One error naming its
    // path and a code is expected, chats stay empty and messages still import.
    ASSERT_TRUE(folderDir.mkdir(QStringLiteral("chats.dat")));

    CLegacyArchiveImport(archive, view).Run();

    EXPECT_EQ(view.errors,
              std::vector<QString>{QStringLiteral("Error opening %1 : 21").arg(folderDir.filePath("chats.dat"))});
    EXPECT_EQ(Chats().size(), 0u);
    EXPECT_EQ(Messages(), 2u);
}

TEST_F(LegacyArchiveImportTest, CancelledChooserImportsNothing)
{
    // Clearing the folder makes the chooser answer empty.
    view.folder.clear();
    LegacyFolder().Write(source.path());

    CLegacyArchiveImport(archive, view).Run();

    EXPECT_EQ(view.statuses.back(), QStringLiteral("Anulowano"));
    EXPECT_EQ(Messages(), 0u);
}

TEST_F(LegacyArchiveImportTest, StopBetweenRecordsRollsBackTheOpenPairAndEndsTheRun)
{
    LegacyFolder files;
    files.Write(source.path());
    CLegacyArchiveImport import(archive, view);
    // Stop is called when the SMS status is shown, after the messages are done and before any SMS
    // record. The expectations show the messages kept, no SMS or chats, and no later status.
    view.onStatus = [&import](const QString& text) {
        if (text == QStringLiteral("Importuję SMS'y..."))
            import.Stop();
    };

    import.Run();

    EXPECT_EQ(Messages(), 2u);
    EXPECT_EQ(Sms(), 0u);
    EXPECT_EQ(Chats().size(), 0u);
    EXPECT_EQ(view.statuses.back(), QStringLiteral("Importuję SMS'y..."));
}

} // namespace
