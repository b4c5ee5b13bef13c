#pragma once

// Symbols of libpanelry.so.
#define PANELRY_EXPORT __attribute__((visibility("default")))
