#pragma once

#include <QString>

// The crash reporter, installed for the whole life of the process. After a fatal signal the program
// "zaq-crashreport" of the program folder writes a dump of this process while it waits, compresses it, asks the user
// and, when the user agrees, uploads it with the machine identifier (host/crashreport).

// `programDir` ends with '/'. False when the handler could not be installed.
bool InstallCrashReporter(const QString& programDir);

// The "fullDump" switch: dumps hold all writable memory of the process, not only the crashed thread's stack.
void SetCrashReporterFullDump(bool fullDump);

// The machine identifier sent with the dump.
void SetCrashReporterMachineId(const QString& machineId);

// The reporter program in the program folder.
inline constexpr char kCrashReporterProgram[] = "zaq-crashreport";
