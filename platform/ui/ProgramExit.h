#pragma once

#include "UiExport.h"

// The program's exit, held by the application from the end of its event loop until it has taken everything down.
// Meanwhile no question opens: nobody is left to answer it, and the exit would wait for a click. Questions read as not
// accepted. Any thread may ask whether the exit has begun.
class ZAQUI_EXPORT CProgramExit
{
public:
    CProgramExit();
    ~CProgramExit();

    CProgramExit(const CProgramExit&) = delete;
    CProgramExit& operator=(const CProgramExit&) = delete;

    static bool Begun();
};
