#pragma once

#include "PortLink.h"

// A phone link over a serial port through the "tallow.module" port module. Nothing is loaded until LoadModule; every
// operation answers 0 or false without calling the module when the module, the export it needs or an open port is
// missing. The destructor frees the module without closing the port. Used on one thread at a time.
class CSerialCore
{
public:
    CSerialCore();
    virtual ~CSerialCore();

    CSerialCore(const CSerialCore&) = delete;
    CSerialCore& operator=(const CSerialCore&) = delete;

    virtual int EnumPorts(CUIntArray& numbers, CStringArray& names);
    // Keeps whatever the module answers as the handle, also a failure; true when it is not 0.
    virtual bool Open(int32_t port);
    virtual bool Close();
    virtual int WritePort(const char* data, int length, intptr_t extra);
    virtual int ReadPort(char* buffer, int capacity, intptr_t extra);
    virtual int Write(const char* data, int length, intptr_t extra);
    virtual int Read(char* buffer, int capacity, intptr_t extra);
    virtual bool IsOpen();

    bool LoadModule();

private:
    CPortLink m_link;
};
