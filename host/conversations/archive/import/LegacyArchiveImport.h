#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstddef>
#include <optional>

class CArchiveDatabase;
class ILegacyImportView;

// Imports the three pairs of files of an older messenger's archive folder into the archive, one transaction per
// pair. A pair whose files are missing imports nothing. A damaged record (a text or an offset past the end of the
// data file, a cut index record) is skipped and the records before and after it are imported; a conversation cut by
// the end of the data file keeps the lines before the cut. The user is told how many records of which pair were
// skipped, and the last status counts them all. Run is meant for a worker thread; Stop may be called from any
// thread and ends the run between two records, rolling back the pair it was in.
class CLegacyArchiveImport
{
public:
    CLegacyArchiveImport(CArchiveDatabase& archive, ILegacyImportView& view);

    // Asks for the folder and imports it, telling each step on the status line.
    void Run();
    // The three pairs of one folder, without the first and the last status.
    void ImportFolder(const QString& folder);
    void Stop();
    bool IsStopped() const;

    // The path of `name` in `folder`, whatever the case of the file's name there; `folder`/`name` when none
    // matches.
    static QString FindFile(const QString& folder, const QString& name);

    enum class Pair
    {
        kMessages,
        kSms,
        kChats
    };

private:
    void ImportPair(const QString& folder, Pair pair);
    // Writes every sound record of the pair and reports the damaged ones; false when the run stopped.
    bool WriteRecords(Pair pair, const QString& indexName, const QString& dataName, const QByteArray& index,
                      const QByteArray& data);
    // Writes what one index record holds; when it is damaged, whether the damage lies in the data file.
    std::optional<bool> WriteRecord(Pair pair, QByteArrayView index, QByteArrayView data, size_t record);
    void ReportDamage(const QString& indexName, const QString& dataName, size_t damaged);
    void ShowProgress(size_t record, size_t recordSize, size_t indexSize);

    CArchiveDatabase& m_archive;
    ILegacyImportView& m_view;
    std::atomic<bool> m_stop = false;
    size_t m_nDamaged = 0;
};
