// A port module for the link tests, built as tallow.module, glint.module and fathom.module with the exports of each,
// and as a tallow.module that has only libPortOpen. It journals every call; the tests reach its controls through
// the same loaded copy (fakePortJournal, fakePortSetOpenResult, fakePortFeed).

#include "ports/PortModule.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One line for every call the module received, read back through fakePortJournal.
std::string g_journal;
// Bytes queued by fakePortFeed, which libPortRead hands out from the front.
std::string g_input;
// What libPortOpen returns: 77 until a test sets another value.
intptr_t g_openResult = 77;

void Note(const std::string& line)
{
    g_journal += line + "\n";
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) const char* fakePortJournal()
{
    // The pointer stays valid only until the next call that adds to the journal.
    return g_journal.c_str();
}

__attribute__((visibility("default"))) void fakePortSetOpenResult(intptr_t handle)
{
    g_openResult = handle;
}

__attribute__((visibility("default"))) void fakePortFeed(const char* text)
{
    g_input += text;
}

#ifdef FAKE_BLUETOOTH
__attribute__((visibility("default"))) intptr_t libPortOpen(uint64_t address)
{
    char hex[17];
    // The address is written as 16 upper-case hex digits; for example, 0x0011223344556677 becomes
    // "0011223344556677".
    std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(address));
    Note(std::string("open ") + hex);
    return g_openResult;
}

// Fills only records[0] with a fixed address and reports one device. The capacity is journaled but
// not checked.
__attribute__((visibility("default"))) int32_t libEnumDevices(QComboBox* comboBox, BluetoothDeviceRecord* records,
                                                              int32_t capacity, intptr_t reserved)
{
    Note("enum " + std::string(comboBox ? "combo " : "none ") + std::to_string(capacity) + " " +
         std::to_string(reserved));
    records[0].address = 0x0011223344556677;
    return 1;
}
#else
__attribute__((visibility("default"))) intptr_t libPortOpen(int32_t port)
{
    Note("open " + std::to_string(port));
    return g_openResult;
}
#endif

#ifdef FAKE_ENUM_PORTS
__attribute__((visibility("default"))) int32_t libEnumPorts(CUIntArray* numbers, CStringArray* names)
{
    // Offers a single port: number 3, named ttyUSB0.
    Note("enum");
    numbers->append(3);
    names->append(QStringLiteral("ttyUSB0"));
    return 1;
}
#endif

#ifndef FAKE_OPEN_ONLY
__attribute__((visibility("default"))) int32_t libPortClose(intptr_t handle)
{
    Note("close " + std::to_string(handle));
    return 1;
}

__attribute__((visibility("default"))) int32_t libPortWrite(intptr_t handle, const void* data, int32_t length,
                                                            intptr_t extra)
{
    // The written bytes are journaled as text, and all of them are reported as written.
    Note("write " + std::to_string(handle) + " " + std::string(static_cast<const char*>(data), length) + " " +
         std::to_string(extra));
    return length;
}

// Copies at most capacity bytes from the front of g_input and removes them; no terminating zero is
// added. For example, with "OK" queued and a capacity of 255, it copies 2 bytes.
__attribute__((visibility("default"))) int32_t libPortRead(intptr_t handle, void* buffer, int32_t capacity,
                                                           intptr_t extra)
{
    Note("read " + std::to_string(handle) + " " + std::to_string(capacity) + " " + std::to_string(extra));
    const size_t count = std::min(g_input.size(), static_cast<size_t>(capacity));
    std::memcpy(buffer, g_input.data(), count);
    g_input.erase(0, count);
    return static_cast<int32_t>(count);
}
#endif
}
