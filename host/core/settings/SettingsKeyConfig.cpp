/*
 * Resolves the cipher key new settings stores start with. Read looks for a 64-hex-digit entry in a
 * per-user INI file and falls back to the compiled-in key when the file or entry is missing or
 * malformed. DefaultKey reads the standard configuration path once and keeps the result for the
 * rest of the process.
 */
#include "SettingsKeyConfig.h"

#include "LogSink.h"

#include <QByteArray>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

constexpr SettingsKey kBuiltInKey = {0x5A, 0x71, 0x2E, 0x93, 0xC4, 0x0B, 0x7F, 0x36, 0xE1, 0x58, 0xA2,
                                     0x1D, 0x6C, 0xF0, 0x49, 0x87, 0x3B, 0xD5, 0x14, 0x6E, 0x9A, 0x27,
                                     0xC8, 0x51, 0x0F, 0xB3, 0x7C, 0xE6, 0x42, 0x98, 0x2D, 0xA5};

const QString kKeyEntry = QStringLiteral("Settings/DefaultKey");

// True only for exactly 64 characters (twice the 32-byte key) that are all hex digits, in either
// case. Because of this check, fromHex below always yields exactly 32 bytes and the copy fills the
// key without running past it.
bool IsHexKey(const QString& text)
{
    if (text.size() != static_cast<qsizetype>(2 * kBuiltInKey.size()))
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

} // namespace

SettingsKey CSettingsKeyConfig::BuiltInKey()
{
    return kBuiltInKey;
}

QString CSettingsKeyConfig::ConfigFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/zaq/zaq.conf");
}

SettingsKey CSettingsKeyConfig::Read(const QString& configFile)
{
    if (!QFileInfo::exists(configFile))
        return kBuiltInKey;
    const QSettings config(configFile, QSettings::IniFormat);
    if (!config.contains(kKeyEntry))
        return kBuiltInKey;
    // Surrounding whitespace is trimmed before the check, so a value padded with spaces or a
    // trailing newline is still accepted.
    const QString text = config.value(kKeyEntry).toString().trimmed();
    if (!IsHexKey(text)) {
        CLogSink::WriteLog(QStringLiteral("SSTM"),
                           QStringLiteral("WARNING: %1 in %2 is not 64 hexadecimal digits, using the built-in key")
                               .arg(kKeyEntry, configFile),
                           0);
        return kBuiltInKey;
    }
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    SettingsKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

const SettingsKey& CSettingsKeyConfig::DefaultKey()
{
    // A function-local static is initialised once, thread-safely, on the first call. Edits to the
    // configuration file after that call have no effect until the process restarts.
    static const SettingsKey s_key = Read(ConfigFilePath());
    return s_key;
}
