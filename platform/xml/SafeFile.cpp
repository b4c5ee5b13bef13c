/*
 * Writes and copies files through QSaveFile, so content replaces the target only when the final
 * commit succeeds. OpenPrivately is the shared first step, setting the temporary file's
 * permissions before any byte goes in. KeptAsidePath picks an unused name to which a damaged file
 * can be moved.
 */
#include "SafeFile.h"

#include "PrivateFiles.h"

#include <QFile>
#include <QSaveFile>

bool OpenPrivately(QSaveFile& file)
{
    return file.open(QIODevice::WriteOnly) && file.setPermissions(kPrivateFilePermissions);
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (OpenPrivately(file) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    // The error is read before cancelling, while it still describes the step that failed.
    if (error != nullptr)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}

bool CopyFileAtomically(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    if (!OpenPrivately(target))
        return false;
    constexpr qint64 kChunk = 64 * 1024;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunk);
        // An empty read before the end counts as a read error; stopping there keeps a partial copy
        // from being committed.
        if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return false;
        }
    }
    return target.commit();
}

QString KeptAsidePath(const QString& path)
{
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged.%1").arg(n);
    return aside;
}
