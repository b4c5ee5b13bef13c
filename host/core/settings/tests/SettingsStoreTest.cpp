/*
 * Checks the settings store against its SDB file layout, with the expected files built byte by
 * byte, all little-endian. A header comes first. Each entry then holds its name and data lengths,
 * a type, flags, a marker, the CRC-32 of its data, the UTF-16 name and the data. Strings are
 * encrypted with a 32-byte Rijndael key in ECB mode with padding. The tests cover the exact saved
 * bytes, reading files written elsewhere, CRC and damage handling, the setters' answers, limits on
 * names, values and keys, keeping damaged files aside, saves that fail or are cut off, and use
 * from several threads.
 */
#include "SettingsKeyConfig.h"
#include "SettingsStore.h"

#include "FileSizeLimit.h"
#include "RecordingLogView.h"
#include "WaitForExit.h"
#include "mortar/CRC_32.h"
#include "mortar/Rijndael.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <climits>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Writes UTF-16 low byte first, as the file stores names and strings, with no terminator added.
QByteArray Utf16(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Writes the low sizeof(T) bytes, lowest first. Signed values go through uint64_t with sign
// extension, so -8 as int32_t gives F8 FF FF FF.
template <typename T> QByteArray LE(T value)
{
    QByteArray bytes;
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes.append(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF));
    return bytes;
}

uint32_t Crc(const QByteArray& data)
{
    return CRC_32().CalcCRC(data.constData(), static_cast<size_t>(data.size()));
}

QByteArray EncryptWith(const SettingsKey& key, const QString& text)
{
    const QByteArray input = Utf16(text);
    // Leaves room for one extra block, since padding adds 1 to 16 bytes; the length padEncrypt
    // returns sets the final size. "Verdana" is 14 bytes and comes out as 16, as the layout test
    // asserts.
    QByteArray output(input.size() + 16, '\0');
    Rijndael cipher;
    cipher.init(Rijndael::ECB, Rijndael::Encrypt, key.data(), Rijndael::Key32Bytes);
    output.truncate(cipher.padEncrypt(reinterpret_cast<const uint8_t*>(input.constData()),
                                      static_cast<int>(input.size()), reinterpret_cast<uint8_t*>(output.data())));
    return output;
}

// An SDB file put together byte by byte, as the layout gives it.
struct SdbFile
{
    static QByteArray Header(uint32_t count, int64_t time, int32_t extraBytes = 0)
    {
        // The header is the magic text in UTF-16 with two zero bytes, the entry count, the save
        // time in seconds, a zero word, a count of extra bytes the reader skips before the first
        // entry, and eight zero bytes: 48 bytes in all.
        QByteArray header = Utf16(QStringLiteral("ZAQ2SDB20")) + QByteArray(2, '\0');
        header += LE<uint32_t>(count) + LE<int64_t>(time) + LE<uint32_t>(0) + LE<int32_t>(extraBytes) + LE<uint64_t>(0);
        return header;
    }
    static QByteArray Entry(const QString& name, uint8_t type, uint32_t flags, const QByteArray& data)
    {
        return EntryWithCrc(name, type, flags, data, Crc(data));
    }
    // Each entry starts with an 18-byte header: name length and data length in bytes (2 each),
    // type (1), flags (4), marker (1, at offset 9), CRC (4) and a zero word (4). The name and data
    // follow.
    static QByteArray EntryWithCrc(const QString& name, uint8_t type, uint32_t flags, const QByteArray& data,
                                   uint32_t crc, uint8_t marker = 0xAA)
    {
        const QByteArray nameBytes = Utf16(name);
        return LE<uint16_t>(static_cast<uint16_t>(nameBytes.size())) +
               LE<uint16_t>(static_cast<uint16_t>(data.size())) + LE<uint8_t>(type) + LE<uint32_t>(flags) +
               LE<uint8_t>(marker) + LE<uint32_t>(crc) + LE<uint32_t>(0) + nameBytes + data;
    }
};

class SettingsStoreTest : public testing::Test
{
protected:
    QString PathOf(const QString& name) const { return directory.filePath(name); }

