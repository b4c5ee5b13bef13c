#pragma once

// The calls of the port modules "tallow.module" (serial ports), "glint.module" (IrDA) and "fathom.module"
// (Bluetooth), looked up by name in the loaded module. Every module has libPortOpen, libPortClose, libPortRead and
// libPortWrite; tallow also has libEnumPorts and fathom libEnumDevices, and both libPortSetLog.
//
// - libPortOpen(port) of tallow and glint: a handle, 0 (tallow) or -1 (glint) when no port opens. libPortOpen(address)
//   of fathom: the 64-bit device address as libEnumDevices gave it; a handle, -1 when no link opens.
// - libPortClose(handle): closes the port; the handle is not used again.
// - libPortWrite(handle, data, length, extra): queues `length` bytes for the port and answers the count queued; it
//   never waits for the device. It fails with 0, nothing queued, for no handle or data, a length below 1, or a port
//   that a link error closed.
// - libPortRead(handle, buffer, capacity, extra): copies at most `capacity` bytes that have arrived and answers the
//   count, 0 when nothing has; it never waits. Once a link error has closed the port and everything that arrived
//   before it was read, it answers kPortLost: nothing more will come, and the caller closes the handle.
// - libPortSetLog(handle, proc), of tallow and fathom: the port's line about input dropped while nobody read goes to
//   `proc` from then on, called on the module's port thread, instead of the standard error stream; null sends it back
//   there. The procedure must stay callable until the handle is closed.
// - libEnumPorts(numbers, names): the serial ports there are, their numbers (1-255) and display names in parallel
//   lists; answers their count.
// - libEnumDevices(combo, records, capacity, reserved): adds the names of at most `capacity` Bluetooth devices to the
//   combo box and fills the caller's records in the same order; answers their count. User-interface thread only.
// `extra` and `reserved` are passed through unread.

#include <QList>
#include <QStringList>

#include <cstdint>

class QComboBox;

// The lists libEnumPorts fills: port numbers and their display names.
using CUIntArray = QList<unsigned int>;
using CStringArray = QStringList;

// One Bluetooth device as libEnumDevices gives it: its address (QBluetoothAddress::toUInt64) and nothing more.
struct BluetoothDeviceRecord
{
    uint64_t address;
    uint8_t reserved[40];
};
static_assert(sizeof(BluetoothDeviceRecord) == 48);

// Takes a port's line for the caller's log.
using PortLogProc = void (*)(const char* text);

// What libPortRead answers for a port that a link error closed (-1 and 0 mean that nothing has arrived).
constexpr int32_t kPortLost = -2;

extern "C" {
using LibEnumPortsFunc = int32_t (*)(CUIntArray* numbers, CStringArray* names);
using LibEnumDevicesFunc = int32_t (*)(QComboBox* combo, BluetoothDeviceRecord* records, int32_t capacity,
                                       intptr_t reserved);
using LibPortOpenFunc = intptr_t (*)(int32_t port);
using LibBluetoothPortOpenFunc = intptr_t (*)(uint64_t address);
using LibPortCloseFunc = int32_t (*)(intptr_t handle);
using LibPortWriteFunc = int32_t (*)(intptr_t handle, const void* data, int32_t length, intptr_t extra);
using LibPortReadFunc = int32_t (*)(intptr_t handle, void* buffer, int32_t capacity, intptr_t extra);
using LibPortSetLogFunc = void (*)(intptr_t handle, PortLogProc proc);
}

// Marks a module's exported calls; everything else in a module stays hidden.
#define PORT_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
