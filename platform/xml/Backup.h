#pragma once

#include <QString>

// The ".bak" copy kept beside a data file: made before the file is rewritten, used before it is read when the file
// is missing or nearly empty.

// Copies the file to path + ".bak", replacing an older copy; a file that cannot be copied is silently left alone.
void backupFile(const QString& path);

// When the file is shorter than 3 bytes (missing counts as 0) and path + ".bak" is longer than 3 bytes, copies the
// backup over the file and logs whether that worked (tag "BACK").
void restoreFromBackup(const QString& path);
