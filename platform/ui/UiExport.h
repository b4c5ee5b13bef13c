#pragma once

// Symbols of libzaqui.so, the window layer shared by the host, panelry and the plug-ins.
#define ZAQUI_EXPORT __attribute__((visibility("default")))
