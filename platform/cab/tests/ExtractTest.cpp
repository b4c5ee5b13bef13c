/*
 * Tests the cabinet extractor end to end. Each test writes cabinets, either built in memory with
 * the CabinetBytes helpers through Place or made by the gcab tool, then runs a new CExtract
 * through Run. It then checks the files, modification times, modes and error codes left below a
 * scratch folder. The fixture sets the process time zone to Europe/Warsaw in SetUp and restores
 * the caller's TZ in TearDown. Two small subclasses of CExtract override its Read, Write or
 * Allocate hooks to make extraction throw or run without memory.
 */
#include "CabinetBytes.h"
#include "cab/Extract.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <new>

#include <sys/stat.h>
#include <utime.h>

using Cabinet::CExtract;
using namespace CabinetBytes;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // mkpath makes every missing parent folder, so a nested path such as plugins/deep/more/lib.so
    // is written in one call.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed open ends only WriteFile with a fatal failure naming the path, and the calling test
    // goes on unless it checks for that failure itself.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // "<missing>" matches no content the tests expect, an empty file's included, so a missing file
    // fails the comparison instead of reading as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct stat StatusOf(const QString& path)
{
    // Zeroed first, so when stat fails every field, st_mtime and st_mode among them, reads as
    // zero.
    struct stat status = {};
    stat(QFile::encodeName(path).constData(), &status);
    return status;
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    // Hidden files are included and subfolders are walked, but only files are listed: a folder,
    // even an empty one left behind, never appears.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Local time is Warsaw's in these tests, so that a time taken as local differs from the same time taken as UTC.
class Extract : public testing::Test
{
protected:
    void SetUp() override
    {
        // Records both the value and whether TZ was set at all, because TearDown must tell an
        // unset TZ from one that was set and restore the matching state.
        const char* zone = std::getenv("TZ");
        m_savedZone = zone != nullptr ? QByteArray(zone) : QByteArray();
        m_hadZone = zone != nullptr;
        setenv("TZ", "Europe/Warsaw", 1);
        // tzset makes the C library reread TZ; without it local-time conversions would keep using
        // the previous zone.
        tzset();
        ASSERT_TRUE(m_scratch.isValid());
        // Only a path: the target folder is not created here, so tests can check whether
        // extraction made it.
        m_target = m_scratch.filePath(QStringLiteral("target"));
    }

    void TearDown() override
    {
        // The saved value dates from before SetUp, so this also undoes a test's own change of TZ,
        // such as the switch to UTC in the gcab test.
        if (m_hadZone)
            setenv("TZ", m_savedZone.constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    QString Place(const QString& name, const CabFile& cabinet)
    {
        // All cabinets go under "cabs/", so the parts of a set sit side by side, and a second
        // Place with the same name overwrites the first.
        const QString path = m_scratch.filePath(QStringLiteral("cabs/") + name);
        WriteFile(path, Build(cabinet));
        return path;
    }

    // Extracts with a new extractor; answers its result and leaves its error in m_error.
    int Run(const QString& cabinetPath, const QString& target)
    {
        CExtract extract;
        // EXPECT rather than ASSERT: a failed load is reported, but the extraction still runs and
        // its result and error show what followed.
        EXPECT_EQ(extract.LoadCabinetApi(), 1);
        const int result = extract.ExtractCabinet(cabinetPath, target);
        // Read before the extractor is destroyed when Run returns.
        m_error = extract.GetError();
        return result;
    }

    QTemporaryDir m_scratch;
    QString m_target;
    // -1 until the first Run, so a check that the error is 0 cannot pass without a run.
    int m_error = -1;

private:
    QByteArray m_savedZone;
    bool m_hadZone = false;
};

// Builds a cabinet with Debian's gcab from files below `folder`, named as given relative to it.
void MakeWithGcab(const QString& folder, const QStringList& names, bool compressed, const QString& cabinetPath)
{
    // "-c" creates the cabinet and "-z" asks gcab to compress, giving the MSZIP round of the test
    // below.
    QStringList arguments = {QStringLiteral("-c")};
    if (compressed)
        arguments << QStringLiteral("-z");
    arguments << cabinetPath << names;
    QProcess gcab;
    // Running inside folder keeps the given relative names, subfolders included, as the names
    // stored in the cabinet.
    gcab.setWorkingDirectory(folder);
    gcab.start(QStringLiteral("gcab"), arguments);
    // Waits up to 30 seconds; a tool that is not installed or does not finish fails here.
    ASSERT_TRUE(gcab.waitForFinished(30000)) << "gcab did not run (scripts/install-deps installs it)";
    ASSERT_EQ(gcab.exitCode(), 0) << gcab.readAllStandardError().toStdString();
}

void SetModificationTime(const QString& path, time_t when)
{
    // Sets access and modification time to the same value; only the modification time is checked.
    const utimbuf times = {when, when};
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

TEST_F(Extract, CabinetsOfGcabUnpackWithTheirFoldersContentsAndTimes)
{
    // gcab writes the time as UTC, where the cabinet's rule wants local time: the two agree where local time is UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    const QString source = m_scratch.filePath(QStringLiteral("source"));
    QByteArray large;
    // Builds over 100 KB of lines whose numbers vary as line * 7919 modulo 10007, so the file is
    // far larger than the others and is not one repeated line.
    for (int line = 0; line < 4000; ++line)
        large += "line " + QByteArray::number(line * 7919 % 10007) + " of the larger file\n";
    WriteFile(source + QStringLiteral("/readme.txt"), "top level");
    WriteFile(source + QStringLiteral("/plugins/deep/more/lib.so"), large);
    WriteFile(source + QStringLiteral("/empty.dat"), QByteArray());
    const time_t when = QDateTime(QDate(2020, 3, 4), QTime(5, 6, 8), Qt::UTC).toSecsSinceEpoch();
    SetModificationTime(source + QStringLiteral("/readme.txt"), when);
    // lib.so's time is 100 days (86400 seconds each) later than readme.txt's, so a time given to
    // the wrong entry would show.
    SetModificationTime(source + QStringLiteral("/plugins/deep/more/lib.so"), when + 86400 * 100);

    // Runs the same checks on a stored and a compressed cabinet, each extracted into its own
    // target (suffix S or Z) so the second round can't pass on files of the first.
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "MSZIP" : "stored");
        const QString cabinet = m_scratch.filePath(compressed ? QStringLiteral("z.cab") : QStringLiteral("s.cab"));
        MakeWithGcab(
            source,
            {QStringLiteral("readme.txt"), QStringLiteral("plugins/deep/more/lib.so"), QStringLiteral("empty.dat")},
            compressed, cabinet);
        const QString target = m_target + (compressed ? QStringLiteral("Z") : QStringLiteral("S"));

        // ASSERT ends this round when extraction fails, skipping file checks that could only fail
        // as well, and prints the error.
        ASSERT_EQ(Run(cabinet, target), 1) << m_error;
        EXPECT_EQ(m_error, 0);
        // empty.dat must be created even though it has no bytes.
        EXPECT_EQ(FilesBelow(target),
                  QStringList({QStringLiteral("empty.dat"), QStringLiteral("plugins/deep/more/lib.so"),
                               QStringLiteral("readme.txt")}));
        EXPECT_EQ(ReadFile(target + QStringLiteral("/readme.txt")), "top level");
        EXPECT_EQ(ReadFile(target + QStringLiteral("/plugins/deep/more/lib.so")), large);
        EXPECT_EQ(StatusOf(target + QStringLiteral("/readme.txt")).st_mtime, when);
        EXPECT_EQ(StatusOf(target + QStringLiteral("/plugins/deep/more/lib.so")).st_mtime, when + 86400 * 100);
    }
}

TEST_F(Extract, TimesAreLocalUnlessMarkedUtcAndOnlyReadOnlyOfTheAttributesCounts)
{
    CabFile cabinet = WholeFiles({{"local.txt", "L"}, {"utc.txt", "U"}, {"locked.txt", "R"}, {"marked.txt", "M"}});
    // The checks below expect entry 1's time to be taken as UTC and entry 2 to lose its write
    // bits; entry 3's attributes must change neither time nor execute bits.
    cabinet.entries[1].attributes = 0x120;
    cabinet.entries[2].attributes = 0x21;
    cabinet.entries[3].attributes = 0x66; // hidden, system, archive, executable
    const QString path = Place(QStringLiteral("times.cab"), cabinet);

    ASSERT_EQ(Run(path, m_target), 1) << m_error;
    const QDate date(2021, 6, 15);
    const QTime time(14, 30, 20);
    EXPECT_EQ(StatusOf(m_target + QStringLiteral("/local.txt")).st_mtime,
              QDateTime(date, time, QTimeZone(QByteArrayLiteral("Europe/Warsaw"))).toSecsSinceEpoch());
    EXPECT_EQ(StatusOf(m_target + QStringLiteral("/utc.txt")).st_mtime,
              QDateTime(date, time, Qt::UTC).toSecsSinceEpoch());
    // Read-only means no write bit for anyone (mask 0222), while files without that attribute keep
    // the owner's write bit.
    EXPECT_EQ(StatusOf(m_target + QStringLiteral("/locked.txt")).st_mode & 0222, 0u);
    EXPECT_NE(StatusOf(m_target + QStringLiteral("/local.txt")).st_mode & S_IWUSR, 0u);
    EXPECT_NE(StatusOf(m_target + QStringLiteral("/marked.txt")).st_mode & S_IWUSR, 0u);
    // marked.txt gets no execute bit (mask 0111) from any of its attributes.
    EXPECT_EQ(StatusOf(m_target + QStringLiteral("/marked.txt")).st_mode & 0111, 0u);

    // A second run writes over the read-only file it left.
    ASSERT_EQ(Run(path, m_target), 1) << m_error;
    // The content is unchanged, so this passes only because the second run succeeded despite the
    // file having no write bits.
    EXPECT_EQ(ReadFile(m_target + QStringLiteral("/locked.txt")), "R");
}

TEST_F(Extract, NamesAreUtf8WhenMarkedElseLatin1AndBackslashesMakeFolders)
{
    CabFile cabinet = WholeFiles({{"za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87.txt", "utf"},
                                  {"caf\xe9.txt", "latin"},
                                  {"sub\\dir\\file.txt", "nested"}});
    // These attributes mark the first name as UTF-8; the second entry is unmarked, so its one high
    // byte is read as Latin-1 and comes back as the café.txt checked below.
    cabinet.entries[0].attributes = 0xA0;
    const QString path = Place(QStringLiteral("names.cab"), cabinet);

    // The trailing slash on the target must not change where files land.
    ASSERT_EQ(Run(path, m_target + QStringLiteral("/")), 1) << m_error;
    EXPECT_EQ(ReadFile(m_target + QStringLiteral("/zażółć.txt")), "utf");
    EXPECT_EQ(ReadFile(m_target + QStringLiteral("/café.txt")), "latin");
    // Each backslash in a stored name becomes a folder level.
    EXPECT_EQ(ReadFile(m_target + QStringLiteral("/sub/dir/file.txt")), "nested");
}

TEST_F(Extract, NamesLeadingOutOfTheTargetFailWithEightAndNothingIsWritten)
{
    // Each name leaves or bypasses the target: parent steps, a leading backslash or slash, a drive
    // letter with or without a separator, or ".." alone.
    const QByteArray names[] = {"..\\escaped.txt",
                                "sub\\..\\..\\escaped.txt",
                                "\\escaped.txt",
                                "/escaped.txt",
                                "C:\\escaped.txt",
                                "c:escaped.txt",
                                ".."};
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        // A valid entry comes before the bad one, and Place rewrites the same escape.cab in each
        // round.
        const QString path = Place(QStringLiteral("escape.cab"), WholeFiles({{"first.txt", "1"}, {name, "evil"}}));
        EXPECT_EQ(Run(path, m_target), 0);
        EXPECT_EQ(m_error, CExtract::kErrorCannotCreateFile);
        // Only the cabinet remains under the scratch folder: neither first.txt nor the target
        // folder itself is written, so names are refused before any output.
        EXPECT_EQ(FilesBelow(m_scratch.path()), QStringList({QStringLiteral("cabs/escape.cab")}));
    }
}

TEST_F(Extract, AFileThatCannotBeCreatedFailsWithEightAndTheRestIsNotWritten)
{
    // "blocked" is a file where the first case needs a folder, and "taken" is a folder where the
    // second case needs a file.
    WriteFile(m_target + QStringLiteral("/blocked"), "a file where a folder is needed");
    ASSERT_TRUE(QDir().mkpath(m_target + QStringLiteral("/taken")));
    for (const QByteArray& name : {QByteArray("blocked\\inner.txt"), QByteArray("taken")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = Place(QStringLiteral("blocked.cab"), WholeFiles({{name, "x"}, {"after.txt", "after"}}));
        EXPECT_EQ(Run(path, m_target), 0);
        EXPECT_EQ(m_error, CExtract::kErrorCannotCreateFile);
        // after.txt follows the failed entry and must never be written.
        EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral("/after.txt")));
    }
}