    void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray ReadFile(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString StringOf(CSettingsStore& store, const QString& key)
    {
        QString text;
        store.GetString(key, QStringLiteral("<missing>"), text);
        return text;
    }

    int32_t IntOf(CSettingsStore& store, const QString& key)
    {
        int32_t value = 0;
        store.GetInt(key, -12345, value);
        return value;
    }

    QTemporaryDir directory;
    RecordingLogView log;
};

// The key that expected files are encrypted with. The key-config test checks that it is also the
// default key when no config file names another.
const SettingsKey kBuiltInKey = CSettingsKeyConfig::BuiltInKey();

} // namespace

TEST_F(SettingsStoreTest, SavedFileHasTheSdbLayoutByteForByte)
{
    const QString path = PathOf(QStringLiteral("zaq.config"));
    CSettingsStore store(path);
    store.SetInt(QStringLiteral("UI/FontSize"), -8);
    store.SetString(QStringLiteral("UI/Font"), QStringLiteral("Verdana"));
    store.SetInt64(QStringLiteral("Update/Last"), 0x0102030405060708LL);
    store.SetInt(QString(), 1); // held and counted, never written
    const int64_t before = QDateTime::currentSecsSinceEpoch();
    // Save answers 4, counting the empty name, and the header also counts 4, though only three
    // entries follow.
    EXPECT_EQ(store.Save(), 4);

    const QByteArray file = ReadFile(path);
    ASSERT_GE(file.size(), 48);
    // The save time sits at offset 24, after the 20-byte magic and the 4-byte count. It is read
    // back from the file because it cannot be known in advance.
    const int64_t written = qFromLittleEndian<qint64>(file.constData() + 24);
    EXPECT_GE(written, before);
    EXPECT_LE(written, QDateTime::currentSecsSinceEpoch());

    const QByteArray encrypted = EncryptWith(kBuiltInKey, QStringLiteral("Verdana"));
    ASSERT_EQ(encrypted.size(), 16);
    const QByteArray expected =
        SdbFile::Header(4, written) + SdbFile::Entry(QStringLiteral("UI/FontSize"), 1, 0x2, LE<int32_t>(-8)) +
        SdbFile::Entry(QStringLiteral("UI/Font"), 2, 0x3, encrypted) +
        SdbFile::Entry(QStringLiteral("Update/Last"), 4, 0x2, LE<int64_t>(0x0102030405060708LL));
    EXPECT_EQ(file.toHex(' '), expected.toHex(' '));
}

