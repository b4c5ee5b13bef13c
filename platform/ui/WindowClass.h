#pragma once

#include "Resources.h"

#include <QString>

// A registered window class: its style (CS_ flags) and the cursor its windows show.
struct WindowClass
{
    UINT style;
    HCURSOR cursor;
};

// The class of that name, or null when none is registered.
const WindowClass* FindWindowClass(const QString& name);
