/*
 * Wraps one port module: it loads the module on demand, fetches its exports and keeps the handle
 * an open answered. Close puts the handle back to the failure value given at construction.
 */
#include "PortLink.h"

#include "GsmLog.h"

namespace {

void LogPortLine(const char* text)
{
    GsmLog(0, text);
}

} // namespace

CPortLink::CPortLink(const char* moduleFile, intptr_t notOpen)
    : m_moduleFile(moduleFile), m_notOpen(notOpen), m_handle(notOpen)
{
}

bool CPortLink::LoadModule()
{
    // A second call keeps the module and the exports already fetched.
    if (m_module)
        return true;
    m_module = CLibrary::Load(m_moduleFile);
    if (!m_module)
        return false;
    m_libPortClose = Export<LibPortCloseFunc>("libPortClose");
    m_libPortWrite = Export<LibPortWriteFunc>("libPortWrite");
    m_libPortRead = Export<LibPortReadFunc>("libPortRead");
    m_libPortSetLog = Export<LibPortSetLogFunc>("libPortSetLog");
    return true;
}

bool CPortLink::SetHandle(intptr_t handle)
{
    m_handle = handle;
    if (!IsOpen())
        return false;
    // The log export is optional; without it the port still counts as open.
    if (m_libPortSetLog)
        m_libPortSetLog(m_handle, &LogPortLine);
    return true;
}

bool CPortLink::Close()
{
    if (!m_libPortClose || !IsOpen())
        return false;
    m_libPortClose(m_handle);
    // Resetting makes IsOpen false, so later writes and reads skip the module.
    m_handle = m_notOpen;
    return true;
}

int CPortLink::Write(const char* data, int length, intptr_t extra)
{
    return m_libPortWrite && IsOpen() ? m_libPortWrite(m_handle, data, length, extra) : 0;
}

int CPortLink::Read(char* buffer, int capacity, intptr_t extra)
{
    return m_libPortRead && IsOpen() ? m_libPortRead(m_handle, buffer, capacity, extra) : 0;
}
