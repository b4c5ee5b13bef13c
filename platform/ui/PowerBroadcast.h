#pragma once

#include "UiExport.h"
#include "WinDef.h"

// Power notices: WM_POWERBROADCAST with the event in wParam. On Linux they come from logind's PrepareForSleep on the
// system bus: going to sleep is PBT_APMSUSPEND, waking up PBT_APMRESUMESUSPEND; there is no automatic resume.
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr WPARAM PBT_APMSUSPEND = 4;
constexpr WPARAM PBT_APMRESUMESUSPEND = 7;
constexpr WPARAM PBT_APMRESUMESTANDBY = 8;
constexpr WPARAM PBT_APMRESUMEAUTOMATIC = 18;

// The notice of logind's PrepareForSleep(start).
constexpr WPARAM PowerEventOfSleep(bool start)
{
    return start ? PBT_APMSUSPEND : PBT_APMRESUMESUSPEND;
}

// Sends the power notices to `window` while it lives; FALSE, and no notices, without a system bus.
ZAQUI_EXPORT BOOL WatchPowerBroadcast(HWND window);
