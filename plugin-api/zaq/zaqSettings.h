#pragma once
/* Records of the host's settings and path services. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A request for a path or name: the host copies the answer with its terminating NUL into `buffer` when `capacity`
   characters (terminator included) hold it. The caller owns the record and the buffer. */
typedef struct zaqPathRequest
{
    uint32_t size;
    char16_t* buffer;
    int32_t capacity;
    const char16_t* suffix; /* "ZAQ/Settings/GetMyConfigFile": the extension wanted, without the dot; null for the
                               default. Ignored by the other services. */
} zaqPathRequest;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqPathRequest) == 32, "zaqPathRequest x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPathRequest, buffer) == 8, "buffer");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPathRequest, capacity) == 16, "capacity");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPathRequest, suffix) == 24, "suffix");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqPathRequest) == 16, "zaqPathRequest x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPathRequest, buffer) == 4, "buffer");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPathRequest, capacity) == 8, "capacity");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPathRequest, suffix) == 12, "suffix");
#endif

#ifdef __cplusplus
}
#endif
