#pragma once

#include <QString>

class CSettingsStore;

// The profile password kept under "Main/Squirrel". It is stored as a salted PBKDF2 hash
// ("pbkdf2-sha256$<iterations>$<salt>$<hash>", Base64 parts); a value written in the older clear form is accepted
// once and replaced by its hash.
namespace ProfilePassword {

constexpr auto kSettingKey = "Main/Squirrel";

QString Hash(const QString& password);
bool IsHash(const QString& stored);

// True when `typed` is the password `stored` holds (compared exactly, with case).
bool Matches(const QString& stored, const QString& typed);

// Checks `typed` against the store's "Main/Squirrel"; on a match with an older clear value, the value is replaced by
// its hash and the store saved.
bool Verify(CSettingsStore& store, const QString& typed);

} // namespace ProfilePassword
