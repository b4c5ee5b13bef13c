#pragma once

#include <QString>

#include <cstdint>

// Stores a single message in the archive unless "Main/DisableArch" is set. A failed write is rolled back, logged
// (tag "ARSQ") and told to the user; the caller goes on as if it had been written.
void ArchiveSingleMessage(const QString& contactId, const QString& netClass, const QString& text,
                          const QString& subject, int64_t time, uint32_t flags);