TEST_F(Extract, NothingIsWrittenThroughAFolderThatIsASymbolicLink)
{
    const QString outside = m_scratch.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(m_target + QStringLiteral("/a")));
    ASSERT_TRUE(QFile::link(outside, m_target + QStringLiteral("/linked")));
    ASSERT_TRUE(QFile::link(outside, m_target + QStringLiteral("/a/linked")));
    // Three links: one directly below the target, one inside a, and one to the target itself, used
    // below as the target path.
    ASSERT_TRUE(QFile::link(m_target, m_scratch.filePath(QStringLiteral("target link"))));
    const struct
    {
        const char* name;
        QByteArray entry;
        QString target;
    } cases[] = {
        {"a link below the target", "linked\\x.txt", m_target},
        {"a link deeper down", "a\\linked\\x.txt", m_target},
        {"a link as the target", "x.txt", m_scratch.filePath(QStringLiteral("target link"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Place(QStringLiteral("link.cab"), WholeFiles({{c.entry, "through the link"}}));
        EXPECT_EQ(Run(path, c.target), 0);
        EXPECT_EQ(m_error, CExtract::kErrorCannotCreateFile);
        // outside must stay empty in every case, and x.txt must not reach the real target through
        // the link used as target.
        EXPECT_EQ(FilesBelow(outside), QStringList());
        EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral("/x.txt")));
    }
    // A real folder beside the link is created normally, so the refusal above comes from the
    // links, not from nesting.
    const QString plain = Place(QStringLiteral("plain.cab"), WholeFiles({{"a\\real\\x.txt", "kept"}}));
    EXPECT_EQ(Run(plain, m_target), 1);
    EXPECT_EQ(ReadFile(m_target + QStringLiteral("/a/real/x.txt")), "kept");
}