TEST_F(SettingsStoreTest, ReadsAFileWrittenToTheLayoutElsewhere)
{
    const QString path = PathOf(QStringLiteral("other.config"));
    // The header claims 99 entries and 5 extra bytes, which are filled with 0x7F and must be
    // skipped. The entries include an unknown flag bit 0x100, an unencrypted string with a wrong
    // CRC and without flag 0x2, a marker of 0x55, a repeated name and a 64-bit value.
    const QByteArray file =
        SdbFile::Header(99, 0, 5) + QByteArray(5, '\x7F') +
        SdbFile::Entry(QStringLiteral("Int"), 1, 0x2 | 0x100, LE<int32_t>(42)) +
        SdbFile::EntryWithCrc(QStringLiteral("Plain"), 2, 0x0,
                              Utf16(QStringLiteral("abc")) + LE<uint16_t>(0) + Utf16("zz"), 0xDEADBEEF) +
        SdbFile::EntryWithCrc(QStringLiteral("Skipped"), 1, 0x2, LE<int32_t>(7), Crc(LE<int32_t>(7)), 0x55) +
        SdbFile::Entry(QStringLiteral("Secret"), 2, 0x3, EncryptWith(kBuiltInKey, QStringLiteral("zażółć"))) +
        SdbFile::Entry(QStringLiteral("Int"), 1, 0x2, LE<int32_t>(43)) +
        SdbFile::Entry(QStringLiteral("Big"), 4, 0x2, LE<int64_t>(-5000000000LL));
    WriteFile(path, file);

    CSettingsStore store(path);
    // Load answers 5: all six entries except the one marked 0x55. The wrong CRC on Plain goes
    // unchecked because its flags lack 0x2, unlike the entry dropped in the CRC test.
    EXPECT_EQ(store.Load(), 5);
    EXPECT_EQ(IntOf(store, QStringLiteral("Int")), 42) << "the first of two values of one name";
    // The plain string ends at its first zero character, so "zz" is not part of the value.
    EXPECT_EQ(StringOf(store, QStringLiteral("Plain")), QStringLiteral("abc"));
    EXPECT_EQ(StringOf(store, QStringLiteral("Secret")), QStringLiteral("zażółć"));
    EXPECT_EQ(IntOf(store, QStringLiteral("Skipped")), -12345);
    int64_t big = 0;
    EXPECT_EQ(store.GetInt64(QStringLiteral("Big"), big), 1);
    EXPECT_EQ(big, -5000000000LL);

    // Writes go to the first value of a name; the second stays, and unknown flag bits are kept.
    EXPECT_EQ(store.SetInt(QStringLiteral("Int"), 44), 1);
    EXPECT_EQ(store.Save(), 5);
    CSettingsStore reread(path);
    EXPECT_EQ(reread.Load(), 5);
    EXPECT_EQ(IntOf(reread, QStringLiteral("Int")), 44);
    const QByteArray saved = ReadFile(path);
    // The unknown bit 0x100 stays on the rewritten entry. Plain is saved with flag 0x2 and a fresh
    // CRC but still unencrypted, with its trailing "zz" kept.
    EXPECT_TRUE(saved.contains(SdbFile::Entry(QStringLiteral("Int"), 1, 0x2 | 0x100, LE<int32_t>(44))));
    EXPECT_TRUE(saved.contains(SdbFile::Entry(QStringLiteral("Int"), 1, 0x2, LE<int32_t>(43))));
    EXPECT_TRUE(saved.contains(
        SdbFile::Entry(QStringLiteral("Plain"), 2, 0x2, Utf16(QStringLiteral("abc")) + LE<uint16_t>(0) + Utf16("zz"))));
    // Nothing is logged for the 0x55 entry, the unchecked CRC, or the entries the header count
    // promised but the file lacks.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SettingsStoreTest, ValueWithABadCrcIsDroppedWithAWarning)
{
    const QString path = PathOf(QStringLiteral("crc.config"));
    WriteFile(path, SdbFile::Header(2, 0) + SdbFile::EntryWithCrc(QStringLiteral("Bad"), 1, 0x2, LE<int32_t>(1), 1234) +
                        SdbFile::Entry(QStringLiteral("Good"), 1, 0x2, LE<int32_t>(2)));
    CSettingsStore store(path);
    // Only the entry with the wrong CRC is dropped, and the entry after it is still read.
    EXPECT_EQ(store.Load(), 1);
    EXPECT_EQ(IntOf(store, QStringLiteral("Good")), 2);
    EXPECT_EQ(log.lines.front().text, QStringLiteral("WARNING: SDB value (Bad) failed CRC check, skipping!"));
    EXPECT_EQ(log.lines.front().tag, QStringLiteral("SSTM"));
    EXPECT_EQ(log.lines.front().level, 3);
}

TEST_F(SettingsStoreTest, EmptyAndHeaderOnlyFilesLoadAsEmptyStores)
{
    const QString path = PathOf(QStringLiteral("empty.config"));
    CSettingsStore store(path);
    // A missing file, an empty one and one holding only a header all load as empty stores and log
    // nothing. Saving over them keeps no ".damaged" copy.
    EXPECT_EQ(store.Load(), 0) << "missing";
    WriteFile(path, QByteArray());
    EXPECT_EQ(store.Load(), 0);
    WriteFile(path, SdbFile::Header(0, 0));
    EXPECT_EQ(store.Load(), 0);
    store.Save();
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SettingsStoreTest, StringsAreStoredEncryptedAndReadBack)
{
    const QString path = PathOf(QStringLiteral("strings.config"));
    const QString text = QStringLiteral("Zażółć gęślą jaźń");
    CSettingsStore store(path);
    EXPECT_EQ(store.SetString(QStringLiteral("Desc"), text), 1);
    // An empty string is still a stored value, so the reread store holds 2.
    EXPECT_EQ(store.SetString(QStringLiteral("Empty"), QString()), 1);
    EXPECT_EQ(StringOf(store, QStringLiteral("Desc")), text);
    store.Save();

    const QByteArray file = ReadFile(path);
    // Neither the UTF-16 nor the UTF-8 form of the first four characters appears in the file, so
    // the text is not stored as written.
    EXPECT_FALSE(file.contains(Utf16(text.left(4))));
    EXPECT_FALSE(file.contains(text.toUtf8().left(4)));
    CSettingsStore reread(path);
    EXPECT_EQ(reread.Load(), 2);
    EXPECT_EQ(StringOf(reread, QStringLiteral("Desc")), text);
    EXPECT_EQ(StringOf(reread, QStringLiteral("Empty")), QString());

    // Read with another key, the text does not decrypt: the caller gets its default.
    ASSERT_TRUE(reread.SetKey("another key"));
    QString out;
    EXPECT_EQ(reread.GetString(QStringLiteral("Desc"), QStringLiteral("default"), out), 0);
    EXPECT_EQ(out, QStringLiteral("default"));
}

TEST_F(SettingsStoreTest, SettersAnswerAndChangeTypes)
{
    CSettingsStore store(PathOf(QStringLiteral("types.config")));
    // Integer setters answer 2 for a new key and 1 for a change. SetString answers 1 for a new key
    // and 0 for a change, including when it replaces an integer. An integer replacing a string
    // answers 1.
    EXPECT_EQ(store.SetInt(QStringLiteral("A"), 1), 2);
    EXPECT_EQ(store.SetInt(QStringLiteral("A"), 2), 1);
    EXPECT_EQ(store.SetInt64(QStringLiteral("B"), 3), 2);
    EXPECT_EQ(store.SetInt64(QStringLiteral("B"), 4), 1);
    EXPECT_EQ(store.SetString(QStringLiteral("C"), QStringLiteral("x")), 1);
    EXPECT_EQ(store.SetString(QStringLiteral("C"), QStringLiteral("y")), 0);
    EXPECT_EQ(store.SetString(QStringLiteral("A"), QStringLiteral("now text")), 0);
    EXPECT_EQ(StringOf(store, QStringLiteral("A")), QStringLiteral("now text"));
    EXPECT_EQ(store.SetInt(QStringLiteral("C"), 5), 1) << "a string turned into an integer";
    EXPECT_EQ(IntOf(store, QStringLiteral("C")), 5);
    // Once C holds an integer, reading it as a string finds nothing and gives the default.
    EXPECT_EQ(StringOf(store, QStringLiteral("C")), QStringLiteral("<missing>"));
    EXPECT_EQ(store.SetInt(QStringLiteral("a"), 6), 2) << "names compare with case";

    // The integer that was a string is written without the encryption flag.
    store.Save();
    EXPECT_TRUE(ReadFile(store.Path()).contains(SdbFile::Entry(QStringLiteral("C"), 1, 0x2, LE<int32_t>(5))));
}

// GetInt parses a string value the way strtol does with base 0: 0x or 0X means hex, a leading 0
// means octal, leading spaces and a sign are allowed, and parsing stops at the first character
// that is not a digit. "09" gives 0 because 9 is not an octal digit. Out-of-range values clamp to
// INT32_MIN and INT32_MAX, and text without a number still answers 1 with 0.
TEST_F(SettingsStoreTest, IntegersAreReadFromStringsAndOtherWidths)
{
    CSettingsStore store(PathOf(QStringLiteral("numbers.config")));
    const struct
    {
        QString text;
        int32_t value;
    } cases[] = {
        {QStringLiteral("0x10"), 16},
        {QStringLiteral("0X1f"), 31},
        {QStringLiteral("12abc"), 12},
        {QString(), 0},
        {QStringLiteral("abc"), 0},
        {QStringLiteral("  -7"), -7},
        {QStringLiteral("+9"), 9},
        {QStringLiteral("010"), 8},
        {QStringLiteral("09"), 0},
        {QStringLiteral("99999999999"), INT32_MAX},
        {QStringLiteral("-99999999999"), INT32_MIN},
    };
    for (const auto& c : cases) {
        store.SetString(QStringLiteral("N"), c.text);
        int32_t value = -1;
        EXPECT_EQ(store.GetInt(QStringLiteral("N"), -1, value), 1);
        EXPECT_EQ(value, c.value) << c.text.toStdString();
        int64_t wide = 0;
        store.GetInt64(QStringLiteral("N"), wide);
        // GetInt64 gives the same 32-bit result from a string, clamping included, so 99999999999
        // gives INT32_MAX here too.
        EXPECT_EQ(wide, c.value) << c.text.toStdString();
    }

    // A 32-bit -1 widens with its sign to a 64-bit -1. A 64-bit value read as 32 bits keeps its
    // low half, so 0x100000005 gives 5.
    store.SetInt(QStringLiteral("Minus"), -1);
    int64_t wide = 0;
    EXPECT_EQ(store.GetInt64(QStringLiteral("Minus"), wide), 1);
    EXPECT_EQ(wide, -1);
    store.SetInt64(QStringLiteral("Wide"), 0x100000005LL);
    EXPECT_EQ(IntOf(store, QStringLiteral("Wide")), 5);

    int32_t value = 0;
    // A missing key answers 0: GetInt leaves its default of 77 in the output, while GetInt64
    // zeroes it.
    EXPECT_EQ(store.GetInt(QStringLiteral("Missing"), 77, value), 0);
    EXPECT_EQ(value, 77);
    wide = 9;
    EXPECT_EQ(store.GetInt64(QStringLiteral("Missing"), wide), 0);
    EXPECT_EQ(wide, 0);
}

TEST_F(SettingsStoreTest, ValuesTooLongForTheFileAreRefused)
{
    const QString path = PathOf(QStringLiteral("long.config"));
    CSettingsStore store(path);
    const QString longest(32759, u'x'); // 65518 bytes, 65520 encrypted
    // The limit comes from the 16-bit data length. 32760 characters are 65520 bytes, and padding
    // takes them to 65536, which does not fit. A refused value answers -1 and leaves the old one,
    // as the reread shows.
    EXPECT_EQ(store.SetString(QStringLiteral("Long"), longest), 1);
    EXPECT_EQ(store.SetString(QStringLiteral("Long"), QString(32760, u'y')), -1);
    EXPECT_EQ(store.SetString(QStringLiteral("Other"), QString(100000, u'z')), -1);
    // 32767 characters are 65534 bytes and still fit the 16-bit name length; one more character is
    // refused with 0 rather than -1.
    const QString longestName(32767, u'n');
    EXPECT_EQ(store.SetInt(longestName, 1), 2);
    EXPECT_EQ(store.SetInt(longestName + u'n', 1), 0);
    EXPECT_EQ(store.SetInt64(longestName + u'n', 1), 0);
    // Each of the four refusals logs one line under SSTM.
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("SSTM")).size(), 4);

    EXPECT_EQ(store.Save(), 2);
    CSettingsStore reread(path);
    EXPECT_EQ(reread.Load(), 2);
    EXPECT_EQ(StringOf(reread, QStringLiteral("Long")), longest);
    EXPECT_EQ(IntOf(reread, longestName), 1);
}

