#pragma once
/* The record of "Arch/WriteSMS", through which an SMS gateway stores SMS in the archive. Only x64 callers exist. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zaqSmsArchiveEntry
{
    uint32_t size;               /* 48; not read by the host */
    const char16_t* text;        /* the SMS text */
    const char16_t* extra;       /* the gateway's own details */
    const char16_t* phoneNumber; /* blanks at both ends are dropped */
    int32_t flags;               /* 1 received, 2 sent */
    int64_t time;                /* seconds since 1970-01-01 UTC */
} zaqSmsArchiveEntry;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqSmsArchiveEntry) == 48, "zaqSmsArchiveEntry x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsArchiveEntry, text) == 8, "text");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsArchiveEntry, extra) == 16, "extra");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsArchiveEntry, phoneNumber) == 24, "phoneNumber");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsArchiveEntry, flags) == 32, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsArchiveEntry, time) == 40, "time");
#endif

/* wParam a zaqSmsArchiveEntry, lParam unused. Answers 0 when the SMS was stored or wParam is null, 1 when the
   archive could not store it. */
#define ZAQ_SERVICE_ARCH_WRITE_SMS u"Arch/WriteSMS"

#ifdef __cplusplus
}
#endif