TEST_F(Extract, ACabinetUnpackingFarMoreThanItsSizeFailsWithEightAndLeavesNothing)
{
    const QString source = m_scratch.filePath(QStringLiteral("source"));
    WriteFile(source + QStringLiteral("/first.txt"), "written before");
    // 16 MiB of zeros compress to a small cabinet, and the ASSERT below makes sure cabinet size
    // times kMaxOutputRatio stays under that, so the output limit must trip.
    WriteFile(source + QStringLiteral("/zeros.bin"), QByteArray(16 * 1024 * 1024, '\0'));
    const QString cabinet = m_scratch.filePath(QStringLiteral("cabs/bomb.cab"));
    QDir().mkpath(QFileInfo(cabinet).path());
    MakeWithGcab(source, {QStringLiteral("first.txt"), QStringLiteral("zeros.bin")}, true, cabinet);
    ASSERT_LT(QFileInfo(cabinet).size() * CExtract::kMaxOutputRatio, 16 * 1024 * 1024);

    EXPECT_EQ(Run(cabinet, m_target), 0);
    EXPECT_EQ(m_error, CExtract::kErrorCannotCreateFile);
    // Even first.txt, which comes before the zeros, is not left below the target.
    EXPECT_EQ(FilesBelow(m_target), QStringList());
}

