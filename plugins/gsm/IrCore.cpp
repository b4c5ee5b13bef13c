/*
 * Wraps the link of a port module loaded by name. Open looks up the module's port-open export and
 * gives the handle it returns to the link. Reads, writes, Close and IsOpen go straight to the
 * link, and Write and Read pass through WritePort and ReadPort.
 */
#include "IrCore.h"

CIrCore::CIrCore() : m_link("glint.module", -1) {}

CIrCore::~CIrCore() = default;

bool CIrCore::LoadModule()
{
    return m_link.LoadModule();
}

int CIrCore::Enum()
{
    // Always counts no ports.
    return 0;
}

bool CIrCore::Open(int32_t port)
{
    const auto libPortOpen = m_link.Export<LibPortOpenFunc>(kLibPortOpen);
    // When the export is not found, the open fails without any call to the module.
    return libPortOpen && m_link.SetHandle(libPortOpen(port));
}

bool CIrCore::Close()
{
    return m_link.Close();
}

int CIrCore::WritePort(const char* data, int length, intptr_t extra)
{
    return m_link.Write(data, length, extra);
}

int CIrCore::ReadPort(char* buffer, int capacity, intptr_t extra)
{
    return m_link.Read(buffer, capacity, extra);
}

int CIrCore::Write(const char* data, int length, intptr_t extra)
{
    return WritePort(data, length, extra);
}

int CIrCore::Read(char* buffer, int capacity, intptr_t extra)
{
    return ReadPort(buffer, capacity, extra);
}

bool CIrCore::IsOpen()
{
    return m_link.IsOpen();
}
