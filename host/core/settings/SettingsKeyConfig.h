#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The cipher key of a settings store.
using SettingsKey = std::array<uint8_t, 32>;

// The key every new settings store starts with. It is a per-user configuration value, read once per process before
// the first store is made: "DefaultKey" in the group "Settings" of the INI file zaq/zaq.conf in the XDG configuration
// folder, as 64 hexadecimal digits. Without it the built-in key holds, the key of every file written with the default.
class CSettingsKeyConfig
{
public:
    static SettingsKey BuiltInKey();
    static QString ConfigFilePath();

    // The key that `configFile` names; the built-in key when the file or the value is missing, or when the value is
    // not 64 hexadecimal digits (logged, without the value).
    static SettingsKey Read(const QString& configFile);

    // Read(ConfigFilePath()), read on the first call and kept for the life of the process.
    static const SettingsKey& DefaultKey();
};