TEST_F(Extract, OnlyCabinetsUnpackAndTooShortPathsAreRefused)
{
    CabFile encrypted = WholeFiles({{"secret.txt", "s"}});
    // A "CRYP" signature must give kErrorEncrypted, and any other non-cabinet signature
    // kErrorNotCabinet.
    encrypted.signature = "CRYP";
    CabFile other = WholeFiles({{"other.txt", "o"}});
    other.signature = "XXXX";
    const QString valid = Place(QStringLiteral("ok.cab"), WholeFiles({{"a.txt", "a"}}));
    const struct
    {
        QString cabinet;
        QString target;
        int error;
    } cases[] = {
        {Place(QStringLiteral("cryp.cab"), encrypted), m_target, CExtract::kErrorEncrypted},
        {Place(QStringLiteral("xxxx.cab"), other), m_target, CExtract::kErrorNotCabinet},
        {QStringLiteral("ok.cab"), m_target, CExtract::kErrorPathTooShort},
        {m_scratch.filePath(QStringLiteral("cabs/x")), m_target, CExtract::kErrorPathTooShort},
        {valid, QStringLiteral("/"), CExtract::kErrorPathTooShort},
        {valid, QStringLiteral("t"), CExtract::kErrorPathTooShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cabinet.toStdString());
        EXPECT_EQ(Run(c.cabinet, c.target), 0);
        EXPECT_EQ(m_error, c.error);
    }
    // None of the refused runs creates the target folder.
    EXPECT_FALSE(QFileInfo::exists(m_target));

    EXPECT_EQ(Run(m_scratch.filePath(QStringLiteral("cabs/missing.cab")), m_target), 0);
    // A missing cabinet fails with some nonzero error; which one is not fixed here.
    EXPECT_NE(m_error, 0);

    // An extractor whose LoadCabinetApi was never called refuses to extract and writes nothing.
    CExtract notLoaded;
    EXPECT_EQ(notLoaded.ExtractCabinet(valid, m_target), 0);
    EXPECT_FALSE(QFileInfo::exists(m_target));
}

