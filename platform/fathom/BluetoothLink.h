#pragma once

#include "ports/PortLink.h"

#include <QBluetoothSocket>

#include <future>

// One RFCOMM link to the serial-port service of a Bluetooth device.
class CBluetoothLink : public CPortLink
{
public:
    CBluetoothLink();

    // Starts connecting: the device's service record is looked up (SDP), then its channel connected. The future
    // turns true once connected, false when that failed. Port thread.
    std::future<bool> Connect(uint64_t address);
    void Write(const QByteArray& bytes) override;
    void Close() override;

private:
    void Settle(bool connected);

    QBluetoothSocket m_socket;
    QString m_device;
    std::promise<bool> m_connection;
    bool m_settled = false;
};
