#pragma once

#include <QString>

// The tray icon and the popups of the demo, on the primary screen. Each saves a picture of the whole screen to
// `screenshot` (when not empty) once it has settled, and ends.
//   ShowPopups: three popups stacked at the bottom-right corner, a contact's among them.
//   ShowTray: the main window's tray icon with sample accounts; with `openMenu` its right click opens the tray menu,
//   else the pointer rests on the icon until the rich tip shows (a tray host must be running for that).
int ShowPopups(const QString& screenshot);
int ShowTray(bool openMenu, const QString& screenshot);
