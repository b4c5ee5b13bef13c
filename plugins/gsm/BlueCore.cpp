/*
 * Wraps a CPortLink on the "fathom.module" port module. Listing devices and opening a port look up
 * the module's exports by name on each call, while the port calls go straight to the link. Write
 * and Read forward to the virtual WritePort and ReadPort, so an override of the port calls changes
 * both.
 */
#include "BlueCore.h"

CBlueCore::CBlueCore() : m_link("fathom.module", -1) {}

CBlueCore::~CBlueCore() = default;

bool CBlueCore::LoadModule()
{
    return m_link.LoadModule();
}

int CBlueCore::EnumDevices(QComboBox* comboBox, BluetoothDeviceRecord* records, int capacity)
{
    const auto libEnumDevices = m_link.Export<LibEnumDevicesFunc>(kLibEnumDevices);
    return libEnumDevices ? libEnumDevices(comboBox, records, capacity, 0) : 0;
}

bool CBlueCore::Open(uint64_t address)
{
    const auto libPortOpen = m_link.Export<LibBluetoothPortOpenFunc>(kLibPortOpen);
    // The short-circuit skips SetHandle when the export is missing, so the handle stays as it was.
    return libPortOpen && m_link.SetHandle(libPortOpen(address));
}

bool CBlueCore::Close()
{
    return m_link.Close();
}

int CBlueCore::WritePort(const char* data, int length, intptr_t extra)
{
    return m_link.Write(data, length, extra);
}

int CBlueCore::ReadPort(char* buffer, int capacity, intptr_t extra)
{
    return m_link.Read(buffer, capacity, extra);
}

int CBlueCore::Write(const char* data, int length, intptr_t extra)
{
    return WritePort(data, length, extra);
}

int CBlueCore::Read(char* buffer, int capacity, intptr_t extra)
{
    return ReadPort(buffer, capacity, extra);
}

bool CBlueCore::IsOpen()
{
    return m_link.IsOpen();
}
