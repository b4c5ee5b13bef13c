#pragma once
/* The identity of one contact across the plug-in interface. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

struct zaqContactResource;

typedef struct zaqContactId
{
    uint32_t size;             /* 56 on x64, 32 on x86 in a record of its own; 0 when embedded in another record */
    const char16_t* text;      /* carried along, never interpreted; writers leave it null */
    const char16_t* contactId; /* the contact's identifier in its network */
    const char16_t* netClass;  /* net class of the protocol, e.g. "TLEN" */
    int32_t netId;             /* instance number of the protocol */
    int32_t userValue;         /* carried along, never interpreted */
    uintptr_t reserved;        /* 0 */
    struct zaqContactResource* resource; /* or null */
} zaqContactId;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqContactId) == 56, "zaqContactId x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, text) == 8, "text");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, contactId) == 16, "contactId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, netClass) == 24, "netClass");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, netId) == 32, "netId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, userValue) == 36, "userValue");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, reserved) == 40, "reserved");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, resource) == 48, "resource");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqContactId) == 32, "zaqContactId x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, text) == 4, "text");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, contactId) == 8, "contactId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, netClass) == 12, "netClass");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, netId) == 16, "netId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, userValue) == 20, "userValue");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, reserved) == 24, "reserved");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactId, resource) == 28, "resource");
#endif

#ifdef __cplusplus
}
#endif
