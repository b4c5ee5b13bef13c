/*
 * Drives the file transfer services through the function manager, as a plug-in would, against the
 * fixture's window, clock and opener. The folder question runs a test lambda in place of the
 * dialog and records what it was shown. The tests cover how the folder service substitutes the
 * sender, adds a separator, refuses folders that do not fit and handles the exit. They then follow
 * rows from "ZAQ/FTInitTransfer" through "ZAQ/FTAddFile" and the record's updateTransfer callback,
 * and check which clicks open which path.
 */
#include "TransferFixture.h"

#include "OtherThread.h"
#include "ProgramExit.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>

namespace {

class FileTransferServicesTest : public TransferFixture
{
protected:
    // Asks through "ZAQ/FTAskForConfirmation" with a buffer of `capacity` characters (plus the zero after them); the
    // question answers `answer` and, for 6, with `edited` when that is not null.
    int Ask(const QString& proposed, const char16_t* sender, int answer, int32_t capacity = 259,
            const char16_t* edited = nullptr)
    {
        // Filling with '#' shows which characters the service leaves untouched. The proposed
        // folder is copied with its terminating zero, hence size + 1.
        buffer.fill(u'#');
        std::copy_n(reinterpret_cast<const char16_t*>(proposed.utf16()), proposed.size() + 1, buffer.begin());
        SetFolderQuestion([this, answer, edited](const QString& text, QString& folder) {
            // Each question is recorded as the text and the folder it was shown, joined by '|'.
            asked << text + u'|' + folder;
            if (edited != nullptr)
                folder = QString::fromUtf16(edited);
            return answer;
        });
        const zaqTransferConfirm confirm{sizeof(zaqTransferConfirm), u"Plik od bob", buffer.data(), capacity, sender};
        return static_cast<int>(Call(ZAQ_SERVICE_FT_ASK_FOR_CONFIRMATION, &confirm));
    }
    QString Buffer() const { return QString::fromUtf16(buffer.data()); }

    // 260 characters hold the default capacity of 259 plus the terminating zero.
    std::array<char16_t, 260> buffer{};
    QStringList asked;
};

TEST_F(FileTransferServicesTest, AnAcceptedFolderGetsTheSenderAndASeparator)
{
    const QString base = home.Path() + QStringLiteral("/in");
    // "%from%" becomes the sender. The question sees the folder without a trailing separator, and
    // only the written-back folder gets one.
    EXPECT_EQ(Ask(base + QStringLiteral("/%from%"), u"bob", 6), 6);
    EXPECT_EQ(asked, QStringList({QStringLiteral("Plik od bob|") + base + QStringLiteral("/bob")}));
    EXPECT_EQ(Buffer(), base + QStringLiteral("/bob/"));
}

TEST_F(FileTransferServicesTest, EveryAnswerWritesTheFolderBack)
{
    EXPECT_EQ(Ask(QStringLiteral("/in/%from%"), u"bob", 7), 7);
    EXPECT_EQ(Buffer(), QStringLiteral("/in/bob/"));
    EXPECT_EQ(Ask(QStringLiteral("/in/%from%"), u"bob", 2), 2);
    EXPECT_EQ(Buffer(), QStringLiteral("/in/bob/"));
    // With answer 6 the edited folder replaces the proposed one and gets its own separator.
    EXPECT_EQ(Ask(QStringLiteral("/in/%from%"), u"bob", 6, 259, u"/elsewhere"), 6);
    EXPECT_EQ(Buffer(), QStringLiteral("/elsewhere/"));
    EXPECT_EQ(Ask(QString(), u"bob", 6), 6);
    EXPECT_EQ(Buffer(), QString()) << "an empty folder gets no separator";
}

// The dialog's result goes to the plug-in only when one of its buttons gave it: the exit's -1 (its event loop ended by
// the program's exit) and anything else is a cancel, which tells the sender nothing.
TEST_F(FileTransferServicesTest, OnlyTheQuestionsButtonsAnswerYesOrNo)
{
    const struct
    {
        int dialog;
        int answer;
    } cases[] = {{6, 6}, {7, 7}, {2, 2}, {-1, 2}, {0, 2}, {1, 2}, {3, 2}};
    for (const auto& entry : cases)
        EXPECT_EQ(Ask(QStringLiteral("/in/"), u"bob", entry.dialog), entry.answer) << entry.dialog;
}

TEST_F(FileTransferServicesTest, NoQuestionOpensOnceTheExitHasBegun)
{
    const CProgramExit exiting;
    // During the exit no question opens, the answer is the cancel 2, and one line is logged.
    EXPECT_EQ(Ask(QStringLiteral("/in/%from%"), u"bob", 6), 2);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("FTMN")),
              QStringList{QStringLiteral("The program is closing; a file offer is not asked")});
}

