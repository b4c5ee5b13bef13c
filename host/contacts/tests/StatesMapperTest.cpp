/*
 * Tests statusText and CStatesMapper. The mapper loads an XML file of entries, each giving a net,
 * a src and a dst. Translate applies the first entry whose net equals the account's UUID and whose
 * src is the exact text of the status. SetMapping and RemoveMapping edit the entries. Saving
 * writes a backup, creates a missing folder, and limits the new folder and file to their owner.
 * FillMapList shows one account's entries in a list control. The fixture supplies a temporary
 * folder and a recording log.
 */
#include "FileContents.h"
#include "FileModes.h"
#include "ListCtrl.h"
#include "RecordingLogView.h"
#include "StatesMapper.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class StatesMapperTest : public testing::Test
{
protected:
    QString Path() const { return folder.filePath(QStringLiteral("statusMap.xml")); }

    QTemporaryDir folder;
    RecordingLogView log;
};

} // namespace

TEST(StatusText, NamesEveryStatusAndCallsTheRestUnavailable)
{
    // Statuses 1 to 9 each get a text; 7, 8, 0, -1 and 0xF000 all share one text.
    const std::pair<int32_t, QString> cases[] = {
        {1, QStringLiteral("Dostępny")},      {2, QStringLiteral("Porozmawiajmy")},
        {3, QStringLiteral("Jestem zajęty")}, {4, QStringLiteral("Zaraz wracam")},
        {5, QStringLiteral("Wrócę później")}, {6, QStringLiteral("Niewidoczny")},
        {7, QStringLiteral("Niedostępny")},   {8, QStringLiteral("Niedostępny")},
        {9, QStringLiteral("Zablokowany")},   {0, QStringLiteral("Niedostępny")},
        {-1, QStringLiteral("Niedostępny")},  {0xF000, QStringLiteral("Niedostępny")},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(statusText(status), text) << status;
}

TEST_F(StatesMapperTest, TranslatesByTheFirstEntryOfTheAccountAndTheStatusText)
{
    // Each entry sets up one matching rule that the cases below check.
    WriteFile(Path(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><map>"
                      "<entry net=\"acc\" src=\"04\" dst=\"6\"/>"
                      "<entry net=\"acc\" src=\"1\" dst=\"6\"/>"
                      "<entry net=\"acc\" src=\"1\" dst=\"3\"/>"
                      "<entry net=\"ACC\" src=\"2\" dst=\"5\"/>"
                      "<entry net=\"\" src=\"3\" dst=\"4\"/>"
                      "<entry src=\"5\" dst=\"2\"/>"
                      "<entry net=\"acc\" src=\"0\" dst=\"1\"/>"
                      "<entry net=\"acc\" src=\"6\" dst=\"0\"/>"
                      "<entry net=\"acc\" src=\"7\" dst=\"x\"/>"
                      "<entry net=\"acc\" src=\"9\"/>"
                      "</map>");
    const CStatesMapper map(Path());
    struct Case
    {
        QString uuid;
        int32_t status;
        int32_t translated;
    };
    // "acc" with status 3 stays 3, because the entry with the empty net applies only to an empty
    // UUID.
    const Case cases[] = {
        {QStringLiteral("acc"), 4, 4}, // "04" is not the text of 4
        {QStringLiteral("acc"), 1, 6}, // the first of two entries wins
        {QStringLiteral("acc"), 2, 2}, // the UUID compares with case
        {QStringLiteral("ACC"), 2, 5},
        {QString(), 3, 4}, // an account without UUID: an empty net applies
        {QString(), 5, 2}, // and so does a missing one
        {QStringLiteral("acc"), 3, 3},
        {QStringLiteral("acc"), 0, 1}, // status 0 translates too
        {QStringLiteral("acc"), 6, 6}, // dst 0 does not translate
        {QStringLiteral("acc"), 7, 7}, // nor does a dst that is no number
        {QStringLiteral("acc"), 9, 9}, // nor a missing one
        {QStringLiteral("other"), 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.Translate(c.uuid, c.status), c.translated) << c.uuid.toStdString() << " " << c.status;
}

TEST_F(StatesMapperTest, SetMappingTwiceChangesTheFirstEntryAndTheFileKeepsOne)
{
    {
        // The inner scope destroys the map before the file is read; the file is written even
        // though Save is never called.
        CStatesMapper map(Path());
        map.SetMapping(QStringLiteral("acc"), 4, 6);
        map.SetMapping(QStringLiteral("other"), 4, 2);
        // A second mapping for acc and 4 changes the existing entry in place, so the saved file
        // keeps the order acc, other.
        map.SetMapping(QStringLiteral("acc"), 4, 3);
        map.SetMapping(QStringLiteral("acc"), 1, 5);
        // Removing an entry drops it; removing status 2, which has no entry, changes nothing.
        map.RemoveMapping(QStringLiteral("acc"), 1);
        map.RemoveMapping(QStringLiteral("acc"), 2);
        EXPECT_EQ(map.Translate(QStringLiteral("acc"), 4), 3);
        EXPECT_EQ(map.Translate(QStringLiteral("acc"), 1), 1);
    }
    // The exact saved text, with entries written in the " />" form.
    EXPECT_EQ(QString::fromUtf8(ReadFile(Path())), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><map>"
                                                                  "<entry net=\"acc\" src=\"4\" dst=\"3\" />"
                                                                  "<entry net=\"other\" src=\"4\" dst=\"2\" /></map>"));
    const CStatesMapper reloaded(Path());
    EXPECT_EQ(reloaded.Translate(QStringLiteral("acc"), 4), 3);
    EXPECT_EQ(reloaded.Translate(QStringLiteral("other"), 4), 2);
}

TEST_F(StatesMapperTest, SavingKeepsABackupThatRestoresAMissingFile)
{
    {
        CStatesMapper map(Path());
        map.SetMapping(QStringLiteral("acc"), 2, 6);
        // The explicit Save writes 2→6; the later change is written when the map is destroyed, and
        // the earlier file becomes the .bak.
        ASSERT_TRUE(map.Save());
        map.SetMapping(QStringLiteral("acc"), 3, 6);
    }
    ASSERT_TRUE(QFile::exists(Path() + QStringLiteral(".bak")));
    ASSERT_TRUE(QFile::remove(Path()));
    // With the main file gone, loading falls back to the backup, which holds only 2→6, so status 3
    // stays 3.
    const CStatesMapper restored(Path());
    EXPECT_EQ(restored.Translate(QStringLiteral("acc"), 2), 6);
    EXPECT_EQ(restored.Translate(QStringLiteral("acc"), 3), 3);
}

TEST_F(StatesMapperTest, SavingIntoAMissingFolderMakesItAndTheFileTheOwnersOnly)
{
    const UsualUmask usual;
    const QString path = folder.filePath(QStringLiteral(".db/statusMap.xml"));
    CStatesMapper map(path);
    map.SetMapping(QStringLiteral("acc"), 2, 6);
    ASSERT_TRUE(map.Save());
    // The new .db folder gets mode 0700 and the file gets 0600.
    EXPECT_EQ(ModeOf(folder.filePath(QStringLiteral(".db"))), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(StatesMapperTest, AnyRootElementIsTakenAndAMissingFileStartsAnEmptyMap)
{
    WriteFile(Path(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mapa><entry net=\"a\" src=\"1\" dst=\"2\"/></mapa>");
    CStatesMapper map(Path());
    // A root named "mapa" is accepted as it stands, and its entries still translate.
    EXPECT_EQ(map.Root().name, QStringLiteral("mapa"));
    EXPECT_EQ(map.Translate(QStringLiteral("a"), 1), 2);

    const CStatesMapper empty(folder.filePath(QStringLiteral("none.xml")));
    // A missing file gives an empty root named "map".
    EXPECT_EQ(empty.Root().name, QStringLiteral("map"));
    EXPECT_TRUE(empty.Root().children.empty());
}

TEST_F(StatesMapperTest, FillMapListShowsTheAccountsEntriesWithPackedItemData)
{
    CStatesMapper map(Path());
    map.SetMapping(QStringLiteral("acc"), 4, 6);
    map.SetMapping(QStringLiteral("other"), 1, 2);
    map.SetMapping(QStringLiteral("acc"), 1, 3);
    CListCtrl list;
    list.InsertColumn(0, QStringLiteral("Z"), LVCFMT_LEFT, 100);
    list.InsertColumn(1, QStringLiteral("Do"), LVCFMT_LEFT, 100);
    // The old "stary" row must vanish: FillMapList leaves only the two rows for acc.
    list.InsertItem(0, QStringLiteral("stary"));

    map.FillMapList(&list, QStringLiteral("acc"));
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("Zaraz wracam"));
    EXPECT_EQ(list.GetItemText(0, 1), QStringLiteral("Niewidoczny"));
    // Item data packs src into the high 16 bits and dst into the low 16: 4→6 gives 0x40006, and
    // 1→3 gives 0x10003.
    EXPECT_EQ(list.GetItemData(0), DWORD_PTR(0x40006));
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("Dostępny"));
    EXPECT_EQ(list.GetItemData(1), DWORD_PTR(0x10003));
}