TEST_F(Extract, ASetFollowsItsNextCabinetsAndEndsAtOneNamingItself)
{
    // "big.txt" starts in the first cabinet and ends in the second; its block is split between them.
    CabFile first;
    // Traced: one.txt takes bytes 0 to 9 ("first file"); big.txt takes bytes 10 to 19: "01234"
    // from this block, then "56789" from the second cabinet's block.
    first.nextName = "PART2.CAB";
    first.entries = {{"one.txt", 10, 0, 0}, {"big.txt", 10, 10, kContinuedToNext}};
    first.blocks = {{"first file01234", 0}};
    CabFile second;
    second.previousName = "part1.cab";
    // Differs from PART2.CAB only in case, so the comparison with its own name ignores case; the
    // same holds for the lookup of "PART2.CAB" by name.
    second.nextName = "part2.cab"; // names itself: the set ends here
    second.index = 1;
    second.entries = {{"big.txt", 10, 10, kContinuedFromPrevious}};
    second.blocks = {{"56789", 20}};
    const QString path = Place(QStringLiteral("part1.cab"), first);
    Place(QStringLiteral("PART2.CAB"), second);

    ASSERT_EQ(Run(path, m_target), 1) << m_error;
    EXPECT_EQ(ReadFile(m_target + QStringLiteral("/one.txt")), "first file");
    EXPECT_EQ(ReadFile(m_target + QStringLiteral("/big.txt")), "0123456789");

    // Without the second part, the same run must fail.
    QFile::remove(m_scratch.filePath(QStringLiteral("cabs/PART2.CAB")));
    EXPECT_EQ(Run(path, m_target), 0);
    EXPECT_NE(m_error, 0);
}

TEST_F(Extract, NextCabinetNamesStayInTheFolderAndAMissingOneFails)
{
    // Next-cabinet names with a parent step, a subfolder or an absolute path are refused with
    // kErrorCannotCreateFile instead of being looked up.
    for (const QByteArray& next :
         {QByteArray("../part2.cab"), QByteArray("sub\\part2.cab"), QByteArray("/tmp/x.cab")}) {
        SCOPED_TRACE(next.toStdString());
        CabFile first = WholeFiles({{"one.txt", "1"}});
        first.nextName = next;
        EXPECT_EQ(Run(Place(QStringLiteral("part1.cab"), first), m_target), 0);
        EXPECT_EQ(m_error, CExtract::kErrorCannotCreateFile);
    }
    CabFile first = WholeFiles({{"one.txt", "1"}});
    first.nextName = "absent.cab";
    EXPECT_EQ(Run(Place(QStringLiteral("part1.cab"), first), m_target), 0);
    EXPECT_NE(m_error, 0);
    // one.txt came from the first cabinet, yet nothing of it stays after the next cabinet is found
    // missing.
    EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral("/one.txt")));

    CabFile selfNamed = WholeFiles({{"one.txt", "1"}});
    // "SELF.cab" matches its own file self.cab apart from case, so the set ends there and the run
    // succeeds.
    selfNamed.nextName = "SELF.cab";
    EXPECT_EQ(Run(Place(QStringLiteral("self.cab"), selfNamed), m_target), 1) << m_error;
    EXPECT_EQ(ReadFile(m_target + QStringLiteral("/one.txt")), "1");
}

