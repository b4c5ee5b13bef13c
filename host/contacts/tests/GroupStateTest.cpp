/*
 * Tests how the contact list keeps whether each group and meta contact is expanded, in groups.xml
 * under the profile's .db folder. SetUp builds a fresh profile in a temporary program folder and
 * creates that folder. LoadGroupState reads the saved entries, which then decide the state of
 * nodes added later, and SaveGroupState writes the states back.
 */
#include "ContactListFixture.h"
#include "NewProfile.h"
#include "TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class GroupStateTest : public ContactListFixture
{
protected:
    void SetUp() override
    {
        ContactListFixture::SetUp();
        profiles = MakeManagerWithNewProfile(program.path() + u'/');
        QDir(profiles->GetProfileDir()).mkpath(QStringLiteral(".db"));
    }
    void TearDown() override
    {
        // The global is cleared before the manager is freed, so it never points at a freed
        // manager.
        g_pProfileManager = nullptr;
        profiles.reset();
        ContactListFixture::TearDown();
    }

    QString StateFile() const { return profiles->GetProfileDir() + QStringLiteral(".db/groups.xml"); }

    void WriteState(const QByteArray& text)
    {
        QFile file(StateFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray ReadState() const
    {
        QFile file(StateFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TemporaryHome home;
    QTemporaryDir program;
    std::unique_ptr<CProfileManager> profiles;
};

// A group saved as 0 starts collapsed with its group icon at status 0, and one saved as 2 starts
// expanded. A group missing from the file starts expanded, and the meta entry with an empty value
// starts collapsed. The save writes each state as 0 or 1, keeps the entry for a group with no
// node, puts new groups after the loaded ones and leaves no backup file.
TEST_F(GroupStateTest, SavedEntriesDecideTheExpandedStateAndTheNextSaveWritesOneOrZero)
{
    WriteState(R"(<groups><group id="Dom" expanded="0"/><group id="Praca" expanded="2"/>)"
               R"(<group id="Stara" expanded="1"/><meta id="U1" expanded=""/></groups>)");
    list.LoadGroupState();
    // The count in the log includes the meta entry along with the three groups.
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("CCTL")), QStringList{QStringLiteral("Group settings (4 items)")});
    CTreeNode* dom = Add(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("Dom"))->parent;
    CTreeNode* praca = Add(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("Praca"))->parent;
    CTreeNode* nowa = Add(QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("Nowa"))->parent;
    zaqContact meta = Record(QStringLiteral("U1"), QStringLiteral("Ola"), QStringLiteral("Dom"), 1, 0, QString(), 2);
    CTreeNode* ola = list.AddContact(&meta);
    EXPECT_FALSE(dom->expanded);
    EXPECT_EQ(dom->FindIcon(QStringLiteral("IC/Group"))->currentStatus, 0);
    EXPECT_TRUE(praca->expanded);
    EXPECT_TRUE(nowa->expanded);
    EXPECT_FALSE(ola->expanded);

    list.SaveGroupState();
    EXPECT_EQ(ReadState().toStdString(),
              std::string(R"(<?xml version="1.0" encoding="UTF-8"?><groups>)"
                          R"(<group id="Dom" expanded="0" /><group id="Praca" expanded="1" />)"
                          R"(<group id="Stara" expanded="1" /><meta id="U1" expanded="0" />)"
                          R"(<group id="Nowa" expanded="1" /></groups>)"));
    EXPECT_FALSE(QFile::exists(StateFile() + QStringLiteral(".bak")));
}

TEST_F(GroupStateTest, NoFileAndNoGroupsWritesNothing)
{
    list.LoadGroupState();
    list.SaveGroupState();
    EXPECT_FALSE(QFile::exists(StateFile()));
}

// A directory standing where the state file goes makes the write fail. The failure is logged under
// XMLF, and the directory and its content are left in place.
TEST_F(GroupStateTest, AWriteThatCannotReplaceTheFileIsLogged)
{
    Add(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("Dom"));
    QDir(profiles->GetProfileDir()).mkpath(QStringLiteral(".db/groups.xml/kept"));
    list.SaveGroupState();
    EXPECT_FALSE(log.LinesWithTag(QStringLiteral("XMLF")).isEmpty());
    EXPECT_TRUE(QFileInfo(StateFile() + QStringLiteral("/kept")).isDir());
}

} // namespace
