// The serial port module "tallow.module": ports by number (see CSerialPortMap), opened on Qt's serial port.

#include "SerialLink.h"
#include "SerialPortMap.h"

#include "ports/PortModule.h"
#include "ports/PortThread.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSerialPortInfo>

namespace {

// Same category name as the link's warnings, so both files are filtered and caught under
// "zaq.tallow".
Q_LOGGING_CATEGORY(lcTallow, "zaq.tallow")

CPortThread& PortThread()
{
    // A function-local static, built on first use and shared by every link the module opens.
    static CPortThread thread;
    return thread;
}

// A handle is the CSerialLink pointer that libPortOpen returned, cast back as given.
CSerialLink* Link(intptr_t handle)
{
    return reinterpret_cast<CSerialLink*>(handle);
}

QList<SerialDevice> PresentDevices()
{
    QList<SerialDevice> devices;
    // systemLocation is the full device path, the form that RuleNumber and the assignments use.
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        devices.append({port.systemLocation(), port.description()});
    return devices;
}

} // namespace

// Appends to the caller's arrays, in number order, and returns how many entries it added. The
// settings and environment are read again on each call, so changes show up without reloading the
// module.
PORT_MODULE_EXPORT int32_t libEnumPorts(CUIntArray* numbers, CStringArray* names)
{
    if (numbers == nullptr || names == nullptr)
        return 0;
    const QList<SerialPortEntry> ports = CSerialPortMap::FromUserSettings().Enumerate(PresentDevices());
    for (const SerialPortEntry& port : ports) {
        numbers->append(port.number);
        names->append(port.name);
    }
    return static_cast<int32_t>(ports.size());
}

PORT_MODULE_EXPORT intptr_t libPortOpen(int32_t port)
{
    // A port of 0 or below gets an empty path, which the canonical lookup below turns into "no
    // device".
    const QString path =
        port > 0 ? CSerialPortMap::FromUserSettings().PathOf(static_cast<unsigned int>(port)) : QString();
    // The device itself, not a link to it, so that every name of one device takes the same lock.
    const QString device = QFileInfo(path).canonicalFilePath();
    // Empty when the path does not exist. Example: port 200 follows the rule to /dev/rfcomm7, and
    // if that device is absent the log reads "serial port 200: no device at /dev/rfcomm7".
    if (device.isEmpty()) {
        qCWarning(lcTallow, "serial port %d: no device%s%s", port, path.isEmpty() ? "" : " at ", qPrintable(path));
        return 0;
    }
    CPortThread& thread = PortThread();
    // Each successful open keeps this acquisition, and a failed open gives it back below.
    thread.Acquire();
    CSerialLink* link = thread.Call([device]() -> CSerialLink* {
        // If Open fails, the unique_ptr deletes the link at the end of the lambda; on success,
        // ownership passes to the returned handle.
        auto made = std::make_unique<CSerialLink>();
        return made->Open(device) ? made.release() : nullptr;
    });
    if (link == nullptr)
        thread.Release();
    return reinterpret_cast<intptr_t>(link);
}

PORT_MODULE_EXPORT int32_t libPortClose(intptr_t handle)
{
    // Returns 1 for any non-zero handle.
    if (handle == 0)
        return 0;
    PortThread().Close(Link(handle));
    return 1;
}

PORT_MODULE_EXPORT int32_t libPortWrite(intptr_t handle, const void* data, int32_t length, intptr_t)
{
    // Null data, a length of zero or below, or a zero handle returns 0 without touching the link.
    if (handle == 0 || data == nullptr || length <= 0)
        return 0;
    return PortThread().Write(Link(handle), data, length);
}

PORT_MODULE_EXPORT int32_t libPortRead(intptr_t handle, void* buffer, int32_t capacity, intptr_t)
{
    if (handle == 0 || buffer == nullptr || capacity <= 0)
        return 0;
    // Runs on the caller's thread, not through the port thread.
    return Link(handle)->Read(buffer, capacity);
}

PORT_MODULE_EXPORT void libPortSetLog(intptr_t handle, PortLogProc proc)
{
    if (handle != 0)
        Link(handle)->SetLogProc(proc);
}

// Each export must match the pointer type that loaders resolve it as, so a changed signature fails
// the build.
static_assert(std::is_same_v<decltype(&libEnumPorts), LibEnumPortsFunc>);
static_assert(std::is_same_v<decltype(&libPortOpen), LibPortOpenFunc>);
static_assert(std::is_same_v<decltype(&libPortClose), LibPortCloseFunc>);
static_assert(std::is_same_v<decltype(&libPortWrite), LibPortWriteFunc>);
static_assert(std::is_same_v<decltype(&libPortRead), LibPortReadFunc>);
static_assert(std::is_same_v<decltype(&libPortSetLog), LibPortSetLogFunc>);
