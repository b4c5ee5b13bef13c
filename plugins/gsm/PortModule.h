#pragma once

#include <QList>
#include <QStringList>

#include <cstdint>

// The exports of the port modules ("tallow.module" serial ports, "glint.module" IrDA, "fathom.module" Bluetooth),
// looked up by name when a link is loaded. A handle is what libPortOpen answered; tallow fails an open with 0,
// glint and fathom with -1. Reads answer at once with what has arrived (0 or a negative count: nothing).
extern "C" {
using LibPortOpenProc = intptr_t (*)(int32_t port);
using LibBluePortOpenProc = intptr_t (*)(uint64_t address);
using LibPortCloseProc = int32_t (*)(intptr_t handle);
using LibPortWriteProc = int32_t (*)(intptr_t handle, const char* data, int32_t length);
using LibPortReadProc = int32_t (*)(intptr_t handle, char* buffer, int32_t capacity);
// Fills the serial port numbers and their display names, in the same order.
using LibEnumPortsProc = int32_t (*)(QList<uint32_t>* numbers, QStringList* names);
// Fills the combo box (a QComboBox) with the names of up to `capacity` Bluetooth devices and `records` with one
// 48-byte record each, its first 8 bytes the device's address; `reserved` is 0.
using LibEnumDevicesProc = int32_t (*)(void* comboBox, void* records, int32_t capacity, int32_t reserved);
}

constexpr char kLibEnumPorts[] = "libEnumPorts";
constexpr char kLibEnumDevices[] = "libEnumDevices";
constexpr char kLibPortOpen[] = "libPortOpen";
constexpr char kLibPortClose[] = "libPortClose";
constexpr char kLibPortWrite[] = "libPortWrite";
constexpr char kLibPortRead[] = "libPortRead";

// The size of one device record of libEnumDevices.
constexpr int kBluetoothDeviceRecordSize = 48;
