/*
 * Keeps an open descriptor of the crash folder and performs every later file operation relative to
 * it with the *at calls, so the folder's checks happen once, in Open. Before a successful Open the
 * other methods return -1 or do nothing. The destructor closes the descriptor.
 */
#include "CrashFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

} // namespace

CCrashFolder::~CCrashFolder()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool CCrashFolder::Open(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(QDir::cleanPath(path));
    // mkpath makes only the parents; the folder itself is made by mkdir so that it gets mode 0700,
    // and EEXIST lets an existing folder be reused.
    QDir().mkpath(QFileInfo(QDir::cleanPath(path)).path());
    if (mkdir(encoded.constData(), kFolderMode) != 0 && errno != EEXIST)
        return false;
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link, and O_DIRECTORY
    // when it is not a folder.
    const int descriptor = open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status = {};
    // A folder of another uid is refused. Any other mode, e.g. 0755, is tightened to 0700 with
    // fchmod, and a failed fchmod also refuses the folder.
    if (fstat(descriptor, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid() ||
        ((status.st_mode & 07777) != kFolderMode && fchmod(descriptor, kFolderMode) != 0)) {
        close(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    m_path = QDir::cleanPath(path);
    return true;
}

int CCrashFolder::CreateExclusive(const char* name) const
{
    if (m_descriptor < 0)
        return -1;
    constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int file = openat(m_descriptor, name, kFlags, kFileMode);
    // One retry only: an existing entry is unlinked and the exclusive create tried again; if that
    // fails too, -1 is returned.
    if (file < 0 && errno == EEXIST && unlinkat(m_descriptor, name, 0) == 0)
        file = openat(m_descriptor, name, kFlags, kFileMode);
    return file;
}

int CCrashFolder::OpenForReading(const char* name) const
{
    if (m_descriptor < 0)
        return -1;
    return openat(m_descriptor, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

void CCrashFolder::Remove(const char* name) const
{
    if (m_descriptor >= 0)
        unlinkat(m_descriptor, name, 0);
}
