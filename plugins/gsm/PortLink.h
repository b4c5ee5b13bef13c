#pragma once

#include "ports/PortModule.h"

#include "sys/Library.h"

#include <memory>

// What the three link classes share: one port module, its close, write and read exports and the open handle, whose
// "not open" value is the module's failure value (0 for tallow, -1 for glint and fathom). Each operation answers 0 or
// false without calling the module when the export or an open port is missing.
// The names the link classes look up.
constexpr char kLibEnumPorts[] = "libEnumPorts";
constexpr char kLibEnumDevices[] = "libEnumDevices";
constexpr char kLibPortOpen[] = "libPortOpen";

class CPortLink
{
public:
    CPortLink(const char* moduleFile, intptr_t notOpen);

    // Loads the module once; true when it is loaded, even with exports missing.
    bool LoadModule();
    // The export's address, or null when the module is not loaded or lacks it.
    template <typename Function> Function Export(const char* name) const
    {
        return m_module ? m_module->GetProc<Function>(name) : nullptr;
    }

    // Keeps an open's answer, also a failure; true when it is not the "not open" value. An open port's lines go to the
    // phone code's log where the module lets them.
    bool SetHandle(intptr_t handle);
    bool Close();
    int Write(const char* data, int length, intptr_t extra);
    int Read(char* buffer, int capacity, intptr_t extra);
    bool IsOpen() const { return m_handle != m_notOpen; }

private:
    const char* m_moduleFile;
    intptr_t m_notOpen;
    std::unique_ptr<CLibrary> m_module;
    LibPortCloseFunc m_libPortClose = nullptr;
    LibPortWriteFunc m_libPortWrite = nullptr;
    LibPortReadFunc m_libPortRead = nullptr;
    LibPortSetLogFunc m_libPortSetLog = nullptr;
    intptr_t m_handle;
};
