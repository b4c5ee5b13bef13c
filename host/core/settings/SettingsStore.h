#pragma once

#include "SettingsValue.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// A profile's or a plug-in's named, typed settings (32-bit and 64-bit integers, and strings, which are always stored
// encrypted), kept in memory in insertion order and read from and written to one SDB file. Every operation holds the
// store's lock for its whole run, so any thread may use a store.
//
// Saving writes a temporary file beside the store's file and renames it over the old one, so a failed or interrupted
// save leaves the old file as it was. A file found damaged on loading is renamed aside (".damaged") before a save
// replaces it.
class CSettingsStore
{
public:
    static constexpr int kKeyBufferSize = 64;
    static constexpr int kMaxEntryLength = 0xFFFF; // names and data have 16-bit lengths in the file

    // An empty store on `path` (doubled slashes made single) with the default key; nothing is read.
    explicit CSettingsStore(const QString& path);
    ~CSettingsStore(); // not saved

    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    // Empties the store and reads its file; answers the number of values held.
    int Load();
    // Writes the file; answers the number of values held, whether or not the file could be written.
    int Save();

    // 1 found, 0 missing (out = defaultValue). A string value gives its text read as a C integer (base from its
    // prefix), a 64-bit value its low 32 bits.
    int GetInt(const QString& key, int32_t defaultValue, int32_t& out);
    // 1 replaced, 2 added, 0 refused (a name longer than the file can hold).
    int SetInt(const QString& key, int32_t value);
    // 1 found, 0 missing (out = 0). A 32-bit value or a string's number is sign-extended.
    int GetInt64(const QString& key, int64_t& out);
    int SetInt64(const QString& key, int64_t value);
    // 1 found, 0 missing, not a string, or not decryptable with the store's key (out = defaultText).
    int GetString(const QString& key, const QString& defaultText, QString& out);
    // 0 replaced, 1 added, -1 refused (name or encrypted text longer than the file can hold).
    int SetString(const QString& key, const QString& text);

    // Copies the 8-bit key text with its NUL over the start of the key buffer; a text of kKeyBufferSize bytes or
    // more is refused (logged without the text) and the key stays as it was.
    bool SetKey(const char* key);

    void Clear();

    QString Path() const;

private:
    CSettingsValue* Find(const QString& key);
    int SetBinary(const QString& key, int32_t type, const QByteArray& data);
    bool FitsInEntry(const QString& key, qsizetype dataLength) const;
    QByteArray Encrypt(const QString& text) const;
    std::optional<QString> TextOf(const CSettingsValue& value) const;
    std::optional<int64_t> IntegerOf(const CSettingsValue& value) const;

    void ReadSdb(const QByteArray& file);
    void ReportDamage(qsizetype offset);
    QByteArray WriteSdb() const;
    void WriteFile(const QByteArray& bytes);
    bool KeepDamagedFileAside(QString& asidePath);

    mutable std::mutex m_lock;
    std::vector<CSettingsValue> m_values;
    std::array<uint8_t, kKeyBufferSize> m_key{};
    QString m_path;
    bool m_damaged = false; // the file loaded last was damaged and is not yet kept aside
};

// The host's own store, on the current profile's "zaq.config": from the profile choice to the end of shutdown.
extern CSettingsStore* g_pSettingsStore;

// The integer setting `key` of the store while there is one; `defaultValue` without a store or without the value.
int32_t ReadIntSetting(const QString& key, int32_t defaultValue);
