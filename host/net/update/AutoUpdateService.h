#pragma once

#include "AutoUpdater.h"

#include <QString>

// The program's one update object, reached under the update lock, and the calls that the start-up, the update timer,
// the menu item "ZAQ/Info/Update" and the shutdown make. User-interface thread.

// Creates the update object. The update and redirect addresses come from "Update/Url" and "Update/RedirectUrl" of the
// user's "zaq.conf", the public key from "update-key.pem" of the program folder (without it no check runs). The
// thread's boxes, the change log and the download dialog show on the user-interface thread while it waits.
void createAutoUpdater(const QString& programFolder, const QString& machineId);
// Begins a check when one is due (always when forced) and none runs; the updater's start ends all checks. Without the
// public key no check runs: that is logged, and a forced check tells the user in the "Autoupdate" box.
void startAutoUpdate(int forced);
// Stops a running check, without holding the update lock while it ends, and deletes the update object.
void destroyAutoUpdater();
