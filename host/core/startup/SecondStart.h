#pragma once

#include "MessageBoxProc.h"

#include <QString>

#include <functional>

#include <sys/types.h>

class CSharedSection;

// The class of the main window, by which a second copy finds the running one.
inline const QString kMainWindowClass = QStringLiteral("{B993D471-D465-43f2-BBA5-DEEA18A1789E}");
// The registered message a second copy sends to the running copy's main window.
inline const QString kOpenUriMessage = QStringLiteral("ZAQ.OPENURI");

enum class EHandOver
{
    WindowRaised,   // the running copy's main window was shown, raised and sent "ZAQ.OPENURI"
    StaleCopyEnded, // no main window answered; the copy whose id was stored was ended
    StaleIdIgnored, // no main window answered; the stored id was not a copy of this program and was dropped
    Nothing,        // no main window and no stored id
};

// What a copy that is not the first does before it ends: it finds the running copy's main window by `windowClass`,
// shows, restores and raises it and sends it "ZAQ.OPENURI". When no window answers but the section holds a process
// id, that copy is taken to hang: it is ended after `showInstanceError` (error icon), and the id is cleared.
EHandOver HandOverToRunningCopy(CSharedSection& section, const QString& ownExecutable,
                                const MessageBoxProc& showInstanceError, const QString& windowClass = kMainWindowClass);

// Ends the process `processId` only when it runs `ownExecutable` as this user, after `beforeEnding` has run; any
// other process with that id is left alone. True when the process was ended.
bool EndStaleCopy(pid_t processId, const QString& ownExecutable, const std::function<void()>& beforeEnding);
