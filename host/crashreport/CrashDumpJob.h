#pragma once

#include "CrashDumpView.h"

#include "dump/CrashChannel.h"
#include "dump/CrashRecord.h"

#include <QString>

class CCrashFolder;

// The reporter's work after a crash: writes the dump of the crashed process into the private crash folder while
// that process waits, lets it end, compresses the dump, asks the user, uploads the zip with the machine identifier
// when the user agrees, and removes both files. Run it on a thread of its own: the view is called from that thread and
// AskConsent blocks it until the user answers.
class CCrashDumpJob
{
public:
    // `folder`: the private crash folder; `uploadAddress`: where reports go.
    CCrashDumpJob(const CrashRecord& record, CCrashChannel& channel, QString folder, QString uploadAddress);

    void Run(ICrashDumpView& view);

    static constexpr char kDumpName[] = "zaq-full-dump.dmptemp";
    static constexpr char kZipName[] = "zaq-full-dump.ziptemp";
    static constexpr char kUserAgent[] = "Mozilla/5.0 (compatible; ZAQ Crash Reporter 1.0;)";

    // The zip entry: "zaq-<version>-dump.dmp".
    static QByteArray EntryName(const CrashRecord& record);

private:
    bool WriteDump(const CCrashFolder& folder);
    bool Upload(const CCrashFolder& folder, ICrashDumpView& view);

    const CrashRecord& m_record;
    CCrashChannel& m_channel;
    QString m_folder;
    QString m_uploadAddress;
};
