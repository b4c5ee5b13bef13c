/*
 * Helpers that decide whether a check is due, build the main manifest address and assemble the
 * manifest list that startAutoUpdate passes to CAutoUpdater::Start.
 */
#include "UpdateCheck.h"

#include <QUrl>

namespace {

constexpr int kShortestManifestAddress = 5;

} // namespace

bool IsUpdateCheckDue(bool forced, int32_t disabled, int64_t lastCheck, int64_t now)
{
    if (forced)
        return true;
    // Disabled blocks only unforced checks. A clock set back makes now - lastCheck negative, so no
    // check is due until the clock passes the stamp plus the interval.
    return disabled == 0 && now - lastCheck >= kUpdateCheckIntervalSeconds;
}

QString MainManifestAddress(const QString& updateAddress, const QString& machineId, const QString& systemVersion,
                            const QString& hostVersion)
{
    return updateAddress +
           QStringLiteral("/update/zaqMain.xml?key=%1&o=%2&v=%3")
               .arg(machineId, QString::fromLatin1(QUrl::toPercentEncoding(systemVersion)), hostVersion);
}

std::vector<CAutoUpdater::ManifestEntry>
BuildManifestList(const QString& mainAddress, uint64_t hostVersion,
                  const std::vector<std::pair<QString, uint64_t>>& pluginAddressesAndVersions)
{
    std::vector<CAutoUpdater::ManifestEntry> list = {{mainAddress, hostVersion}};
    for (const auto& [address, version] : pluginAddressesAndVersions) {
        // Shorter addresses, such as the empty ones of plug-ins without updates, are skipped.
        if (address.size() < kShortestManifestAddress)
            continue;
        // The main address counts as known too, so a plug-in naming it adds nothing, and a
        // repeated address keeps the version of its first plug-in.
        bool known = false;
        for (const CAutoUpdater::ManifestEntry& entry : list)
            known = known || entry.address == address;
        if (!known)
            list.push_back({address, version});
    }
    return list;
}
