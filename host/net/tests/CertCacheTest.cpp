/*
 * Tests the cache of certificate hashes the user accepted for a host and port, which persists them
 * to sslcache.xml in the folder it is given and reads them back. Each test gets a fresh temporary
 * folder, writes or reads the cache file directly through the fixture helpers, and then checks
 * both the exact file bytes and the answers of IsAccepted. Load answers 1 when it read an existing
 * file and 0 when there was none. Log lines tagged SSLI are captured so the tests can compare the
 * messages.
 */
#include "CertCache.h"
#include "RecordingLogView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kHashA = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QString kHashB = QStringLiteral("ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100");
const QString kHost = QStringLiteral("czat.example.pl");
constexpr unsigned kPort = 443;
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class CertCacheTest : public testing::Test
{
protected:
    // Every helper and the cache agree on this one file inside the temporary folder; the
    // failed-save test creates a directory under this name.
    QString Path() const { return folder.filePath(QStringLiteral("sslcache.xml")); }

    QByteArray FileContent() const
    {
        QFile file(Path());
        // An absent or unreadable file reads as an empty array, which the clearing test takes to
        // mean that no file was written.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void WriteCacheFile(const QByteArray& content)
    {
        QFile file(Path());
        // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on
        // and fails later on the file content.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // A new temporary folder per test, removed with the fixture, so cache files never carry over
    // between tests.
    QTemporaryDir folder;
    // Collects what is logged while the test runs, read back through LinesWithTag and lines.
    RecordingLogView log;
};

} // namespace

// Accepting the same hash twice keeps two identical entries: the file holds both hash elements,
// and the reload logs 2 items. The file has no line breaks and writes the attributes in the order
// value, host, port.
TEST_F(CertCacheTest, AcceptedCertificatesAreSavedByteForByteAndFoundAgainAfterLoading)
{
    CCertCache cache(folder.path());
    EXPECT_EQ(cache.Load(), 0);
    cache.Accept(kHost, kPort, kHashA);
    cache.Accept(kHost, kPort, kHashA);
    cache.Save();
    const QByteArray entry =
        "<hash value=\"" + kHashA.toLatin1() + "\" host=\"" + kHost.toLatin1() + "\" port=\"443\" />";
    EXPECT_EQ(FileContent(), QByteArray(kDeclaration) + "<certcache>" + entry + entry + "</certcache>");

    CCertCache reloaded(folder.path());
    EXPECT_EQ(reloaded.Load(), 1);
    EXPECT_EQ(reloaded.IsAccepted(kHost, kPort, kHashA), 1);
    EXPECT_EQ(reloaded.IsAccepted(kHost, kPort, kHashB), 0);
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("SSLI")), QStringList{QStringLiteral("Cert cache loaded (2 items)")});
}

// A host matches regardless of case, but only with the same port; another host, port 8443 or an
// empty host all answer 0.
TEST_F(CertCacheTest, ACertificateCountsOnlyForTheHostAndPortItWasAcceptedFor)
{
    CCertCache cache(folder.path());
    cache.Accept(kHost, kPort, kHashA);
    const struct
    {
        QString host;
        unsigned port;
        int accepted;
    } cases[] = {
        {kHost, kPort, 1}, {kHost.toUpper(), kPort, 1}, {QStringLiteral("bank.example.pl"), kPort, 0},
        {kHost, 8443, 0},  {QString(), kPort, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cache.IsAccepted(c.host, c.port, kHashA), c.accepted) << c.host.toStdString() << ":" << c.port;
}

// An entry that has only a 40-digit value and no host or port is counted by Load but matches no
// query, not even its own value with port 0. Save still writes it first, unchanged, ahead of the
// new entry.
TEST_F(CertCacheTest, EntriesOfOlderVersionsAreKeptButAskedAboutAgain)
{
    const QByteArray old = "<hash value=\"00112233445566778899aabbccddeeff00112233\"/>";
    WriteCacheFile(QByteArray(kDeclaration) + "<certcache>" + old + "</certcache>");
    CCertCache cache(folder.path());
    ASSERT_EQ(cache.Load(), 1);
    for (const QString& host : {kHost, QString()})
        for (const QString& hash : {kHashA.left(40), kHashA, QString()})
            EXPECT_EQ(cache.IsAccepted(host, 0, hash), 0);
    cache.Accept(kHost, kPort, kHashB);
    cache.Save();
    EXPECT_TRUE(FileContent().startsWith(QByteArray(kDeclaration) + "<certcache><hash value=\""
                                                                    "00112233445566778899aabbccddeeff00112233\" />"));
}

TEST_F(CertCacheTest, HashesCompareExactlySoUpperCaseDigitsNeverMatch)
{
    // The hash is stored in upper case, and lookups compare it exactly as stored, so only the
    // upper-case query finds it.
    WriteCacheFile(QByteArray(kDeclaration) + "<certcache><hash value=\"" + kHashB.toUpper().toLatin1() + "\" host=\"" +
                   kHost.toLatin1() + "\" port=\"443\"/></certcache>");
    CCertCache cache(folder.path());
    ASSERT_EQ(cache.Load(), 1);
    EXPECT_EQ(cache.IsAccepted(kHost, kPort, kHashB), 0);
    EXPECT_EQ(cache.IsAccepted(kHost, kPort, kHashB.toUpper()), 1);
}

// Clear forgets every entry and rewrites the file holding only the root element it has, keeping a
// loaded root's name. With no root (nothing loaded or accepted, or a file that did not parse) it
// writes nothing and leaves an unparsable file untouched.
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
        // Removing the file first makes each case start only from its own fileBefore.
        QFile::remove(Path());
        if (!test.fileBefore.isEmpty())
            WriteCacheFile(test.fileBefore);
        CCertCache cache(folder.path());
        cache.Load();
        if (test.acceptFirst)
            cache.Accept(kHost, kPort, kHashA);
        cache.Clear();
        EXPECT_EQ(FileContent(), test.fileAfter) << test.name;
        EXPECT_EQ(cache.IsAccepted(kHost, kPort, kHashA), 0) << test.name;
    }
}

TEST_F(CertCacheTest, FailedSaveIsLoggedAndKeepsTheCacheInMemory)
{
    // A directory in place of the cache file makes the save fail.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sslcache.xml")));
    CCertCache cache(folder.path());
    cache.Accept(kHost, kPort, kHashA);
    cache.Save();
    EXPECT_EQ(cache.IsAccepted(kHost, kPort, kHashA), 1);
    ASSERT_EQ(log.LinesWithTag(QStringLiteral("SSLI")).size(), 1);
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("SSLI")).front().startsWith(QStringLiteral("Cert cache not saved")));
    // The single failure line is logged at level 0, and the accepted entry still answers 1
    // afterwards.
    EXPECT_EQ(log.lines.front().level, 0);
}
