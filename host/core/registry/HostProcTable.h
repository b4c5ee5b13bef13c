#pragma once

#include "zaq/zaqStringList.h"

#include <QString>
#include <QStringList>

// Host strings and string lists lent to plug-ins: a host string is a QString, a host string list a QStringList;
// plug-ins only hand their pointers back to these operations.
zaqHostString appendLine(zaqHostString string, const char16_t* text);
void stringListAdd(zaqHostStringList list, const char16_t* text);
void stringListClear(zaqHostStringList list);
uintptr_t stringListCount(zaqHostStringList list);
// The text at `index`, or null when the index lies outside the list.
const char16_t* stringListGet(zaqHostStringList list, int32_t index);

void initStringListOps(zaqStringListOps* ops);

// The operation for a "ZAQ/GetProcAddr" selector, or null.
void* GetHostProc(zaqWParam selector);

// Registers "ZAQ/GetProcAddr".
void RegisterHostProcTable();