TEST_F(FileTransferServicesTest, AHostileSenderCannotMoveTheProposedFolder)
{
    // Every '/' in the sender becomes '_', so "../../etc" stays one folder name under "/in". A
    // null sender becomes "_".
    EXPECT_EQ(Ask(QStringLiteral("/in/%from%"), u"../../etc", 6), 6);
    EXPECT_EQ(Buffer(), QStringLiteral("/in/.._.._etc/"));
    EXPECT_EQ(Ask(QStringLiteral("/in/%from%"), nullptr, 6), 6);
    EXPECT_EQ(Buffer(), QStringLiteral("/in/_/"));
}

TEST_F(FileTransferServicesTest, AFolderThatDoesNotFitIsNeverCut)
{
    // "/in/bob/" is 8 characters, exactly the capacity, so it is written.
    EXPECT_EQ(Ask(QStringLiteral("/in/%from%"), u"bob", 6, 8), 6) << "exactly the capacity";
    EXPECT_EQ(Buffer(), QStringLiteral("/in/bob/"));
    // "/in/bobby/" needs 10 characters. The answer becomes 2, and only the first character is set
    // to zero.
    EXPECT_EQ(Ask(QStringLiteral("/in/%from%"), u"bobby", 6, 8), 2);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[1], u'i') << "nothing beyond the emptied start is touched";
    // A capacity of 0 leaves the buffer as it was. Both refusals log one line each.
    EXPECT_EQ(Ask(QStringLiteral("/in/"), u"bob", 6, 0), 2);
    EXPECT_EQ(Buffer(), QStringLiteral("/in/")) << "no room: nothing written";
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("FTMN")).size(), 2);
}

TEST_F(FileTransferServicesTest, PrepareWndMakesTheWindowOnceAndShowsItFromAnyThread)
{
    EXPECT_EQ(Call(ZAQ_SERVICE_FT_PREPARE_WND, nullptr), 0);
    EXPECT_TRUE(transfers->isVisible());
    EXPECT_EQ(transfers->windowTitle(), QStringLiteral("Transfery plików "));
    // The window is hidden so the second call has to show it again.
    transfers->ShowWindow(SW_HIDE);
    auto caller = OnOtherThread([this] { Call(ZAQ_SERVICE_FT_PREPARE_WND, nullptr); });
    // The second call comes from another thread; the wait fails the test if it never returns.
    ASSERT_TRUE(WaitFor([&caller] { return caller.Ended(); }, 30000))
        << "the call from the other thread never returned";
    caller.get();
    EXPECT_TRUE(transfers->isVisible());
    // Only the first call creates the window, so the creation line is logged once.
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("MWND")), QStringList{QStringLiteral("Creating FT window")});
}

TEST_F(FileTransferServicesTest, NullRecordsAreRefused)
{
    bool asked = false;
    SetFolderQuestion([&asked](const QString&, QString&) {
        asked = true;
        return 6;
    });
    // A null record and a record without a buffer both answer 2 and never reach the question. The
    // other services answer 0 and add no row.
    EXPECT_EQ(Call(ZAQ_SERVICE_FT_ASK_FOR_CONFIRMATION, nullptr), 2);
    const zaqTransferConfirm noBuffer{sizeof(zaqTransferConfirm), u"x", nullptr, 10, u"bob"};
    EXPECT_EQ(Call(ZAQ_SERVICE_FT_ASK_FOR_CONFIRMATION, &noBuffer), 2);
    EXPECT_FALSE(asked);
    EXPECT_EQ(Call(ZAQ_SERVICE_FT_INIT_TRANSFER, nullptr), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_FT_ADD_FILE, nullptr), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_FT_DROP, nullptr), 0);
    EXPECT_EQ(transfers->m_list.Root()->firstChild, nullptr);
}

