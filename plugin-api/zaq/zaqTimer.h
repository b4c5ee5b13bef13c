#pragma once
/* Named timers: "ZAQ/Timer/Create" with a zaqTimerInfo, "ZAQ/Timer/Destroy" with the timer's name. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZAQ_SERVICE_TIMER_CREATE u"ZAQ/Timer/Create"
#define ZAQ_SERVICE_TIMER_DESTROY u"ZAQ/Timer/Destroy"

typedef enum zaqTimerEventType
{
    zaqTimerCreated = 1,
    zaqTimerDestroyed = 2, /* destroyed by name */
    zaqTimerTick = 3
} zaqTimerEventType;

/* What the host passes to a timer procedure; valid only during the call. */
typedef struct zaqTimerEvent
{
    uint32_t size;
    const char16_t* id;
    uint32_t event; /* zaqTimerEventType */
} zaqTimerEvent;

/* `reserved` is always 0. The result counts only for a tick: nonzero ends the timer. */
typedef intptr_t (*zaqTimerProc)(const zaqTimerEvent* event, intptr_t reserved);

#define ZAQ_TIMER_ONE_SHOT 0x1u

/* The record of "ZAQ/Timer/Create". The caller owns it; the host copies the name. */
typedef struct zaqTimerInfo
{
    uint32_t size;
    const char16_t* id; /* the timer's name; names compare exactly, with case */
    uint32_t interval;  /* milliseconds */
    zaqTimerProc procedure;
    uint32_t flags; /* ZAQ_TIMER_ONE_SHOT: the timer ends after its first tick */
} zaqTimerInfo;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqTimerEvent) == 24, "zaqTimerEvent x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTimerEvent, id) == 8, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTimerEvent, event) == 16, "event");
ZAQ_STATIC_ASSERT(sizeof(zaqTimerInfo) == 40, "zaqTimerInfo x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTimerInfo, id) == 8, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTimerInfo, interval) == 16, "interval");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTimerInfo, procedure) == 24, "procedure");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTimerInfo, flags) == 32, "flags");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqTimerEvent) == 12, "zaqTimerEvent x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTimerEvent, id) == 4, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTimerEvent, event) == 8, "event");
ZAQ_STATIC_ASSERT(sizeof(zaqTimerInfo) == 20, "zaqTimerInfo x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTimerInfo, id) == 4, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTimerInfo, interval) == 8, "interval");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTimerInfo, procedure) == 12, "procedure");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqTimerInfo, flags) == 16, "flags");
#endif

#ifdef __cplusplus
}
#endif
