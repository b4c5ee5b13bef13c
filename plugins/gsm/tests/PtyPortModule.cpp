// A port module over a terminal device, built as glint.module and fathom.module for the phone tests: it opens the
// device that ZAQ_FAKE_PORT_DEVICE names (the simulated phone's pseudo-terminal) whatever port or address it is given,
// so that the IrDA and Bluetooth links can be driven against the simulated phone. Reads never wait.

#include "ports/PortModule.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

intptr_t OpenDevice()
{
    const char* device = std::getenv("ZAQ_FAKE_PORT_DEVICE");
    if (!device)
        return -1;
    const int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios mode{};
    if (tcgetattr(fd, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(fd, TCSANOW, &mode);
    }
    return fd;
}

// Waits at most a second for room to write.
bool WaitWritable(int fd)
{
    pollfd watched{fd, POLLOUT, 0};
    return poll(&watched, 1, 1000) > 0;
}

} // namespace

extern "C" {

#ifdef PTY_BLUETOOTH
__attribute__((visibility("default"))) intptr_t libPortOpen(uint64_t)
{
    return OpenDevice();
}
#else
__attribute__((visibility("default"))) intptr_t libPortOpen(int32_t)
{
    return OpenDevice();
}
#endif

__attribute__((visibility("default"))) int32_t libPortClose(intptr_t handle)
{
    return close(static_cast<int>(handle)) == 0 ? 1 : 0;
}

__attribute__((visibility("default"))) int32_t libPortWrite(intptr_t handle, const void* data, int32_t length, intptr_t)
{
    int32_t written = 0;
    while (written < length) {
        const ssize_t count =
            write(static_cast<int>(handle), static_cast<const char*>(data) + written, length - written);
        if (count > 0) {
            written += static_cast<int32_t>(count);
            continue;
        }
        if (count < 0 && (errno == EINTR || (errno == EAGAIN && WaitWritable(static_cast<int>(handle)))))
            continue;
        break;
    }
    return written;
}

__attribute__((visibility("default"))) int32_t libPortRead(intptr_t handle, void* buffer, int32_t capacity, intptr_t)
{
    const ssize_t count = read(static_cast<int>(handle), buffer, capacity);
    return count > 0 ? static_cast<int32_t>(count) : 0;
}
}
