#pragma once

#include "Messages.h"
#include "UiExport.h"

#include <functional>

// The application's own pre-translation: it sees every input message before any window's PreTranslateMessage, and
// a TRUE answer takes the message.
using AppPreTranslateProc = std::function<BOOL(MSG* msg)>;
ZAQUI_EXPORT void SetAppPreTranslate(AppPreTranslateProc proc);
ZAQUI_EXPORT BOOL AppPreTranslate(MSG* msg);
