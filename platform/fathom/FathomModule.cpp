// The Bluetooth port module "fathom.module": the devices BlueZ knows, and RFCOMM links to their serial-port service
// on Qt's Bluetooth sockets.

#include "BluetoothLink.h"
#include "BluezDevices.h"

#include "ports/PortModule.h"
#include "ports/PortThread.h"

#include <QBluetoothAddress>
#include <QComboBox>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>

namespace {

Q_LOGGING_CATEGORY(lcFathom, "zaq.fathom")

constexpr intptr_t kNotOpen = -1;
constexpr int32_t kMostDevices = 10;
// Paging the device, reading its service record and connecting the channel.
constexpr auto kConnectTimeout = std::chrono::seconds(30);

// One port thread serves every link; as a function-local static it is created on first use.
CPortThread& PortThread()
{
    static CPortThread thread;
    return thread;
}

// Handles are CBluetoothLink pointers that libPortOpen cast to intptr_t.
CBluetoothLink* Link(intptr_t handle)
{
    return reinterpret_cast<CBluetoothLink*>(handle);
}

bool IsOpen(intptr_t handle)
{
    // Both -1 (a failed open) and 0 mean there is no link.
    return handle != kNotOpen && handle != 0;
}

} // namespace

PORT_MODULE_EXPORT int32_t libEnumDevices(QComboBox* combo, BluetoothDeviceRecord* records, int32_t capacity, intptr_t)
{
    if (records == nullptr || capacity <= 0)
        return 0;
    const CBluezDevices bluez = CBluezDevices::Read();
    if (!bluez.HasAdapter())
        return 0;
    // The smallest of the caller's capacity, ten and BlueZ's device count: 12 known devices with a
    // capacity of 3 give 3.
    const int32_t count = std::min({capacity, kMostDevices, static_cast<int32_t>(bluez.Devices().size())});
    for (int32_t i = 0; i < count; ++i) {
        const BluezDevice& device = bluez.Devices()[i];
        // Only the address is filled in; the record's second member is value-initialized.
        records[i] = BluetoothDeviceRecord{device.address, {}};
        if (combo != nullptr)
            combo->addItem(device.name);
    }
    return count;
}

PORT_MODULE_EXPORT intptr_t libPortOpen(uint64_t address)
{
    const QString device = QBluetoothAddress(address).toString();
    const CBluezDevices bluez = CBluezDevices::Read();
    // BlueZ is read again here, so a link is attempted only when an adapter exists and BlueZ lists
    // the address.
    if (!bluez.HasAdapter()) {
        qCWarning(lcFathom, "no Bluetooth adapter for %s", qPrintable(device));
        return kNotOpen;
    }
    if (!bluez.Knows(address)) {
        qCWarning(lcFathom, "%s is not a device BlueZ knows", qPrintable(device));
        return kNotOpen;
    }
    CPortThread& thread = PortThread();
    thread.Acquire();
    struct Started
    {
        CBluetoothLink* link = nullptr;
        std::future<bool> connection;
    };
    // The link is created and starts connecting on the port thread, so its socket lives there;
    // only the future comes back to wait on here.
    Started started = thread.Call([address] {
        auto* link = new CBluetoothLink;
        return Started{link, link->Connect(address)};
    });
    // get is called only once the future is ready, so an attempt still pending after thirty
    // seconds counts as failed.
    const bool connected =
        started.connection.wait_for(kConnectTimeout) == std::future_status::ready && started.connection.get();
    if (!connected) {
        qCWarning(lcFathom, "no serial-port link to %s", qPrintable(device));
        // The link goes back to the port thread to be closed on both failure and timeout.
        thread.Close(started.link);
        return kNotOpen;
    }
    return reinterpret_cast<intptr_t>(started.link);
}

PORT_MODULE_EXPORT int32_t libPortClose(intptr_t handle)
{
    if (!IsOpen(handle))
        return 0;
    PortThread().Close(Link(handle));
    return 1;
}

PORT_MODULE_EXPORT int32_t libPortWrite(intptr_t handle, const void* data, int32_t length, intptr_t)
{
    if (!IsOpen(handle) || data == nullptr || length <= 0)
        return 0;
    return PortThread().Write(Link(handle), data, length);
}

PORT_MODULE_EXPORT int32_t libPortRead(intptr_t handle, void* buffer, int32_t capacity, intptr_t)
{
    if (!IsOpen(handle) || buffer == nullptr || capacity <= 0)
        return 0;
    // Unlike Write, Read is called on the caller's thread rather than through the port thread.
    return Link(handle)->Read(buffer, capacity);
}

PORT_MODULE_EXPORT void libPortSetLog(intptr_t handle, PortLogProc proc)
{
    if (IsOpen(handle))
        Link(handle)->SetLogProc(proc);
}

// Each export must match the function type the loader uses, or the build fails.
static_assert(std::is_same_v<decltype(&libEnumDevices), LibEnumDevicesFunc>);
static_assert(std::is_same_v<decltype(&libPortOpen), LibBluetoothPortOpenFunc>);
static_assert(std::is_same_v<decltype(&libPortClose), LibPortCloseFunc>);
static_assert(std::is_same_v<decltype(&libPortWrite), LibPortWriteFunc>);
static_assert(std::is_same_v<decltype(&libPortRead), LibPortReadFunc>);
static_assert(std::is_same_v<decltype(&libPortSetLog), LibPortSetLogFunc>);
