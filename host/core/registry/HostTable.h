#pragma once

#include "zaq/zaqHostTable.h"

// The host function table handed to every plug-in in pluginLoad. It lives in static data; its slots reach the
// service registry (0-3) and the event registry (4-8) and answer 0 while the registry behind them does not exist.
zaqHostTable* HostTable();

void FillServiceSlots(zaqHostTable* table);
void FillEventSlots(zaqHostTable* table);
