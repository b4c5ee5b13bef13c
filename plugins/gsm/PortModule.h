#pragma once

// The calls of the port modules as the phone links look them up by name. Kept the same as the port modules' own
// declaration until that lands beside them; then this file gives way to it.

#include <QList>
#include <QStringList>

#include <cstdint>

class QComboBox;

using CUIntArray = QList<unsigned int>;
using CStringArray = QStringList;

struct BluetoothDeviceRecord
{
    uint64_t address;
    uint8_t reserved[40];
};
static_assert(sizeof(BluetoothDeviceRecord) == 48);

extern "C" {
using LibEnumPortsFunc = int32_t (*)(CUIntArray* numbers, CStringArray* names);
using LibEnumDevicesFunc = int32_t (*)(QComboBox* combo, BluetoothDeviceRecord* records, int32_t capacity,
                                       intptr_t reserved);
using LibPortOpenFunc = intptr_t (*)(int32_t port);
using LibBluetoothPortOpenFunc = intptr_t (*)(uint64_t address);
using LibPortCloseFunc = int32_t (*)(intptr_t handle);
using LibPortWriteFunc = int32_t (*)(intptr_t handle, const void* data, int32_t length, intptr_t extra);
using LibPortReadFunc = int32_t (*)(intptr_t handle, void* buffer, int32_t capacity, intptr_t extra);
}