TEST_F(SettingsStoreTest, KeyTextMustFitTheKeyBuffer)
{
    const QString path = PathOf(QStringLiteral("key.config"));
    CSettingsStore store(path);
    // A null key and a 64-byte key are both refused, one line is logged in all, and the key in use
    // does not change.
    EXPECT_FALSE(store.SetKey(nullptr));
    const std::string fits(63, 'k');
    EXPECT_TRUE(store.SetKey(fits.c_str()));
    store.SetString(QStringLiteral("S"), QStringLiteral("text"));
    const std::string tooLong(64, 'q');
    EXPECT_FALSE(store.SetKey(tooLong.c_str()));
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("SSTM")).size(), 1);
    EXPECT_FALSE(log.lines.back().text.contains(QStringLiteral("qqqq"))) << "the key never reaches the log";
    EXPECT_EQ(StringOf(store, QStringLiteral("S")), QStringLiteral("text")) << "the key is unchanged";

    // The other store starts with the default key, so it cannot read S until it is given the same
    // key text.
    store.Save();
    CSettingsStore other(path);
    other.Load();
    EXPECT_EQ(StringOf(other, QStringLiteral("S")), QStringLiteral("<missing>"));
    other.SetKey(fits.c_str());
    EXPECT_EQ(StringOf(other, QStringLiteral("S")), QStringLiteral("text"));
}

