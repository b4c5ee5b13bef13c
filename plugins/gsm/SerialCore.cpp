/*
 * A serial-port phone link that forwards each operation to a CPortLink over "tallow.module", whose
 * failure handle is 0.
 */
#include "SerialCore.h"

CSerialCore::CSerialCore() : m_link("tallow.module", 0) {}

CSerialCore::~CSerialCore() = default;

bool CSerialCore::LoadModule()
{
    return m_link.LoadModule();
}

int CSerialCore::EnumPorts(CUIntArray& numbers, CStringArray& names)
{
    const auto libEnumPorts = m_link.Export<LibEnumPortsFunc>(kLibEnumPorts);
    return libEnumPorts ? libEnumPorts(&numbers, &names) : 0;
}

bool CSerialCore::Open(int32_t port)
{
    const auto libPortOpen = m_link.Export<LibPortOpenFunc>(kLibPortOpen);
    // The open export is looked up on each call. SetHandle stores the answer even on failure,
    // replacing any earlier handle.
    return libPortOpen && m_link.SetHandle(libPortOpen(port));
}

bool CSerialCore::Close()
{
    return m_link.Close();
}

int CSerialCore::WritePort(const char* data, int length, intptr_t extra)
{
    return m_link.Write(data, length, extra);
}

int CSerialCore::ReadPort(char* buffer, int capacity, intptr_t extra)
{
    return m_link.Read(buffer, capacity, extra);
}

// Write and Read go through the virtual WritePort and ReadPort, so a subclass overriding those
// changes both paths.
int CSerialCore::Write(const char* data, int length, intptr_t extra)
{
    return WritePort(data, length, extra);
}

int CSerialCore::Read(char* buffer, int capacity, intptr_t extra)
{
    return ReadPort(buffer, capacity, extra);
}

bool CSerialCore::IsOpen()
{
    return m_link.IsOpen();
}
