#pragma once

class CArchiveDatabase;

// A transaction bracket for one scope: begun on construction, rolled back at the end of the scope unless Commit ran,
// so an exception that leaves the scope leaves nothing half-written. The thread that makes it holds the archive
// until the bracket ends.
class CArchiveTransaction
{
public:
    explicit CArchiveTransaction(CArchiveDatabase& archive);
    ~CArchiveTransaction();
    CArchiveTransaction(const CArchiveTransaction&) = delete;
    CArchiveTransaction& operator=(const CArchiveTransaction&) = delete;

    void Commit();

private:
    CArchiveDatabase& m_archive;
    bool m_open = true;
};