TEST_F(FileTransferServicesTest, ATransferRowStartsCollapsedWithItsIconsAndMakesItsFolder)
{
    const QString folder = home.Path() + QStringLiteral("/one/two/");
    const uint32_t handle = Init(u"bob", reinterpret_cast<const char16_t*>(folder.utf16()), zaqTransferConnecting);
    ASSERT_EQ(handle, 1u);
    EXPECT_NE(transfer.updateTransfer, nullptr);
    const CFTNode& row = Row(handle);
    // The key joins contact, netId, netClass and the clock: "bob", 3 and "TEST" from Init, and the
    // fixture's 1700000000.
    EXPECT_EQ(row.key, QStringLiteral("bob/3/TEST/1700000000"));
    EXPECT_EQ(row.caption, QStringLiteral("bob"));
    EXPECT_EQ(row.kind, CFTNode::kTransfer);
    EXPECT_EQ(row.state, zaqTransferConnecting);
    EXPECT_EQ(row.path, folder);
    EXPECT_EQ(row.expanded, 0);
    ASSERT_EQ(row.iconSets.size(), 2u);
    EXPECT_EQ(row.iconSets[0].name, QStringLiteral("IC/Group"));
    EXPECT_EQ(row.iconSets[0].currentStatus, 0);
    EXPECT_EQ(row.iconSets[1].name, QStringLiteral("IC/Open"));
    // The missing folders "one" and "two" are created.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(FileTransferServicesTest, AFolderThatCannotBeMadeStillGivesARow)
{
    // A plain file stands where a folder is needed, so the folder cannot be made. The row is still
    // created, with handle 1.
    const QString blocker = home.Path() + QStringLiteral("/file");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folder = blocker + QStringLiteral("/sub/");
    EXPECT_EQ(Init(u"bob", reinterpret_cast<const char16_t*>(folder.utf16())), 1u);
    EXPECT_FALSE(QFileInfo(folder).exists());
}

TEST_F(FileTransferServicesTest, FilesJoinTheTransferOfTheirHandle)
{
    const uint32_t first = Init(u"bob");
    // Keys can repeat, so files are joined to a transfer by handle, not by key.
    const uint32_t second = Init(u"bob"); // the same second: the same key
    ASSERT_EQ(Row(first).key, Row(second).key);
    const uint32_t file = AddFile(second, u"photo.jpg", 5000);
    ASSERT_NE(file, 0u);
    EXPECT_EQ(Row(file).parent, &Row(second));
    EXPECT_EQ(Row(file).state, zaqTransferQueued);
    EXPECT_EQ(Row(file).totalSize, 5000u);
    EXPECT_EQ(Row(file).path, QStringLiteral("photo.jpg"));
    EXPECT_EQ(Row(first).firstChild, nullptr);

    // Handle 99 names no row, handle 0 is never given, and a file handle is not a transfer. Each
    // answers 0.
    EXPECT_EQ(AddFile(99, u"x", 1), 0u) << "an unknown transfer";
    EXPECT_EQ(AddFile(0, u"x", 1), 0u);
    EXPECT_EQ(AddFile(file, u"x", 1), 0u) << "a file is no transfer";
    EXPECT_EQ(Row(file).firstChild, nullptr);
}

TEST_F(FileTransferServicesTest, UpdatesStampTheirTimesOnceAndOpenFinishedFiles)
{
    const uint32_t handle = Init(u"bob", u"/tmp/unused-zaq-folder/");
    const uint32_t file = AddFile(handle, u"a.bin", 10240);
    now = 100;
    EXPECT_EQ(Update(file, zaqTransferTransferring, 10), 0);
    now = 101;
    EXPECT_EQ(Update(file, zaqTransferTransferring, 20), 0);
    // The start time is stamped by the first transferring update (100), not the later one (101).
    EXPECT_EQ(Row(file).startTime, 100);
    now = 104;
    EXPECT_EQ(Update(file, zaqTransferFinished, 10240, u"ok"), 0);
    now = 200;
    EXPECT_EQ(Update(file, zaqTransferFinished, 10240), 0);
    const CFTNode& row = Row(file);
    // The end time comes from the first finished update (104), not the second (200). The speed is
    // 10240 / (104 - 100 + 1) = 2048 B/s.
    EXPECT_EQ(row.endTime, 104);
    EXPECT_EQ(row.speedText, QStringLiteral("2.0 kiB/s"));
    EXPECT_EQ(row.bytesDone, 10240u);
    EXPECT_TRUE(row.statusText.isEmpty());
    // Two finished updates still give the file a single "IC/Open" set.
    EXPECT_EQ(std::count_if(row.iconSets.begin(), row.iconSets.end(),
                            [](const CIconSet& set) { return set.name == QStringLiteral("IC/Open"); }),
              1);
}

TEST_F(FileTransferServicesTest, AFileFinishedInTheSecondItStartedDividesByOneSecond)
{
    const uint32_t file = AddFile(Init(u"bob"), u"a.bin", 10240);
    // The clock is not moved, so start equals end and the divisor is one: 10240 B/s, shown as 10.0
    // kiB/s.
    Update(file, zaqTransferTransferring, 0);
    Update(file, zaqTransferFinished, 10240);
    EXPECT_EQ(Row(file).speedText, QStringLiteral("10.0 kiB/s"));
}

TEST_F(FileTransferServicesTest, AFinishedTransferRowsSpeedComesFromItsFilesSizes)
{
    const uint32_t handle = Init(u"bob");
    AddFile(handle, u"a", 3072);
    AddFile(handle, u"b", 1024);
    now = 10;
    Update(handle, zaqTransferTransferring, 0);
    now = 11;
    Update(handle, zaqTransferFinished, 0);
    // The files total 3072 + 1024 = 4096 bytes over 10..11, two seconds, which is 2048 B/s.
    EXPECT_EQ(Row(handle).speedText, QStringLiteral("2.0 kiB/s"));
    EXPECT_TRUE(Row(handle).IconSet(QStringLiteral("IC/Open")) != nullptr);
    // The transfer row already has "IC/Open" from its creation.
    EXPECT_EQ(Row(handle).iconSets.size(), 2u) << "a transfer row gets no second \"IC/Open\"";
}

TEST_F(FileTransferServicesTest, UnknownHandlesAndNullStatesChangeNothing)
{
    const uint32_t handle = Init(u"bob");
    // The update callback answers 1 and changes nothing for an unknown handle, handle 0, -1, a
    // null state, or a value with bits above the lower 32.
    EXPECT_EQ(Update(handle + 1, zaqTransferFailed, 5), 1);
    EXPECT_EQ(transfer.updateTransfer(0, nullptr), 1);
    EXPECT_EQ(transfer.updateTransfer(handle, nullptr), 1);
    EXPECT_EQ(transfer.updateTransfer(-1, nullptr), 1);
    const zaqTransferState state{sizeof(zaqTransferState), nullptr, 1, zaqTransferFailed};
    EXPECT_EQ(transfer.updateTransfer(intptr_t(1) << 32 | handle, &state), 1) << "handles are 32-bit";
    // The row keeps Init's queued state and zero bytes.
    EXPECT_EQ(Row(handle).state, zaqTransferQueued);
    EXPECT_EQ(Row(handle).bytesDone, 0u);
}

TEST_F(FileTransferServicesTest, OpeningStaysInsideTheTransfersFolderAndLogsRefusals)
{
    const QString folder = home.Path() + QStringLiteral("/in/");
    const uint32_t receiving = Init(u"bob", reinterpret_cast<const char16_t*>(folder.utf16()));
    const uint32_t good = AddFile(receiving, u"a.txt", 1);
    const uint32_t evil = AddFile(receiving, u"../../.bashrc", 1);
    const uint32_t sending = Init(u"eve");
    const uint32_t sent = AddFile(sending, u"/home/eve/sent.bin", 1);
    CIconSet open;
    open.name = QStringLiteral("IC/Open");

    // The calls that open something are: "IC/Open" on the receiving row (its folder), a
    // double-click on "a.txt" (the canonical folder plus the name), and "IC/Open" on the sent file
    // (its own full path). The name climbing out of the folder, and "IC/Open" on a sending row
    // with no folder, each log a refusal instead. Left-up and a double-click on a transfer row do
    // nothing.
    transfers->OnListClick(&Row(receiving), CFTCtrl::kLeftDown, &open);
    transfers->OnListClick(&Row(good), CFTCtrl::kLeftDoubleClick, nullptr);
    transfers->OnListClick(&Row(evil), CFTCtrl::kLeftDoubleClick, nullptr);
    transfers->OnListClick(&Row(sending), CFTCtrl::kLeftDown, &open);
    transfers->OnListClick(&Row(sent), CFTCtrl::kLeftDown, &open);
    transfers->OnListClick(&Row(good), CFTCtrl::kLeftUp, &open);
    transfers->OnListClick(&Row(receiving), CFTCtrl::kLeftDoubleClick, nullptr);
    const QString resolved = QDir(folder).canonicalPath();
    EXPECT_EQ(opened, QStringList({folder, resolved + QStringLiteral("/a.txt"), QStringLiteral("/home/eve/sent.bin")}));
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("FTMN")).size(), 2) << "the escaping name and the empty folder";

    // With the opener reporting failure, the failed open is logged.
    openSucceeds = false;
    transfers->OnListClick(&Row(good), CFTCtrl::kLeftDoubleClick, nullptr);
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("FTMN")).last().startsWith(QStringLiteral("Opening failed")));
}

} // namespace
