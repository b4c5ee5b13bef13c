#include "CertCache.h"
#include "RecordingLogView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kHashA = QStringLiteral("00112233445566778899aabbccddeeff00112233");
const QString kHashB = QStringLiteral("ffeeddccbbaa99887766554433221100ffeeddcc");
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class CertCacheTest : public testing::Test
{
protected:
    QString Path() const { return folder.filePath(QStringLiteral("sslcache.xml")); }

    QByteArray FileContent() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void WriteCacheFile(const QByteArray& content)
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QTemporaryDir folder;
    RecordingLogView log;
};

} // namespace

TEST_F(CertCacheTest, AcceptedHashesAreSavedByteForByteAndFoundAgainAfterLoading)
{
    CCertCache cache(folder.path());
    EXPECT_EQ(cache.Load(), 0);
    cache.Accept(kHashA);
    cache.Accept(kHashA);
    cache.Save();
    EXPECT_EQ(FileContent(), QByteArray(kDeclaration) + "<certcache><hash value=\"" + kHashA.toLatin1() +
                                 "\" /><hash value=\"" + kHashA.toLatin1() + "\" /></certcache>");

    CCertCache reloaded(folder.path());
    EXPECT_EQ(reloaded.Load(), 1);
    EXPECT_EQ(reloaded.IsAccepted(kHashA), 1);
    EXPECT_EQ(reloaded.IsAccepted(kHashB), 0);
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("SSLI")), QStringList{QStringLiteral("Cert cache loaded (2 items)")});
}

TEST_F(CertCacheTest, HashesCompareExactlySoUpperCaseDigitsNeverMatch)
{
    WriteCacheFile(QByteArray(kDeclaration) + "<certcache><hash value=\"" + kHashB.toUpper().toLatin1() +
                   "\"/></certcache>");
    CCertCache cache(folder.path());
    ASSERT_EQ(cache.Load(), 1);
    EXPECT_EQ(cache.IsAccepted(kHashB), 0);
    EXPECT_EQ(cache.IsAccepted(kHashB.toUpper()), 1);
}

TEST_F(CertCacheTest, ClearingWritesTheRootItHasAndNothingWithoutOne)
{
    struct Case
    {
        const char* name;
        QByteArray fileBefore; // empty: no file
        bool acceptFirst;
        QByteArray fileAfter; // empty: no file written
    };
    const Case cases[] = {
        {"nothing loaded or accepted", {}, false, {}},
        {"accepted in this run", {}, true, QByteArray(kDeclaration) + "<certcache/>"},
        {"loaded root kept with its name", QByteArray(kDeclaration) + "<other><hash value=\"ab\"/></other>", false,
         QByteArray(kDeclaration) + "<other/>"},
        {"file that does not parse counts as empty", "<certcache><hash", false, "<certcache><hash"},
    };
    for (const Case& test : cases) {
        QFile::remove(Path());
        if (!test.fileBefore.isEmpty())
            WriteCacheFile(test.fileBefore);
        CCertCache cache(folder.path());
        cache.Load();
        if (test.acceptFirst)
            cache.Accept(kHashA);
        cache.Clear();
        EXPECT_EQ(FileContent(), test.fileAfter) << test.name;
        EXPECT_EQ(cache.IsAccepted(kHashA), 0) << test.name;
    }
}

TEST_F(CertCacheTest, FailedSaveIsLoggedAndKeepsTheCacheInMemory)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sslcache.xml")));
    CCertCache cache(folder.path());
    cache.Accept(kHashA);
    cache.Save();
    EXPECT_EQ(cache.IsAccepted(kHashA), 1);
    ASSERT_EQ(log.LinesWithTag(QStringLiteral("SSLI")).size(), 1);
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("SSLI")).front().startsWith(QStringLiteral("Cert cache not saved")));
    EXPECT_EQ(log.lines.front().level, 0);
}
