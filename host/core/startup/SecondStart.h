#pragma once

#include "MessageBoxProc.h"

#include <QString>

#include <memory>

#include <sys/types.h>

class CProcess;
class CSharedSection;

// The class of the main window, by which a second copy finds the running one.
inline const QString kMainWindowClass = QStringLiteral("{B993D471-D465-43f2-BBA5-DEEA18A1789E}");
// The registered message a second copy sends to the running copy's main window.
inline const QString kOpenUriMessage = QStringLiteral("ZAQ.OPENURI");
// How long a copy taken to hang is given to end through its own shutdown before it is killed.
constexpr int kStaleCopyGraceMs = 5000;

// The class under which the main window of the copies started from `programFile` is registered and found: the main
// window class within the scope of the copies that share one section, so that a copy finds the window of the very
// copy its section counts.
QString MainWindowClassOf(const QString& programFile);

enum class EHandOver
{
    WindowRaised,   // the running copy's main window was shown, raised and sent "ZAQ.OPENURI"
    StaleCopyEnded, // no main window answered; the copy whose id was stored was ended
    StaleIdIgnored, // no main window answered; the stored id was not a copy of this program and was dropped
    Nothing,        // no main window and no stored id
};

// What a copy that is not the first does before it ends: it finds the running copy's main window by `windowClass`,
// shows, restores and raises it and sends it "ZAQ.OPENURI". When no window answers (none is found, or the one found
// does not answer the first request within CRemoteWindow::kFirstAnswerTimeoutMs) but the section holds the id of a
// copy of `ownExecutable`, that copy is taken to hang: after `showInstanceError` (error icon) it is ended
// (EndStaleCopy), unless its window answers by then, and the id is cleared.
EHandOver HandOverToRunningCopy(CSharedSection& section, const QString& ownExecutable,
                                const MessageBoxProc& showInstanceError, const QString& windowClass,
                                int graceMs = kStaleCopyGraceMs);

// The process `processId` when it is another process running `ownExecutable` as this user; null for any other
// process, this one, or none.
std::unique_ptr<CProcess> OpenCopyOfProgram(pid_t processId, const QString& ownExecutable);

// Asks `copy` to end, so that it shuts down as usual and keeps what it holds; kills it only when it has not ended
// within `graceMs`.
void EndStaleCopy(CProcess& copy, int graceMs);