namespace {

// Throws from inside libmspack's calls, as the extractor's own routines may.
class CThrowingExtract : public CExtract
{
public:
    // Chooses which I/O hook throws.
    enum class Where
    {
        Read,
        Write
    };
    CThrowingExtract(Where where, bool outOfMemory) : m_where(where), m_outOfMemory(outOfMemory) {}

protected:
    int Read(int handle, void* buffer, unsigned count) override
    {
        if (m_where == Where::Read)
            Throw();
        return CExtract::Read(handle, buffer, count);
    }
    int Write(int handle, const void* data, unsigned count) override
    {
        // Empty writes pass, so the throw comes on the first write that carries bytes.
        if (m_where == Where::Write && count > 0)
            Throw();
        return CExtract::Write(handle, data, count);
    }

private:
    // Throws either std::bad_alloc or a C string, the two kinds the test expects the extractor to
    // catch and log.
    void Throw()
    {
        if (m_outOfMemory)
            throw std::bad_alloc();
        throw "Overflow in CMap::Set()";
    }
    Where m_where;
    bool m_outOfMemory;
};

class CNoMemoryExtract : public CExtract
{
protected:
    void* Allocate(size_t) override { return nullptr; }
};

} // namespace

TEST_F(Extract, TextsThrownInsideTheExtractionEndItWithZeroAndAreLogged)
{
    const QString path = Place(QStringLiteral("ok.cab"), WholeFiles({{"a.txt", "alpha"}, {"b.txt", "beta"}}));
    const struct
    {
        CThrowingExtract::Where where;
        bool outOfMemory;
        const char* text;
    } cases[] = {
        {CThrowingExtract::Where::Read, false, "Overflow in CMap::Set()"},
        {CThrowingExtract::Where::Write, true, "Fatal error: Out of memory!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QStringList logged;
        CThrowingExtract extract(c.where, c.outOfMemory);
        extract.SetLogProc([&](const QString& text) { logged << text; });
        ASSERT_EQ(extract.LoadCabinetApi(), 1);
        EXPECT_EQ(extract.ExtractCabinet(path, m_target), 0);
        EXPECT_EQ(logged, QStringList({QString::fromLatin1(c.text)}));
        // The throw comes mid-file, so any partly written file must be removed.
        EXPECT_EQ(FilesBelow(m_target), QStringList()) << "a half-written file stayed";
    }
}

TEST_F(Extract, TheDecompressorIsMadeOnceAndNotWithoutMemory)
{
    CNoMemoryExtract starved;
    // An Allocate that returns null makes LoadCabinetApi fail with kErrorNoLibrary.
    EXPECT_EQ(starved.LoadCabinetApi(), 0);
    EXPECT_EQ(starved.GetError(), CExtract::kErrorNoLibrary);

    CExtract extract;
    EXPECT_EQ(extract.LoadCabinetApi(), 1);
    // A second load answers 0 but leaves the error at 0, and the same extractor then serves two
    // extractions.
    EXPECT_EQ(extract.LoadCabinetApi(), 0);
    EXPECT_EQ(extract.GetError(), 0);
    const QString path = Place(QStringLiteral("ok.cab"), WholeFiles({{"a.txt", "alpha"}}));
    EXPECT_EQ(extract.ExtractCabinet(path, m_target), 1);
    EXPECT_EQ(extract.ExtractCabinet(path, m_target + QStringLiteral("2")), 1);
    EXPECT_EQ(ReadFile(m_target + QStringLiteral("2/a.txt")), "alpha");
}
