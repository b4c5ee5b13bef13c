/*
 * Fixes the layout of the function table the host fills. Services are registered, called and
 * tested by a char16_t name; events are created by name but notified and destroyed by handle;
 * hooks attach to an event by name. Each handle returned by a create or hook slot is the one its
 * matching destroy or unhook slot takes.
 */
#pragma once
/* The table of nine host operations whose address every plug-in receives in pluginLoad. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zaqHostTable
{
    zaqServiceHandle (*createService)(const char16_t* name, zaqServiceProc handler);
    int32_t (*destroyService)(zaqServiceHandle handle);
    zaqResult (*callService)(const char16_t* name, zaqWParam wParam, zaqLParam lParam);
    int32_t (*serviceExists)(const char16_t* name);
    zaqEventHandle (*createEvent)(const char16_t* name);
    int32_t (*destroyEvent)(zaqEventHandle handle);
    zaqResult (*notifyEvent)(zaqEventHandle handle, zaqWParam wParam, zaqLParam lParam);
    zaqHookHandle (*hookEvent)(const char16_t* name, zaqHookProc hook);
    int32_t (*unhookEvent)(zaqHookHandle handle);
} zaqHostTable;

#if ZAQ_ABI_64
/* Slots are pointer-sized, so slot n sits at n times 8 here, and 9 × 8 = 72; reordering the
   members changes these offsets and fails the asserts. */
ZAQ_STATIC_ASSERT(sizeof(zaqHostTable) == 72, "zaqHostTable is nine pointers");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqHostTable, createService) == 0, "slot 0");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqHostTable, callService) == 16, "slot 2");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqHostTable, createEvent) == 32, "slot 4");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqHostTable, unhookEvent) == 64, "slot 8");
#elif ZAQ_ABI_32
/* With 4-byte pointers, slot n sits at n times 4: 9 × 4 = 36. */
ZAQ_STATIC_ASSERT(sizeof(zaqHostTable) == 36, "zaqHostTable is nine pointers");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqHostTable, callService) == 8, "slot 2");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqHostTable, createEvent) == 16, "slot 4");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqHostTable, unhookEvent) == 32, "slot 8");
#endif

#ifdef __cplusplus
}
#endif
