#pragma once

#include <cstdint>

// Idle detection: how long the user has left keyboard and mouse alone. Under X11 the screen-saver extension of the
// display answers; on other platforms (Wayland, offscreen) no idle time is known. User-interface thread only.

// A handler of terminal-services session changes (event code, session id). The Linux desktop reports no such
// changes to this module, so a handler is kept but never called.
using dozerWTSHandler = void (*)(uint32_t sessionEvent, uint32_t sessionId);

// Starts idle detection for the program's main window; the window and the instance are what session notices were
// addressed to and are not needed here. Answers 1 on X11, 0 where no idle times are known. The display is asked for
// its screen-saver extension at the first read; without it idle times read 0.
int dozerInit(const void* window, const void* instance);
void dozerWTSSetHandler(dozerWTSHandler handler);
// Stops idle detection; idle times read 0 again until the next dozerInit.
void dozerTerminate();

// Milliseconds since the user's last input, or 0 when idle detection does not run or knows none.
uint32_t dozerGetIdleTime();
