/*
 * Implements the settings store: an in-memory list of named values, searched linearly, plus the
 * SDB file codec. Load empties the list and parses the file with ReadSdb, which keeps the entries
 * read before any structural damage and marks the store damaged. Save serialises with WriteSdb and
 * writes through WriteFile, which uses QSaveFile and, after a damaged load, first renames the old
 * file aside. Strings are encrypted with Rijndael in ECB mode under m_key, which starts as the
 * configured default and can be overwritten by SetKey. Public methods take m_lock, and the private
 * helpers rely on it being held.
 */
#include "SettingsStore.h"

#include "LogSink.h"
#include "SafeFile.h"
#include "SettingsKeyConfig.h"
#include "mortar/CRC_32.h"
#include "mortar/Rijndael.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

CSettingsStore* g_pSettingsStore = nullptr;

namespace {

const QString kTag = QStringLiteral("SSTM");

// Header layout as WriteSdb writes it: the 20-byte magic, a 32-bit value count at 20, the 64-bit
// save time at 24, then zeros up to 48. ReadSdb takes the 32-bit word at offset 36 as the length
// of extra header bytes to skip.
constexpr qsizetype kHeaderSize = 48;
// Entry header layout: name length (u16) at 0, data length (u16) at 2, type (u8) at 4, flags (u32)
// at 5, marker (u8) at 9, data CRC (u32) at 10, and four zero bytes at 14. The UTF-16LE name and
// then the data follow it.
constexpr qsizetype kEntryHeaderSize = 18;
constexpr uint8_t kEntryMarker = 0xAA;
constexpr int kCipherBlock = 16;
// Nine characters plus a NUL; MagicBytes writes each one as two little-endian bytes.
constexpr char16_t kMagic[10] = u"ZAQ2SDB20"; // with its NUL: 20 bytes

QByteArray MagicBytes()
{
    QByteArray magic;
    for (const char16_t c : kMagic) {
        magic.append(static_cast<char>(c & 0xFF));
        magic.append(static_cast<char>(c >> 8));
    }
    return magic;
}

QByteArray Utf16LE(const QString& text)
{
    // Writes each UTF-16 unit little-endian whatever the host byte order; no NUL is appended.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), bytes.data() + 2 * i);
    return bytes;
}

// UTF-16LE text up to its first NUL or the end of the bytes.
QString FromUtf16LE(const char* bytes, qsizetype length)
{
    QString text;
    // A trailing odd byte is ignored.
    for (qsizetype i = 0; i + 1 < length; i += 2) {
        const char16_t c = qFromLittleEndian<quint16>(bytes + i);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

template <typename T> void Append(QByteArray& bytes, T value)
{
    char buffer[sizeof(T)];
    qToLittleEndian<T>(value, buffer);
    bytes.append(buffer, sizeof(T));
}

template <typename T> T ReadAt(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// Reads a number as the C library does with base 0, then keeps it within 32 bits as a 32-bit long would.
int32_t ParseInteger(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Base 0 follows the prefix: "0x10" gives 16, "010" gives 8, "12abc" gives 12, and text with
    // no number gives 0. Out-of-range values are clamped rather than wrapped: "5000000000" gives
    // INT32_MAX.
    const long long value = std::strtoll(utf8.constData(), nullptr, 0);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

int64_t LittleEndianInteger(const QByteArray& data, int width)
{
    uint64_t value = 0;
    // Only the bytes present are read, so short data gives a smaller number instead of reading
    // past the end: bytes 01 02 with width 4 give 0x0201. Width 4 is sign-extended, so FF FF FF FF
    // gives -1.
    const int available = std::min<int>(width, static_cast<int>(data.size()));
    for (int i = available - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(data[i]);
    return width == 4 ? static_cast<int32_t>(static_cast<uint32_t>(value)) : static_cast<int64_t>(value);
}

QString NameForLog(const QString& name)
{
    constexpr qsizetype kShown = 64;
    return name.size() > kShown ? name.left(kShown) + QStringLiteral("...") : name;
}

} // namespace

CSettingsStore::CSettingsStore(const QString& path) : m_path(path)
{
    m_path.replace(QStringLiteral("//"), QStringLiteral("/"));
    // The 32-byte default key fills the start of the 64-byte key buffer; the remaining bytes stay
    // zero.
    const SettingsKey& key = CSettingsKeyConfig::DefaultKey();
    std::copy(key.begin(), key.end(), m_key.begin());
}

CSettingsStore::~CSettingsStore()
{
    // Only drops the values from memory; nothing is saved, so unsaved changes are lost.
    Clear();
}

QString CSettingsStore::Path() const
{
    return m_path;
}

void CSettingsStore::Clear()
{
    std::lock_guard guard(m_lock);
    m_values.clear();
}

// Linear search by exact, case-sensitive name; the caller must hold m_lock. A file that holds a
// name twice loads both entries, and only the first one is ever found.
CSettingsValue* CSettingsStore::Find(const QString& key)
{
    const auto found = std::find_if(m_values.begin(), m_values.end(),
                                    [&key](const CSettingsValue& value) { return value.name == key; });
    return found != m_values.end() ? &*found : nullptr;
}

bool CSettingsStore::FitsInEntry(const QString& key, qsizetype dataLength) const
{
    // The name is measured in bytes, two per unit, against the 16-bit length field: a 40000-unit
    // name is 80000 bytes and is refused.
    if (key.size() * 2 <= kMaxEntryLength && dataLength <= kMaxEntryLength)
        return true;
    CLogSink::WriteLog(
        kTag, QStringLiteral("WARNING: SDB value (%1) is too long to be stored, refused").arg(NameForLog(key)), 0);
    return false;
}

int CSettingsStore::SetBinary(const QString& key, int32_t type, const QByteArray& data)
{
    if (!FitsInEntry(key, data.size()))
        return 0;
    CSettingsValue* value = Find(key);
    if (value == nullptr) {
        m_values.push_back({key, type, 0, data});
        return 2;
    }
    // Flags are reset only when the type or the data size changes. A same-type, same-size update
    // keeps them, including bits read from the file.
    if (value->type != type || value->data.size() != data.size()) {
        value->type = type;
        value->flags = 0;
    }
    value->data = data;
    return 1;
}

int CSettingsStore::SetInt(const QString& key, int32_t value)
{
    QByteArray data;
    Append<int32_t>(data, value);
    std::lock_guard guard(m_lock);
    return SetBinary(key, CSettingsValue::Int, data);
}

int CSettingsStore::SetInt64(const QString& key, int64_t value)
{
    QByteArray data;
    Append<int64_t>(data, value);
    std::lock_guard guard(m_lock);
    return SetBinary(key, CSettingsValue::Int64, data);
}

int CSettingsStore::SetString(const QString& key, const QString& text)
{
    std::lock_guard guard(m_lock);
    // Predicts the encrypted length before encrypting; a whole block is always added. Three
    // characters (6 bytes) give 16, and eight characters (16 bytes) give 32.
    const qsizetype encryptedLength = (text.size() * 2 / kCipherBlock + 1) * kCipherBlock;
    if (!FitsInEntry(key, encryptedLength))
        return -1;
    const QByteArray data = Encrypt(text);
    CSettingsValue* value = Find(key);
    if (value == nullptr) {
        m_values.push_back({key, CSettingsValue::String, CSettingsValue::Encrypted, data});
        return 1;
    }
    value->type = CSettingsValue::String;
    value->flags = CSettingsValue::Encrypted;
    value->data = data;
    return 0;
}

QByteArray CSettingsStore::Encrypt(const QString& text) const
{
    const QByteArray input = Utf16LE(text);
    // One extra block of room for the padding. A negative length from the cipher leaves empty
    // data.
    QByteArray output(input.size() + kCipherBlock, '\0');
    Rijndael cipher;
    cipher.init(Rijndael::ECB, Rijndael::Encrypt, m_key.data(), Rijndael::Key32Bytes);
    const int length = cipher.padEncrypt(reinterpret_cast<const uint8_t*>(input.constData()),
                                         static_cast<int>(input.size()), reinterpret_cast<uint8_t*>(output.data()));
    output.truncate(std::max(length, 0));
    return output;
}

std::optional<QString> CSettingsStore::TextOf(const CSettingsValue& value) const
{
    if (value.type != CSettingsValue::String)
        return std::nullopt;
    if ((value.flags & CSettingsValue::Encrypted) == 0)
        return FromUtf16LE(value.data.constData(), value.data.size());
    // Decrypts in ECB under the store's current key. When padDecrypt reports a negative length, no
    // text is given, and the failure is logged with the name cut to 64 characters.
    QByteArray output(value.data.size() + kCipherBlock, '\0');
    Rijndael cipher;
    cipher.init(Rijndael::ECB, Rijndael::Decrypt, m_key.data(), Rijndael::Key32Bytes);
    const int length =
        cipher.padDecrypt(reinterpret_cast<const uint8_t*>(value.data.constData()), static_cast<int>(value.data.size()),
                          reinterpret_cast<uint8_t*>(output.data()));
    if (length < 0) {
        CLogSink::WriteLog(
            kTag, QStringLiteral("WARNING: SDB value (%1) could not be decrypted").arg(NameForLog(value.name)), 3);
        return std::nullopt;
    }
    return FromUtf16LE(output.constData(), length);
}

std::optional<int64_t> CSettingsStore::IntegerOf(const CSettingsValue& value) const
{
    switch (value.type) {
    case CSettingsValue::Int:
        return LittleEndianInteger(value.data, 4);
    case CSettingsValue::Int64:
        return LittleEndianInteger(value.data, 8);
    // A string reads as a number only if it decrypts, and its parsed value is already clamped to
    // 32 bits.
    case CSettingsValue::String:
        if (const std::optional<QString> text = TextOf(value))
            return ParseInteger(*text);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

int CSettingsStore::GetInt(const QString& key, int32_t defaultValue, int32_t& out)
{
    std::lock_guard guard(m_lock);
    const CSettingsValue* value = Find(key);
    const std::optional<int64_t> number = value != nullptr ? IntegerOf(*value) : std::nullopt;
    // Converting through uint64_t keeps the low 32 bits: an Int64 of 0x100000005 gives 5.
    out = number ? static_cast<int32_t>(static_cast<uint64_t>(*number)) : defaultValue;
    return number ? 1 : 0;
}

int CSettingsStore::GetInt64(const QString& key, int64_t& out)
{
    std::lock_guard guard(m_lock);
    const CSettingsValue* value = Find(key);
    const std::optional<int64_t> number = value != nullptr ? IntegerOf(*value) : std::nullopt;
    out = number.value_or(0);
    return number ? 1 : 0;
}

int CSettingsStore::GetString(const QString& key, const QString& defaultText, QString& out)
{
    std::lock_guard guard(m_lock);
    const CSettingsValue* value = Find(key);
    const std::optional<QString> text = value != nullptr ? TextOf(*value) : std::nullopt;
    out = text.value_or(defaultText);
    return text ? 1 : 0;
}

bool CSettingsStore::SetKey(const char* key)
{
    if (key == nullptr)
        return false;
    // strnlen stops at 64, so a text with no NUL in its first 64 bytes reports 64 and is refused
    // without reading further.
    const size_t length = strnlen(key, kKeyBufferSize);
    if (length >= static_cast<size_t>(kKeyBufferSize)) {
        CLogSink::WriteLog(kTag, QStringLiteral("WARNING: Settings key of 64 or more bytes refused"), 0);
        return false;
    }
    std::lock_guard guard(m_lock);
    // The NUL is copied too, and the bytes after it keep their old values: a 5-byte text replaces
    // bytes 0 to 5 only.
    std::memcpy(m_key.data(), key, length + 1);
    return true;
}

int CSettingsStore::Load()
{
    std::lock_guard guard(m_lock);
    // Values are dropped before reading, so a missing or unreadable file leaves an empty store and
    // answers 0. m_damaged is reset so that only this file's damage counts.
    m_values.clear();
    m_damaged = false;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly))
        ReadSdb(file.readAll());
    return static_cast<int>(m_values.size());
}

void CSettingsStore::ReportDamage(qsizetype offset)
{
    m_damaged = true;
    CLogSink::WriteLog(
        kTag,
        QStringLiteral("WARNING: SDB file (%1) is damaged at byte %2, keeping the %3 values read before it")
            .arg(m_path)
            .arg(offset)
            .arg(m_values.size()),
        0);
}

void CSettingsStore::ReadSdb(const QByteArray& file)
{
    if (file.isEmpty())
        return;
    if (file.size() < kHeaderSize || !file.startsWith(MagicBytes())) {
        ReportDamage(0);
        return;
    }
    // The extra-header length must fit within what follows the 48-byte header; otherwise nothing
    // is read.
    const int32_t extraHeader = ReadAt<int32_t>(file, 36);
    if (extraHeader < 0 || extraHeader > file.size() - kHeaderSize) {
        ReportDamage(36);
        return;
    }
    const CRC_32 crc;
    qsizetype position = kHeaderSize + extraHeader;
    // Parsing stops at the first entry whose header or body runs past the end. Values already read
    // are kept, and the store is marked damaged.
    while (position < file.size()) {
        if (file.size() - position < kEntryHeaderSize) {
            ReportDamage(position);
            return;
        }
        const uint16_t nameLength = ReadAt<uint16_t>(file, position);
        const uint16_t dataLength = ReadAt<uint16_t>(file, position + 2);
        const qsizetype end = position + kEntryHeaderSize + nameLength + dataLength;
        if (end > file.size()) {
            ReportDamage(position);
            return;
        }
        // Entries without the marker are stepped over by their lengths and not loaded.
        if (static_cast<uint8_t>(file[position + 9]) == kEntryMarker) {
            CSettingsValue value;
            value.type = static_cast<uint8_t>(file[position + 4]);
            value.flags = ReadAt<uint32_t>(file, position + 5);
            const uint32_t storedCrc = ReadAt<uint32_t>(file, position + 10);
            const qsizetype nameAt = position + kEntryHeaderSize;
            // An odd name length drops its last byte.
            for (qsizetype i = 0; i + 1 < nameLength; i += 2)
                value.name.append(QChar(ReadAt<uint16_t>(file, nameAt + i)));
            value.data = file.mid(nameAt + nameLength, dataLength);
            // A CRC mismatch skips only that value and marks the store damaged, so the next save
            // first keeps the old file aside. Entries without the CrcPresent flag are taken
            // unchecked.
            if ((value.flags & CSettingsValue::CrcPresent) != 0 &&
                crc.CalcCRC(value.data.constData(), static_cast<size_t>(value.data.size())) != storedCrc) {
                CLogSink::WriteLog(
                    kTag, QStringLiteral("WARNING: SDB value (%1) failed CRC check, skipping!").arg(value.name), 3);
                m_damaged = true;
            } else {
                m_values.push_back(std::move(value));
            }
        }
        position = end;
    }
}

int CSettingsStore::Save()
{
    std::lock_guard guard(m_lock);
    // Answers the number of values held, whether or not the write succeeded.
    WriteFile(WriteSdb());
    return static_cast<int>(m_values.size());
}

QByteArray CSettingsStore::WriteSdb() const
{
    QByteArray bytes = MagicBytes();
    Append<uint32_t>(bytes, static_cast<uint32_t>(m_values.size()));
    // Seconds since the epoch, as a 64-bit little-endian integer. ReadSdb does not read the count
    // or the time back.
    Append<int64_t>(bytes, QDateTime::currentSecsSinceEpoch());
    bytes.append(kHeaderSize - bytes.size(), '\0');

    const CRC_32 crc;
    for (const CSettingsValue& value : m_values) {
        // Values with an empty name or empty data are not written, so they are absent after the
        // next load.
        if (value.name.isEmpty() || value.data.isEmpty())
            continue;
        const QByteArray name = Utf16LE(value.name);
        Append<uint16_t>(bytes, static_cast<uint16_t>(name.size()));
        Append<uint16_t>(bytes, static_cast<uint16_t>(value.data.size()));
        Append<uint8_t>(bytes, static_cast<uint8_t>(value.type));
        // Every written entry is marked CrcPresent, so reading it back checks its CRC.
        Append<uint32_t>(bytes, value.flags | CSettingsValue::CrcPresent);
        Append<uint8_t>(bytes, kEntryMarker);
        Append<uint32_t>(bytes, crc.CalcCRC(value.data.constData(), static_cast<size_t>(value.data.size())));
        Append<uint32_t>(bytes, 0);
        bytes.append(name);
        bytes.append(value.data);
    }
    return bytes;
}

void CSettingsStore::WriteFile(const QByteArray& bytes)
{
    QSaveFile file(m_path);
    // QSaveFile writes to a temporary file beside m_path; cancelWriting discards it and leaves the
    // existing file as it was.
    const auto fail = [this, &file] {
        CLogSink::WriteLog(
            kTag, QStringLiteral("ERROR: SDB file (%1) could not be written: %2").arg(m_path, file.errorString()), 0);
        file.cancelWriting();
    };
    if (!OpenPrivately(file) || file.write(bytes) != bytes.size() || !file.flush()) {
        fail();
        return;
    }
    QString asidePath;
    // The damaged file is renamed aside only after the new data is fully written. If that rename
    // fails, the save is abandoned, so the damaged copy is never overwritten.
    if (!KeepDamagedFileAside(asidePath)) {
        file.cancelWriting();
        return;
    }
    // If the commit fails after the old file was moved aside, it is renamed back so m_path still
    // holds it. m_damaged stays set, so the next save tries again.
    if (!file.commit()) {
        fail();
        if (!asidePath.isEmpty())
            QFile::rename(asidePath, m_path);
        return;
    }
    m_damaged = false;
}

bool CSettingsStore::KeepDamagedFileAside(QString& asidePath)
{
    // Nothing to keep aside unless the last load found damage and the file still exists; asidePath
    // is then left empty, which tells WriteFile there is nothing to restore.
    if (!m_damaged || !QFile::exists(m_path))
        return true;
    const QString aside = KeptAsidePath(m_path);
    if (!QFile::rename(m_path, aside)) {
        CLogSink::WriteLog(
            kTag, QStringLiteral("ERROR: Damaged SDB file (%1) could not be kept aside, not saving").arg(m_path), 0);
        return false;
    }
    CLogSink::WriteLog(kTag, QStringLiteral("WARNING: Damaged SDB file (%1) kept aside as (%2)").arg(m_path, aside), 0);
    asidePath = aside;
    return true;
}

int32_t ReadIntSetting(const QString& key, int32_t defaultValue)
{
    int32_t value = defaultValue;
    // Without a store the default is answered as is. With a store, GetInt itself writes the
    // default into value when the key is missing.
    if (g_pSettingsStore != nullptr)
        g_pSettingsStore->GetInt(key, defaultValue, value);
    return value;
}