// A damaged file keeps the values read before the damage and logs one warning naming the file. On
// the next save it is copied unchanged to ".damaged" before being replaced.
TEST_F(SettingsStoreTest, DamagedFileKeepsWhatWasReadAndIsKeptAsideBeforeItIsReplaced)
{
    const QByteArray good = SdbFile::Entry(QStringLiteral("Kept"), 1, 0x2, LE<int32_t>(1));
    const QByteArray next = SdbFile::Entry(QStringLiteral("Next"), 1, 0x2, LE<int32_t>(2));
    const struct
    {
        const char* what;
        QByteArray file;
        int kept;
    } cases[] = {
        {"negative skip count", SdbFile::Header(1, 0, -48) + good, 0},
        {"skip past the end", SdbFile::Header(1, 0, 100) + good, 0},
        {"name past the end", SdbFile::Header(2, 0) + good + next.left(20), 1},
        {"data past the end", SdbFile::Header(2, 0) + good + next.left(next.size() - 1), 1},
        {"entry header cut short", SdbFile::Header(2, 0) + good + next.left(10), 1},
        {"unknown entry past the end", SdbFile::Header(2, 0) + good + next.left(20).replace(9, 1, "\x01"), 1},
        {"wrong magic", QByteArray("not a settings file at all, just some text here!"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("zaq.config"));
        WriteFile(path, c.file);
        log.lines.clear();

        CSettingsStore store(path);
        EXPECT_EQ(store.Load(), c.kept);
        ASSERT_EQ(log.LinesWithTag(QStringLiteral("SSTM")).size(), 1);
        EXPECT_TRUE(log.lines[0].text.startsWith(QStringLiteral("WARNING: SDB file (") + path + u')'));

        store.SetInt(QStringLiteral("New"), 3);
        // Save answers the kept values plus New.
        EXPECT_EQ(store.Save(), c.kept + 1);
        EXPECT_EQ(ReadFile(path + QStringLiteral(".damaged")), c.file);
        CSettingsStore reread(path);
        EXPECT_EQ(reread.Load(), c.kept + 1);
        EXPECT_EQ(IntOf(reread, QStringLiteral("Kept")), c.kept == 1 ? 1 : -12345);

        // The next save of a sound file keeps nothing aside.
        store.Save();
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged.2")));
    }
}

// When ".damaged" already exists, the damaged file goes to ".damaged.2" and the earlier copy stays
// as it was.
TEST_F(SettingsStoreTest, FileKeptAsideNeverReplacesAnEarlierOne)
{
    const QString path = PathOf(QStringLiteral("zaq.config"));
    WriteFile(path + QStringLiteral(".damaged"), "earlier");
    WriteFile(path, SdbFile::Header(1, 0, -1));
    CSettingsStore store(path);
    store.Load();
    store.Save();
    EXPECT_EQ(ReadFile(path + QStringLiteral(".damaged")), QByteArray("earlier"));
    EXPECT_EQ(ReadFile(path + QStringLiteral(".damaged.2")), SdbFile::Header(1, 0, -1));
}

TEST_F(SettingsStoreTest, FailedSaveIsLoggedAndLeavesTheOldFile)
{
    const QString path = PathOf(QStringLiteral("zaq.config"));
    CSettingsStore store(path);
    store.SetInt(QStringLiteral("Old"), 1);
    store.Save();
    const QByteArray old = ReadFile(path);

    for (int i = 0; i < 100; ++i)
        store.SetString(QStringLiteral("Value%1").arg(i), QString(200, u'v'));
    {
        const FileSizeLimit fullDisk(4096);
        // With fullDisk in scope the save fails, as the logged error shows. Save still answers
        // 101, the old file stays as it was, and no temporary file is left.
        EXPECT_EQ(store.Save(), 101);
    }
    EXPECT_EQ(ReadFile(path), old);
    const QStringList lines = log.LinesWithTag(QStringLiteral("SSTM"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        lines[0].startsWith(QStringLiteral("ERROR: SDB file (") + path + QStringLiteral(") could not be written")));
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files), QStringList{QStringLiteral("zaq.config")})
        << "no temporary file is left behind";
}

