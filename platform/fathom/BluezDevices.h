#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// A Bluetooth device BlueZ knows.
struct BluezDevice
{
    uint64_t address = 0;
    QString name;
};

// The adapters and devices the system's Bluetooth daemon (BlueZ) knows: devices paired with or seen by an adapter
// before. Read from BlueZ's object list on the system bus, without any search for devices.
class CBluezDevices
{
public:
    // Nothing when there is no system bus or no BlueZ on it.
    static CBluezDevices Read();

    bool HasAdapter() const { return m_adapter; }
    // In BlueZ's order of object paths, each address once.
    const QList<BluezDevice>& Devices() const { return m_devices; }
    bool Knows(uint64_t address) const;

private:
    bool m_adapter = false;
    QList<BluezDevice> m_devices;
};
