#pragma once

#include "PortLink.h"

// A phone link over Bluetooth through the "fathom.module" port module, opened by the device's 64-bit address.
// Nothing is loaded until LoadModule; every operation answers 0 or false without calling the module when the module,
// the export it needs or an open port is missing. The destructor frees the module without closing the port. Used on
// one thread at a time.
class CBlueCore
{
public:
    CBlueCore();

    CBlueCore(const CBlueCore&) = delete;
    CBlueCore& operator=(const CBlueCore&) = delete;

    // Fills the combo box and `records` with up to `capacity` devices.
    virtual int EnumDevices(QComboBox* comboBox, BluetoothDeviceRecord* records, int capacity);
    // Keeps whatever the module answers as the handle, also a failure; true when it is not -1.
    virtual bool Open(uint64_t address);
    virtual bool Close();
    virtual int WritePort(const char* data, int length, intptr_t extra);
    virtual int ReadPort(char* buffer, int capacity, intptr_t extra);
    virtual int Write(const char* data, int length, intptr_t extra);
    virtual int Read(char* buffer, int capacity, intptr_t extra);
    virtual bool IsOpen();
    virtual ~CBlueCore();

    bool LoadModule();

private:
    CPortLink m_link;
};
