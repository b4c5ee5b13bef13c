#include "sys/Process.h"

#include <QByteArray>
#include <QFile>

#include <csignal>

#include <fcntl.h>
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

// The process is held through its /proc directory: reading through that descriptor and signalling through it reach
// that very process, never a later one that was given the same id.
std::unique_ptr<CProcess> CProcess::Open(pid_t id)
{
    if (id <= 0)
        return nullptr;
    const QByteArray path = QByteArrayLiteral("/proc/") + QByteArray::number(id);
    const int directory = open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory == -1)
        return nullptr;
    return std::unique_ptr<CProcess>(new CProcess(id, directory));
}

CProcess::CProcess(pid_t id, int directory) : m_id(id), m_directory(directory) {}

CProcess::~CProcess()
{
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

bool CProcess::Terminate()
{
    return pidfd_send_signal(m_directory, SIGKILL, nullptr, 0) == 0;
}
