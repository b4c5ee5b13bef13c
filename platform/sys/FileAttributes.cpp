/*
 * Reads the encrypted and compressed flags of a path with statx, following symbolic links.
 */
#include "sys/FileAttributes.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

FileSystemAttributes GetFileSystemAttributes(const QString& path)
{
    struct statx status
    {
    };
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BASIC_STATS, &status) != 0)
        return {};
    const auto reported = [&status](uint64_t attribute) {
        // A flag counts only if the file system reports it in the mask and also sets it; otherwise
        // it reads as false.
        return (status.stx_attributes_mask & attribute) != 0 && (status.stx_attributes & attribute) != 0;
    };
    return {reported(STATX_ATTR_ENCRYPTED), reported(STATX_ATTR_COMPRESSED)};
}
