/*
 * Lays out the record a caller fills for the log service, with its offsets checked for both
 * pointer widths.
 */
#pragma once
/* The record of the "ZAQ/Log" service (wParam). */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zaqLogEntry
{
    uint32_t size;
    int32_t level;
    const char16_t* tag;  /* four upper-case letters; null counts as empty */
    const char16_t* text; /* null counts as empty */
    void* reserved;
} zaqLogEntry;

#if ZAQ_ABI_64
/* On x64 the 4-byte size and level fill the first 8 bytes, so the three pointers land at 8, 16 and
   24, for 32 in all. */
ZAQ_STATIC_ASSERT(sizeof(zaqLogEntry) == 32, "zaqLogEntry x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqLogEntry, level) == 4, "level");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqLogEntry, tag) == 8, "tag");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqLogEntry, text) == 16, "text");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqLogEntry, reserved) == 24, "reserved");
#elif ZAQ_ABI_32
/* On x86 the pointers are 4 bytes wide, so they land at 8, 12 and 16, for 20 in all. */
ZAQ_STATIC_ASSERT(sizeof(zaqLogEntry) == 20, "zaqLogEntry x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqLogEntry, tag) == 8, "tag");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqLogEntry, text) == 12, "text");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqLogEntry, reserved) == 16, "reserved");
#endif

#ifdef __cplusplus
}
#endif
