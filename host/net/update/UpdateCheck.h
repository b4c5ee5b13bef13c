#pragma once

#include "AutoUpdater.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// Checks run at most this often unless the user asks.
constexpr int64_t kUpdateCheckIntervalSeconds = 10800;

// Whether a check starts: always when forced, otherwise when checks are not disabled and the last began at least
// kUpdateCheckIntervalSeconds ago.
bool IsUpdateCheckDue(bool forced, int32_t disabled, int64_t lastCheck, int64_t now);

// The program's own manifest: "/update/zaqMain.xml" of the update service with the keys key, o and v.
QString MainManifestAddress(const QString& updateAddress, const QString& machineId, const QString& systemVersion,
                            const QString& hostVersion);

// The main manifest with the host's version, then each plug-in's manifest address (longer than 4 characters, each
// address once, with the version of the first plug-in naming it), in the plug-ins' order.
std::vector<CAutoUpdater::ManifestEntry>
BuildManifestList(const QString& mainAddress, uint64_t hostVersion,
                  const std::vector<std::pair<QString, uint64_t>>& pluginAddressesAndVersions);
