#pragma once

#include <QString>

// Sample accounts for the demo's windows, registered through "ZAQ/ProtocolAdd" with the protocol registry, which
// needs the service and event registries. The second Tlen account's UUID is kDemoMappedUuid.
void RegisterDemoAccounts();

inline const QString kDemoMappedUuid = QStringLiteral("{7D3C2A10-5E4F-4B7A-9C1D-2E8F6A0B4C3D}");
