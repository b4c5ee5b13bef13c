#pragma once

#include <cstdint>
#include <string>

// The process's fatal-signal handler, the stand-in for an unhandled-exception filter.
//
// On SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP or SIGSYS it records the crash (CrashRecord.h), starts the
// reporter program with the record on its descriptor 3 ("--crash-fd 3"), and waits until the reporter writes one
// byte back or closes the descriptor (it has read what it needs of this process) or kReporterWaitSeconds pass. Then
// the signal ends the process as it would have without the handler. The handler runs once per process: a crash
// inside it ends the process at once, and other threads that crash meanwhile wait for it. It only makes
// async-signal-safe calls; everything it needs is prepared by the functions below.
//
// Call InstallCrashHandler once, from the main thread (which gets an alternate signal stack, so a stack overflow
// there is reported too). The setters may be called at any time afterwards.
bool InstallCrashHandler(const std::string& reporterPath);

void SetCrashDumpType(uint32_t dumpType);
void SetCrashVersion(const std::string& version);
void SetCrashClientId(const std::string& clientId);

inline constexpr int kReporterWaitSeconds = 120;
