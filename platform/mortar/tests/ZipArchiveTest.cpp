/*
 * Tests CZipArchive against archives that the minizip helper writes into a temporary folder. Entry
 * names are expected back with '\' separators, decoded from UTF-8 or, without the UTF-8 flag, from
 * single bytes. Lookups by name ignore case unless asked not to, and entries read in small pieces
 * come back whole. CloseFile reports 1 after a complete, intact read, 0 when the entry is closed
 * early and -1 when its stored bytes were damaged. Bad archives and calls without an open entry
 * throw CZipException.
 */
#include "ZipWriter.h"
#include "mortar/ZipArchive.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads the entry at index `piece` bytes at a time until ReadFile gives 0 or less; `piece` must
// not exceed the 64-byte buffer.
QByteArray ReadEntry(CZipArchive& zip, int index, unsigned piece, int* closed)
{
    zip.OpenFile(index);
    QByteArray content;
    char buffer[64];
    for (int read; (read = zip.ReadFile(buffer, piece)) > 0;)
        content.append(buffer, read);
    *closed = zip.CloseFile();
    return content;
}

class ZipArchive : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString Write(const std::vector<ZipEntryData>& entries)
    {
        const QString path = m_folder.filePath(QStringLiteral("package.zip"));
        EXPECT_TRUE(WriteZip(path, entries));
        return path;
    }
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(ZipArchive, EntriesAreListedWithBackslashesFoundByNameAndReadInPieces)
{
    const QByteArray large = QByteArray("plug-in code ").repeated(500);
    CZipArchive zip;
    // "plugins/deep/a.plug" is stored uncompressed at 6500 bytes (13 × 500). The name
    // "libs/caf\xe9.so" carries a lone 0xE9 byte with no UTF-8 flag and is expected to list as
    // "café".
    zip.Open(Write({{"Repo.XML", "<repo/>"},
                    {"plugins/", ""},
                    {"plugins/deep/a.plug", large, false},
                    {"theme/zaż\xc3\xb3\xc5\x82\xc4\x87.png", "img", true, true},
                    {"libs/caf\xe9.so", "lib"}}));

    ASSERT_EQ(zip.GetNoEntries(), 5);
    const struct
    {
        QString name;
        uint64_t size;
        bool directory;
    } expected[] = {
        {QStringLiteral("Repo.XML"), 7, false},
        {QStringLiteral("plugins\\"), 0, true},
        {QStringLiteral("plugins\\deep\\a.plug"), uint64_t(large.size()), false},
        {QStringLiteral("theme\\zażółć.png"), 3, false},
        {QStringLiteral("libs\\café.so"), 3, false},
    };
    for (int i = 0; i < 5; ++i) {
        CZipFileHeader header;
        ASSERT_TRUE(zip.GetFileInfo(header, i));
        EXPECT_EQ(header.GetFileName(), expected[i].name);
        EXPECT_EQ(header.GetUncomprSize(), expected[i].size);
        EXPECT_EQ(zip.IsFileDirectory(i), expected[i].directory);
    }
    CZipFileHeader none;
    EXPECT_FALSE(zip.GetFileInfo(none, 5));
    EXPECT_FALSE(zip.IsFileDirectory(-1));

    for (const bool fast : {false, true}) {
        zip.EnableFindFast(fast);
        EXPECT_EQ(zip.FindFile(QStringLiteral("repo.xml")), 0);
        EXPECT_EQ(zip.FindFile(QStringLiteral("PLUGINS/DEEP/A.PLUG")), 2);
        EXPECT_EQ(zip.FindFile(QStringLiteral("repo.xml"), true), -1);
        EXPECT_EQ(zip.FindFile(QStringLiteral("Repo.XML"), true), 0);
        EXPECT_EQ(zip.FindFile(QStringLiteral("missing.xml")), -1);
    }

    int closed = 0;
    // Pieces of 7 do not divide 6500: there are 928 full pieces and a last one of 4 bytes, and all
    // must still join up exactly.
    EXPECT_EQ(ReadEntry(zip, 2, 7, &closed), large);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ReadEntry(zip, 0, 64, &closed), "<repo/>");
    EXPECT_EQ(closed, 1);

    zip.OpenFile(2);
    char piece[16];
    EXPECT_EQ(zip.ReadFile(piece, sizeof(piece)), 16);
    EXPECT_EQ(zip.CloseFile(), 0) << "closed before its end";
    EXPECT_THROW(zip.OpenFile(5), CZipException);
}

TEST_F(ZipArchive, DamagedDataIsToldAndWhatIsNoZipThrows)
{
    const QByteArray content = QByteArray("stored content of the entry ").repeated(20);
    const QString path = Write({{"plugins/a.plug", content, false}, {"plugins/b.plug", content, true}});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype stored = bytes.indexOf(content);
    ASSERT_GT(stored, 0);
    // The first entry is stored, so its content appears literally in the file and indexOf finds it
    // first. Changing one byte inside it keeps the size, so reading still gives all 560 bytes,
    // while CloseFile reports -1.
    bytes[stored + 100] = 'X';
    file.seek(0);
    file.write(bytes);
    file.close();

    CZipArchive zip;
    zip.Open(path);
    int closed = 0;
    const QByteArray read = ReadEntry(zip, 0, 64, &closed);
    EXPECT_EQ(read.size(), content.size());
    EXPECT_EQ(closed, -1);

    const QString text = m_folder.filePath(QStringLiteral("text.zip"));
    QFile plain(text);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("this is no archive at all");
    plain.close();
    EXPECT_THROW(zip.Open(text), CZipException);
    EXPECT_EQ(zip.GetNoEntries(), 0);
    EXPECT_THROW(zip.Open(m_folder.filePath(QStringLiteral("missing.zip"))), CZipException);
    EXPECT_THROW(zip.ReadFile(nullptr, 0), CZipException);
}