TEST_F(SettingsStoreTest, SaveInterruptedBeforeTheRenameLeavesTheOldFile)
{
    const QString path = PathOf(QStringLiteral("zaq.config"));
    CSettingsStore store(path);
    store.SetInt(QStringLiteral("Old"), 1);
    store.Save();
    const QByteArray old = ReadFile(path);
    for (int i = 0; i < 100; ++i)
        store.SetString(QStringLiteral("Value%1").arg(i), QString(200, u'v'));

    // The save runs in a forked child so the parent outlives it. A file size limit of 4096 bytes,
    // with SIGXFSZ at its default action, kills the child in the middle of writing, and no core
    // file is written.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The program dies in the middle of writing, as on a crash or power loss.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limited{4096, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limited);
        store.Save();
        _exit(0);
    }
    int status = 0;
    ASSERT_TRUE(WaitForExit(child, status, 30000)) << "the child saving the settings did not end";
    ASSERT_TRUE(WIFSIGNALED(status));
    // The child must have died of SIGXFSZ, which shows the write was cut off rather than finished
    // or refused. The old file being intact then shows the new one is written elsewhere before it
    // takes the old one's place.
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    EXPECT_EQ(ReadFile(path), old);
    CSettingsStore reread(path);
    EXPECT_EQ(reread.Load(), 1);
    EXPECT_EQ(IntOf(reread, QStringLiteral("Old")), 1);
}

