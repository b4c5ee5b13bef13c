#pragma once

#include "zaq/zaqTypes.h"

#include <QString>

#include <cstdint>

// The plug-in's own settings, read and written in the store that CPluginHost keeps, through "ZAQ/Settings/Get" and
// "ZAQ/Settings/Set".

// The stored text of any length in `value` (answer 1); the default when the key is missing or cannot be read
// (answer 0, or -1 when the host kept refusing the buffer). `value` is always filled.
zaqResult GetSettingString(const char16_t* key, const QString& defaultText, QString& value);
// The stored value, else the default.
int32_t GetSettingInt(const char16_t* key, int32_t defaultValue);
// The value when the host stored it, else -1.
int64_t SetSettingInt(const char16_t* key, int32_t value);
// The host's answer (nonzero when stored).
zaqResult SetSettingString(const char16_t* key, const QString& text);
