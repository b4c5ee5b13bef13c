#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Rewriting files without ever leaving half a file: the new content goes to a temporary file beside the old one,
// which is renamed over it only once everything is written. The files hold the user's data: the temporary file is
// made 0600 before anything is written to it, whatever the umask and the mode of the file it replaces.

// Opens `file` for writing and makes its temporary file 0600; false when either fails.
bool OpenPrivately(QSaveFile& file);

// Writes `bytes` as the whole new content of `path`; on failure the old file stays as it was and `error` (when given)
// says why.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Copies the file `from` over `to` the same way; false when `from` cannot be read or `to` cannot be written.
bool CopyFileAtomically(const QString& from, const QString& to);

// A free name under which a damaged file is kept aside: path + ".damaged", else ".damaged.2", ".damaged.3" and on.
QString KeptAsidePath(const QString& path);
