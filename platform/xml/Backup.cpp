/*
 * Keeps a ".bak" copy beside a file: backupFile copies the file onto it with CopyFileAtomically,
 * and restoreFromBackup copies it back when the file is nearly empty, logging the outcome under
 * "BACK".
 */
#include "Backup.h"

#include "SafeFile.h"
#include "XmlLog.h"

#include <QFileInfo>

namespace {

QString BackupPath(const QString& path)
{
    return path + QStringLiteral(".bak");
}

qint64 FileSize(const QString& path)
{
    const QFileInfo info(path);
    // A missing path, or a path that is not a regular file, counts as size 0, so a missing file is
    // restored.
    return info.isFile() ? info.size() : 0;
}

} // namespace

void backupFile(const QString& path)
{
    if (QFileInfo(path).isFile())
        CopyFileAtomically(path, BackupPath(path));
}

void restoreFromBackup(const QString& path)
{
    // Both bounds are strict: a 2-byte file with a 4-byte backup is restored, but not when the
    // backup is exactly 3 bytes.
    if (FileSize(path) >= 3 || FileSize(BackupPath(path)) <= 3)
        return;
    if (CopyFileAtomically(BackupPath(path), path))
        XmlLog(QStringLiteral("BACK"), QStringLiteral("File: ") + path + QStringLiteral("\r\n\t\tRestored from backup"),
               5);
    else
        XmlLog(QStringLiteral("BACK"),
               QStringLiteral("File: ") + path + QStringLiteral("\r\n\t\tRestoring from backup failed"), 0);
}
