/*
 * Writes one message to the global archive inside a transaction, and skips the write when
 * archiving is switched off or no archive is open.
 */
#include "MessageArchiving.h"

#include "ArchiveDatabase.h"
#include "ArchiveTransaction.h"
#include "SettingsStore.h"

namespace {

bool ArchiveDisabled()
{
    return ReadIntSetting(QStringLiteral("Main/DisableArch"), 0) != 0;
}

} // namespace

void ArchiveSingleMessage(const QString& contactId, const QString& netClass, const QString& text,
                          const QString& subject, int64_t time, uint32_t flags)
{
    if (ArchiveDisabled() || g_pArchive == nullptr)
        return;
    try {
        CArchiveTransaction transaction(*g_pArchive);
        g_pArchive->WriteMessage(contactId, netClass, text, subject, time, flags);
        // Commit comes only after a successful write; a throw skips it, and the error is reported
        // instead of passed to the caller.
        transaction.Commit();
    } catch (const std::exception& error) {
        ReportArchiveError(error, QStringLiteral("Nie udało się zapisać wiadomości w archiwum: %1"));
    }
}