TEST_F(SettingsStoreTest, PathLosesDoubledSlashes)
{
    // Pairs of slashes become single slashes in one pass, so three slashes in a row leave two.
    EXPECT_EQ(CSettingsStore(QStringLiteral("/home//user///zaq.config")).Path(),
              QStringLiteral("/home/user//zaq.config"));
}

TEST_F(SettingsStoreTest, ThreadsShareOneStore)
{
    CSettingsStore store(PathOf(QStringLiteral("threads.config")));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 200; ++i) {
                store.SetInt(QStringLiteral("T%1/%2").arg(t).arg(i), i);
                store.SetString(QStringLiteral("Shared"), QString::number(i));
                QString text;
                store.GetString(QStringLiteral("Shared"), QString(), text);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Four threads each add 200 keys and all write one shared key, so Save must count 801 values;
    // sets and gets run from several threads at once.
    EXPECT_EQ(store.Save(), 4 * 200 + 1);
}

TEST(SettingsKeyConfig, DefaultKeyIsTheBuiltInKeyUnlessConfigured)
{
    EXPECT_EQ(CSettingsKeyConfig::DefaultKey(), CSettingsKeyConfig::BuiltInKey());
    // The default key is the built-in one unless the config file, whose path ends in zaq/zaq.conf,
    // names another.
    EXPECT_TRUE(CSettingsKeyConfig::ConfigFilePath().endsWith(QStringLiteral("/zaq/zaq.conf")));

    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("zaq.conf"));
    EXPECT_EQ(CSettingsKeyConfig::Read(config), CSettingsKeyConfig::BuiltInKey()) << "no file";

    RecordingLogView log;
    const auto write = [&config](const QByteArray& content) {
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    };
    // DefaultKey takes 64 hex digits in either case and gives the 32 key bytes in order, here 0 to
    // 31, matching expected.
    write("[Settings]\nDefaultKey=000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F\n");
    SettingsKey expected{};
    for (uint8_t i = 0; i < expected.size(); ++i)
        expected[i] = i;
    EXPECT_EQ(CSettingsKeyConfig::Read(config), expected);

    // A file without DefaultKey falls back to the built-in key without logging anything.
    write("[Settings]\nOther=1\n");
    EXPECT_EQ(CSettingsKeyConfig::Read(config), CSettingsKeyConfig::BuiltInKey()) << "no value";
    EXPECT_TRUE(log.lines.empty());

    // Too few digits, non-hex digits and 66 digits each fall back to the built-in key with one
    // SSTM warning.
    for (const QByteArray& bad : {QByteArray("0011"), QByteArray(64, 'g'), QByteArray(66, '0')}) {
        write("[Settings]\nDefaultKey=" + bad + "\n");
        EXPECT_EQ(CSettingsKeyConfig::Read(config), CSettingsKeyConfig::BuiltInKey()) << bad.toStdString();
    }
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("SSTM")).size(), 3);
}
