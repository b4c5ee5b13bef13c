/*
 * A plug-in asks "ZAQ/GetProcAddr" for procedures by selector number and calls them on opaque host
 * handles. The list procedures also come gathered in one size-tagged table, and static asserts pin
 * its layout for both ABIs.
 */
#pragma once
/* Host-owned strings and string lists lent to plug-ins, and the "ZAQ/GetProcAddr" selectors. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles that a plug-in only passes back to the procedures below. */
typedef void* zaqHostString;
typedef void* zaqHostStringList;

typedef zaqHostString (*zaqAppendLineProc)(zaqHostString string, const char16_t* text);
typedef void (*zaqStringListAddProc)(zaqHostStringList list, const char16_t* text);
typedef void (*zaqStringListReservedProc)(void);
typedef void (*zaqStringListClearProc)(zaqHostStringList list);
/* The count is pointer-sized but stringListGet takes an int32_t index, so a loop bounded by the
   count must narrow it. */
typedef uintptr_t (*zaqStringListCountProc)(zaqHostStringList list);
typedef const char16_t* (*zaqStringListGetProc)(zaqHostStringList list, int32_t index);

/* The fields run Add, reserved, Clear, Count, Get, but the selectors number Get 5 and Count 6, so
   a selector cannot index this table. */
typedef struct zaqStringListOps
{
    uint32_t size; /* 48 on x64, 24 on x86 */
    zaqStringListAddProc stringListAdd;
    zaqStringListReservedProc reserved;
    zaqStringListClearProc stringListClear;
    zaqStringListCountProc stringListCount;
    zaqStringListGetProc stringListGet;
} zaqStringListOps;

/* These values are shared with the host's compiled binary, so renumbering one breaks existing
   plug-ins. */
enum zaqProcSelector
{
    zaqProcAppendLine = 1,
    zaqProcStringListAdd = 2,
    zaqProcReserved = 3,
    zaqProcStringListClear = 4,
    zaqProcStringListGet = 5,
    zaqProcStringListCount = 6,
    zaqProcStringListOps = 7
};

#if ZAQ_ABI_64
/* On x64 the 4-byte size is padded to 8, and each pointer follows 8 bytes after the last: 8 + 4×8
   = 40 for stringListGet. */
ZAQ_STATIC_ASSERT(sizeof(zaqStringListOps) == 48, "zaqStringListOps x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStringListOps, stringListAdd) == 8, "stringListAdd");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStringListOps, reserved) == 16, "reserved");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStringListOps, stringListClear) == 24, "stringListClear");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStringListOps, stringListCount) == 32, "stringListCount");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStringListOps, stringListGet) == 40, "stringListGet");
#elif ZAQ_ABI_32
/* On x86 the pointers follow at 4-byte steps: 4 + 4×4 = 20 for stringListGet, so the table ends at
   24. */
ZAQ_STATIC_ASSERT(sizeof(zaqStringListOps) == 24, "zaqStringListOps x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStringListOps, stringListAdd) == 4, "stringListAdd");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStringListOps, stringListGet) == 20, "stringListGet");
#endif

#ifdef __cplusplus
}
#endif
