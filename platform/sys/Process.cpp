#include "sys/Process.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/pidfd.h>
#include <sys/stat.h>
#include <unistd.h>

pid_t GetCurrentProcessId()
{
    return getpid();
}

uid_t GetCurrentUserId()
{
    return geteuid();
}

namespace {

// A /proc entry opened for a process that has since been reaped names nothing any more.
bool EntryStillNamesItsProcess(int directory)
{
    return faccessat(directory, "stat", F_OK, 0) == 0;
}

} // namespace

// The process is held through its /proc directory and a pidfd: reading, signalling and waiting through them reach that
// very process, never a later one that was given the same id. The pidfd is taken by id, so it is kept only when the
// entry opened before it still names a living process: while that one lives, the id cannot pass to another.
std::unique_ptr<CProcess> CProcess::Open(pid_t id)
{
    if (id <= 0)
        return nullptr;
    const QByteArray path = QByteArrayLiteral("/proc/") + QByteArray::number(id);
    const int directory = open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory == -1)
        return nullptr;
    const int handle = pidfd_open(id, 0);
    if (handle == -1 || !EntryStillNamesItsProcess(directory)) {
        if (handle != -1)
            close(handle);
        close(directory);
        return nullptr;
    }
    return std::unique_ptr<CProcess>(new CProcess(id, directory, handle));
}

CProcess::CProcess(pid_t id, int directory, int handle) : m_id(id), m_directory(directory), m_handle(handle) {}

CProcess::~CProcess()
{
    close(m_handle);
    close(m_directory);
}

QString CProcess::ExecutablePath() const
{
    QByteArray target(4096, '\0');
    const ssize_t length = readlinkat(m_directory, "exe", target.data(), static_cast<size_t>(target.size()));
    if (length <= 0 || length >= target.size())
        return {};
    target.truncate(length);
    return QFile::decodeName(target);
}

uid_t CProcess::Owner() const
{
    struct stat status
    {
    };
    if (fstat(m_directory, &status) != 0)
        return static_cast<uid_t>(-1);
    return status.st_uid;
}

bool CProcess::AskToEnd()
{
    return pidfd_send_signal(m_handle, SIGTERM, nullptr, 0) == 0;
}

bool CProcess::Terminate()
{
    return pidfd_send_signal(m_handle, SIGKILL, nullptr, 0) == 0;
}

// The pidfd turns readable when the process ends.
bool CProcess::WaitForEnd(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    pollfd watched{m_handle, POLLIN, 0};
    int result;
    do
        result = poll(&watched, 1, static_cast<int>(deadline.remainingTime()));
    while (result == -1 && errno == EINTR);
    return result > 0;
}
