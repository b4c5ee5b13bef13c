/*
 * Runs the reporter's steps in a fixed order: write the dump into the crash folder, release the
 * crashed process, zip the dump, ask for consent, upload, then delete both temporary files. Status
 * and progress go to the view as each step happens. Each of the three exit paths calls Finished
 * exactly once. The dump file is removed right after zipping and the zip after the consent or
 * upload, so no temporary file is left on any path.
 */
#include "CrashDumpJob.h"

#include "CrashFolder.h"
#include "CrashUpload.h"
#include "CrashZip.h"

#include "dump/MiniDump.h"

#include <QLatin1String>

#include <unistd.h>

namespace {

constexpr int kProgressEnd = 1000;

const QString kDumpError = QStringLiteral("There was an error in memory dumping routine.");

} // namespace

CCrashDumpJob::CCrashDumpJob(const CrashRecord& record, CCrashChannel& channel, QString folder, QString uploadAddress)
    : m_record(record), m_channel(channel), m_folder(std::move(folder)), m_uploadAddress(std::move(uploadAddress))
{
}

QByteArray CCrashDumpJob::EntryName(const CrashRecord& record)
{
    const QByteArray version(record.version, static_cast<qsizetype>(qstrnlen(record.version, sizeof(record.version))));
    return QByteArray("zaq-") + version + QByteArray("-dump.dmp");
}

void CCrashDumpJob::Run(ICrashDumpView& view)
{
    CCrashFolder folder;
    // Short-circuit: WriteDump runs only when the folder opened.
    const bool dumped = folder.Open(m_folder) && WriteDump(folder);
    // The channel is released whether or not the dump succeeded, and before the slow compression,
    // so the crashed process is not held any longer than the dump needs.
    m_channel.Release();
    if (!dumped) {
        // Removes a partial dump if the file was created before writing failed.
        folder.Remove(kDumpName);
        view.SetStatus(kDumpError);
        view.Finished();
        return;
    }

    view.SetProgressRange(0, kProgressEnd);
    view.SetProgress(0);
    view.SetStatus(QStringLiteral("Memory dump saved, compressing..."));
    const CrashZipResult zipped = ZipCrashDump(folder, kDumpName, kZipName, EntryName(m_record),
                                               [&view](int position) { view.SetProgress(position); });
    // Only Failed stops the job; NoEntry goes on to ask and upload like Zipped.
    folder.Remove(kDumpName);
    if (zipped == CrashZipResult::Failed) {
        folder.Remove(kZipName);
        view.SetStatus(kDumpError);
        view.Finished();
        return;
    }
    view.SetStatus(QStringLiteral("Memory dump compressed, done."));

    if (!view.AskConsent()) {
        view.SetStatus(QStringLiteral("Upload declined."));
    } else {
        view.SetStatus(QStringLiteral("Uploading..."));
        view.SetStatus(Upload(folder, view) ? QStringLiteral("Uploading... DONE")
                                            : QStringLiteral("Uploading... ERROR"));
    }
    folder.Remove(kZipName);
    view.Finished();
}

bool CCrashDumpJob::WriteDump(const CCrashFolder& folder)
{
    const int dump = folder.CreateExclusive(kDumpName);
    if (dump < 0)
        return false;
    const bool written = MiniDumpWriteDump(m_record, dump);
    // close runs even after a failed write, so the descriptor is not leaked; a failed close also
    // makes the dump count as failed.
    return close(dump) == 0 && written;
}

bool CCrashDumpJob::Upload(const CCrashFolder& folder, ICrashDumpView& view)
{
    // Bounded like the version in EntryName: at most the size of the array, or up to the first
    // NUL.
    const QByteArray machineId(m_record.clientId,
                               static_cast<qsizetype>(qstrnlen(m_record.clientId, sizeof(m_record.clientId))));
    return UploadCrashZip(m_uploadAddress, folder.Path() + QLatin1Char('/') + QLatin1String(kZipName), machineId,
                          [&view](int position) { view.SetProgress(position); });
}
