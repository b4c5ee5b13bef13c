#pragma once
/* The record of "ZAQ/TestCommandArg" (wParam): asks whether the host was started with a switch, and for its value. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zaqCommandArgQuery
{
    uint32_t size;
    const char16_t* name; /* the switch's name without its dash; names match with case */
    char16_t* buffer;     /* receives the value, always terminated; may be null */
    int32_t capacity;     /* characters the buffer holds, terminator included */
} zaqCommandArgQuery;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqCommandArgQuery) == 32, "zaqCommandArgQuery x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqCommandArgQuery, name) == 8, "name");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqCommandArgQuery, buffer) == 16, "buffer");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqCommandArgQuery, capacity) == 24, "capacity");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqCommandArgQuery) == 16, "zaqCommandArgQuery x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqCommandArgQuery, name) == 4, "name");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqCommandArgQuery, buffer) == 8, "buffer");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqCommandArgQuery, capacity) == 12, "capacity");
#endif

#ifdef __cplusplus
}
#endif
