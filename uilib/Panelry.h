#pragma once

#include "PanelryExport.h"

#include "WinDef.h"

// The library's module handle, under which its own resources (the navigation list's picture, PNG 1000) are found.
PANELRY_EXPORT HINSTANCE PanelryInstance();

extern "C" {
// Answers 1 and does nothing else.
PANELRY_EXPORT int uiInitialize();
// The library's constant version text.
PANELRY_EXPORT const char16_t* uiGetVersionString();
}
