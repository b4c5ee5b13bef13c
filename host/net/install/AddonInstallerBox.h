#pragma once

#include "AddonInstaller.h"

// What the installer shows and logs when the program runs it: a modal message box that shows its text as plain
// text (a package's description cannot bring markup or pictures), and log lines on the standard error stream.
bool ShowAddonInstallerBox(const QString& text, const QString& title, CAddonInstaller::BoxIcon icon);
void LogAddonInstallerLine(const QString& line);
