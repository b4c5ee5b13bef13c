#pragma once

#include <string>

// Where the phone code's log lines go: the plug-in points it at the host's log (tag "SMSX") when it loads; without a
// sink the lines are dropped. Set it before any worker thread starts.
using GsmLogProc = void (*)(int level, const char* text);

void SetGsmLogProc(GsmLogProc proc);

// Level 0: a warning for developers.
void GsmLog(int level, const std::string& text);
