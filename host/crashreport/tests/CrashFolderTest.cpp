/*
 * Checks the crash folder and the dump zipper against the real file system under a QTemporaryDir
 * home. CCrashFolder::Open must create the folder with its missing parents, hold it at mode 0700,
 * and refuse a symbolic link or a plain file. CreateExclusive then gives a descriptor to a new
 * 0600 file inside the folder, and Remove deletes a file by name. ZipCrashDump reads a dump
 * through such a folder, writes a zip beside it and reports progress to a callback.
 */
#include "CrashFolder.h"
#include "CrashZip.h"
#include "FileModes.h"
#include "ZipReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the whole string in one write call, fails the test on a short write, and closes the
// descriptor, so the caller hands it over.
void WriteAll(int descriptor, const std::string& data)
{
    ASSERT_EQ(write(descriptor, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(descriptor);
}

// Returns the whole file as bytes; a file that cannot be opened reads as empty.
std::string ReadFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

} // namespace

TEST(CrashFolder, IsMadePrivateAndAnOpenFolderIsTightened)
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("cache/zaq/crash"));
    {
        CCrashFolder folder;
        ASSERT_TRUE(folder.Open(path));
        EXPECT_EQ(ModeOf(path), 0700u);
    }
    // Loosens the folder between the two opens, so the second Open must tighten a folder that
    // already exists rather than only create a new one at 0700.
    chmod(QFile::encodeName(path).constData(), 0777);
    CCrashFolder folder;
    // The trailing slash must be dropped: Path() is expected to equal the path without it.
    ASSERT_TRUE(folder.Open(path + u'/'));
    EXPECT_EQ(ModeOf(path), 0700u);
    EXPECT_EQ(folder.Path(), path);
}

TEST(CrashFolder, IsNeverALinkOrAFile)
{
    QTemporaryDir home;
    QDir(home.path()).mkdir(QStringLiteral("elsewhere"));
    const QString link = home.filePath(QStringLiteral("crash"));
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("elsewhere")), link));
    CCrashFolder linked;
    // A link to a real folder is still refused, and a folder that failed to open makes
    // CreateExclusive return -1 instead of a descriptor.
    EXPECT_FALSE(linked.Open(link));
    EXPECT_EQ(linked.CreateExclusive("zaq-full-dump.dmptemp"), -1);

    QFile file(home.filePath(QStringLiteral("file")));
    file.open(QIODevice::WriteOnly);
    CCrashFolder notAFolder;
    EXPECT_FALSE(notAFolder.Open(file.fileName()));
}

TEST(CrashFolder, FilesAreCreatedExclusivelyAndAPlantedLinkIsNeverFollowed)
{
    QTemporaryDir home;
    CCrashFolder folder;
    ASSERT_TRUE(folder.Open(home.filePath(QStringLiteral("crash"))));
    const QString victim = home.filePath(QStringLiteral("victim"));
    {
        QFile file(victim);
        file.open(QIODevice::WriteOnly);
        file.write("keep me");
    }
    // Plants a symbolic link at the very name the dump will take, pointing at a file outside the
    // crash folder.
    ASSERT_TRUE(QFile::link(victim, folder.Path() + QStringLiteral("/zaq-full-dump.dmptemp")));

    const int dump = folder.CreateExclusive("zaq-full-dump.dmptemp");
    ASSERT_GE(dump, 0);
    WriteAll(dump, "dump");
    // The victim keeps its text while the name itself now holds the written bytes, so the planted
    // link was neither followed nor left in place.
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_EQ(ReadFile(folder.Path() + QStringLiteral("/zaq-full-dump.dmptemp")), "dump");
    EXPECT_EQ(ModeOf(folder.Path() + QStringLiteral("/zaq-full-dump.dmptemp")), 0600u);

    folder.Remove("zaq-full-dump.dmptemp");
    // Remove takes the file away and leaves nothing in the folder.
    EXPECT_TRUE(QDir(folder.Path()).isEmpty());
}

TEST(CrashZip, HoldsTheDumpAsItsOneDeflatedEntryAndReportsProgress)
{
    QTemporaryDir home;
    CCrashFolder folder;
    ASSERT_TRUE(folder.Open(home.filePath(QStringLiteral("crash"))));
    std::string dump;
    // Three whole chunks plus a 17-byte tail; the bytes cycle through the values 0 to 250, so the
    // round trip compares varied content.
    for (int i = 0; i < 3 * kCrashZipChunkBytes + 17; ++i)
        dump.push_back(static_cast<char>(i % 251));
    WriteAll(folder.CreateExclusive("zaq-full-dump.dmptemp"), dump);

    std::vector<int> positions;
    EXPECT_EQ(ZipCrashDump(folder, "zaq-full-dump.dmptemp", "zaq-full-dump.ziptemp", "zaq-0.3.25.318-dump.dmp",
                           [&positions](int position) { positions.push_back(position); }),
              CrashZipResult::Zipped);
    // The expected positions run on a 0 to 1000 scale by bytes read: one third of 3C+17 bytes
    // floors to 333, two thirds to 666 and three whole chunks to 999, the tail brings 1000, and
    // 1000 comes once more at the end.
    EXPECT_EQ(positions, (std::vector<int>{333, 666, 999, 1000, 1000}));

    const std::vector<ZipEntry> entries = ReadZip(ReadFile(folder.Path() + QStringLiteral("/zaq-full-dump.ziptemp")));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "zaq-0.3.25.318-dump.dmp");
    EXPECT_EQ(entries[0].method, Z_DEFLATED);
    EXPECT_EQ(entries[0].data, dump);
    EXPECT_EQ(ModeOf(folder.Path() + QStringLiteral("/zaq-full-dump.ziptemp")), 0600u);
}

TEST(CrashZip, WithoutTheDumpTheZipHasNoEntry)
{
    QTemporaryDir home;
    CCrashFolder folder;
    ASSERT_TRUE(folder.Open(home.filePath(QStringLiteral("crash"))));
    // A missing dump gives NoEntry rather than a failure, and the zip is still written, holding no
    // entry.
    EXPECT_EQ(ZipCrashDump(folder, "missing", "zaq-full-dump.ziptemp", "entry", [](int) {}), CrashZipResult::NoEntry);
    EXPECT_TRUE(ReadZip(ReadFile(folder.Path() + QStringLiteral("/zaq-full-dump.ziptemp"))).empty());
    EXPECT_TRUE(QFile::exists(folder.Path() + QStringLiteral("/zaq-full-dump.ziptemp")));
}
