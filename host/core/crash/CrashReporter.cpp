/*
 * Installs the crash handler with the normal dump kind and the host version, pointing it at the
 * reporter program in the program folder. The full-dump switch and the machine id can be changed
 * afterwards.
 */
#include "CrashReporter.h"

#include "HostVersion.h"

#include "dump/CrashHandler.h"
#include "dump/MiniDump.h"

#include <QFile>

namespace {

constexpr uint32_t kFullDumpKind = MiniDumpWithFullMemory;
// The default dump kind, set at install time and restored whenever the full-dump switch is turned
// off.
constexpr uint32_t kNormalDumpKind = MiniDumpWithDataSegs | MiniDumpFilterMemory | MiniDumpWithoutOptionalData;

} // namespace

bool InstallCrashReporter(const QString& programDir)
{
    SetCrashDumpType(kNormalDumpKind);
    SetCrashVersion(kHostVersionText);
    // The reporter path is passed through QFile::encodeName, so it reaches the handler in the file
    // system's 8-bit encoding.
    return InstallCrashHandler(QFile::encodeName(programDir + QLatin1String(kCrashReporterProgram)).toStdString());
}

void SetCrashReporterFullDump(bool fullDump)
{
    SetCrashDumpType(fullDump ? kFullDumpKind : kNormalDumpKind);
}

void SetCrashReporterMachineId(const QString& machineId)
{
    SetCrashClientId(machineId.toStdString());
}
