/*
 * Begins on construction and, unless Commit cleared m_open, rolls back in the destructor,
 * swallowing any rollback exception.
 */
#include "ArchiveTransaction.h"

#include "ArchiveDatabase.h"

CArchiveTransaction::CArchiveTransaction(CArchiveDatabase& archive) : m_archive(archive)
{
    m_archive.BeginTransaction();
}

CArchiveTransaction::~CArchiveTransaction()
{
    if (!m_open)
        return;
    try {
        m_archive.RollbackTransaction();
    } catch (...) {
    }
}

void CArchiveTransaction::Commit()
{
    // Cleared before committing, so a throwing commit is not followed by a rollback.
    m_open = false;
    m_archive.CommitTransaction();
}
