#pragma once

#include "zaq/zaqNet.h"

class CSettingsStore;

// Fills `settings` from the profile's proxy settings ("NL/Proxy/..."); texts longer than 255 characters are cut.
// The type is the stored choice plus one, so a stored -1 (no type chosen) gives 0, which no connect accepts.
void ReadProxySettings(CSettingsStore& store, zaqProxySettings& settings);

// Registers "ZAQ/NL/GetDefaultSettings" (the proxy settings of the host's store) and "ZAQ/GetSettingsPtr" (the host's
// store itself).
void RegisterNetSettingsServices();
