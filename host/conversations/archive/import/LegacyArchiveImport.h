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
// pair. A pair whose files are missing imports nothing; a pair with a damaged record imports nothing either (its
// transaction is rolled back and the user told which file and record), and the other pairs go on. Run is meant for
// a worker thread; Stop may be called from any thread and ends the run between two records, rolling back the pair
// it was in.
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
    // Writes every record of the pair; false, with the damage reported, when one is damaged or the run stopped.
    bool WriteRecords(Pair pair, const QString& indexName, const QString& dataName, const QByteArray& index,
                      const QByteArray& data);
    // Writes what one index record holds; when it is damaged, whether the damage lies in the data file.
    std::optional<bool> WriteRecord(Pair pair, QByteArrayView index, QByteArrayView data, size_t record);
    void ReportDamage(const QString& file, size_t record);
    void ShowProgress(size_t record, size_t recordSize, size_t indexSize);

    CArchiveDatabase& m_archive;
    ILegacyImportView& m_view;
    std::atomic<bool> m_stop = false;
};
