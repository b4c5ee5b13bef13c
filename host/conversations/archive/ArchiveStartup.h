#pragma once

#include <QString>

// The archive's start-up step: makes the archive object and opens the profile's ".archive/database.sq3". A failure
// is logged and shown to the user; the program runs on with an archive that raises "database is not open". Answers
// whether the archive opened.
bool createArchive(const QString& profileDir, const QString& profileName);

// The shutdown step: closes and deletes the archive; copes with one that never opened or was never made.
void destroyArchive();
