/*
 * Makes owner-only folders and files, and tightens existing trees to those modes.
 * SetModeUnlessLink, shared by all three functions, picks the folder or file mode from what lstat
 * reports and leaves links and other kinds of entries alone.
 */
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Sets the mode of what the path names itself, never of what a link points to.
void SetModeUnlessLink(const QString& path, mode_t folderMode, mode_t fileMode)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    // lstat does not follow a final link; when it fails, nothing is changed.
    if (lstat(name.constData(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode))
        chmod(name.constData(), folderMode);
    else if (S_ISREG(status.st_mode))
        chmod(name.constData(), fileMode);
}

} // namespace

bool MakePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    // cleanPath drops a trailing '/', which would otherwise make lstat resolve a link named by the
    // path.
    SetModeUnlessLink(QDir::cleanPath(path), kFolderMode, kFileMode);
    return QFileInfo(path).isDir();
}

bool MakePrivateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail on a link. Without O_TRUNC an existing file keeps its
    // content, and the creation mode is reduced by the umask, so fchmod sets 0600 in every case.
    const int handle = open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (handle < 0)
        return false;
    const bool made = fchmod(handle, kFileMode) == 0;
    close(handle);
    return made;
}

void TightenPrivateTree(const QString& folder)
{
    const QString root = QDir::cleanPath(folder);
    // A root that is a link is left untouched, with nothing below it changed.
    if (QFileInfo(root).isSymLink())
        return;
    SetModeUnlessLink(root, kFolderMode, kFileMode);
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Links inside the tree are neither followed nor changed.
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            TightenPrivateTree(entry.filePath());
        else
            SetModeUnlessLink(entry.filePath(), kFolderMode, kFileMode);
    }
}
