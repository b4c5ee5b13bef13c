/*
 * Checks that the host's private files and folders can be read by their owner only. Atomic writes,
 * backups, saved settings stores and newly made files must get mode 0600. Tightening a profile
 * tree must set 0700 on every folder and 0600 on every file without following links out of the
 * tree. Each test runs in a fresh QTemporaryDir while the fixture holds a UsualUmask.
 */
#include "Backup.h"
#include "FileModes.h"
#include "PrivateFiles.h"
#include "SafeFile.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void WriteTestFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class PrivateFiles : public testing::Test
{
protected:
    QString PathOf(const QString& name) const { return m_folder.filePath(name); }

private:
    UsualUmask m_usual;
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(PrivateFiles, DataFilesAreWrittenForTheOwnerOnlyAlsoOverAFileOthersCouldRead)
{
    const QString written = PathOf(QStringLiteral("smsProfiles.xml"));
    WriteTestFile(written, "old");
    // The starting mode 0644 shows that the later 0600 comes from the atomic write and not from
    // how the file was first made.
    ASSERT_EQ(ModeOf(written), 0644u);
    ASSERT_TRUE(WriteFileAtomically(written, "new"));
    EXPECT_EQ(ModeOf(written), 0600u);
    ASSERT_TRUE(WriteFileAtomically(PathOf(QStringLiteral("sslcache.xml")), "new"));
    EXPECT_EQ(ModeOf(PathOf(QStringLiteral("sslcache.xml"))), 0600u);

    backupFile(written);
    EXPECT_EQ(ModeOf(written + QStringLiteral(".bak")), 0600u);

    const QString config = PathOf(QStringLiteral("zaq.config"));
    WriteTestFile(config, QByteArray());
    CSettingsStore store(config);
    store.SetInt(QStringLiteral("UI/FontSize"), 8);
    ASSERT_EQ(store.Save(), 1);
    EXPECT_EQ(ModeOf(config), 0600u);

    // MakePrivateFile creates the file empty, with mode 0600 from the start.
    const QString made = PathOf(QStringLiteral("database.sq3"));
    EXPECT_TRUE(MakePrivateFile(made));
    EXPECT_EQ(ModeOf(made), 0600u);
    EXPECT_EQ(QFileInfo(made).size(), 0);
}

TEST_F(PrivateFiles, TighteningReachesEveryFolderAndFileBelowButNoLinkedOne)
{
    const QString root = PathOf(QStringLiteral("profile"));
    WriteTestFile(root + QStringLiteral("/zaq.config"), "a");
    WriteTestFile(root + QStringLiteral("/.archive/database.sq3"), "b");
    WriteTestFile(root + QStringLiteral("/.db/deep/er/file.xml"), "c");
    WriteTestFile(PathOf(QStringLiteral("outside/file.txt")), "d");
    // Both links lead from inside the tree to a folder outside it. That folder and its file must
    // keep 0755 and 0644 afterwards, which shows the walk follows neither link.
    ASSERT_TRUE(QFile::link(PathOf(QStringLiteral("outside")), root + QStringLiteral("/linkedFolder")));
    ASSERT_TRUE(QFile::link(PathOf(QStringLiteral("outside/file.txt")), root + QStringLiteral("/linkedFile")));

    TightenPrivateTree(root + u'/');
    for (const char* folder : {"", "/.archive", "/.db", "/.db/deep", "/.db/deep/er"})
        EXPECT_EQ(ModeOf(root + QLatin1String(folder)), 0700u) << folder;
    for (const char* file : {"/zaq.config", "/.archive/database.sq3", "/.db/deep/er/file.xml"})
        EXPECT_EQ(ModeOf(root + QLatin1String(file)), 0600u) << file;
    EXPECT_EQ(ModeOf(PathOf(QStringLiteral("outside"))), 0755u);
    EXPECT_EQ(ModeOf(PathOf(QStringLiteral("outside/file.txt"))), 0644u);

    // MakePrivateFolder also creates the missing parents a and b, but only the last folder gets
    // 0700; a keeps the 0755 the umask gives.
    EXPECT_TRUE(MakePrivateFolder(PathOf(QStringLiteral("a/b/c/"))));
    EXPECT_EQ(ModeOf(PathOf(QStringLiteral("a/b/c"))), 0700u);
    EXPECT_EQ(ModeOf(PathOf(QStringLiteral("a"))), 0755u) << "only the folder asked for";
}
