#pragma once

#include <QString>

// The archive's start-up step: makes the archive object and opens the profile's ".archive/database.sq3". A failure
// is logged and shown to the user; the program runs on with an archive that raises "database is not open". Answers
// whether the archive opened.
bool createArchive(const QString& profileDir, const QString& profileName);

// The shutdown step: closes the archive windows (through the closer they set), then closes and deletes the
// archive; copes with one that never opened or was never made.
void destroyArchive();

// What destroyArchive calls first: the archive windows' own shutdown, which ends their use of the archive.
void setArchiveWindowCloser(void (*closer)());
