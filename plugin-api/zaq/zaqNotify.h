#pragma once
/* Popup notifications: "ZAQ/ShowStandardNotify" with a zaqNotify as wParam (lParam 0) shows a small popup at the
   bottom-right corner of the screen for 7.5 seconds. The answer is 1 when it was shown (also for a null record, which
   shows nothing) and 0 when the user's settings suppressed it. The service may be called from any thread. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZAQ_SERVICE_SHOW_STANDARD_NOTIFY u"ZAQ/ShowStandardNotify"

typedef enum zaqNotifyImageKind
{
    zaqNotifyImageObject = 1, /* image: a CxImage*, copied when the popup is made */
    zaqNotifyImageStoreId = 3 /* image: a UTF-16 image-store id such as "Image/Mail" */
} zaqNotifyImageKind;

#define ZAQ_NOTIFY_EVEN_IN_FULL_SCREEN 0x1u

typedef enum zaqNotifyEventType
{
    zaqNotifyClicked = 1,
    zaqNotifyClosed = 2 /* every popup ends with this, clicked or not */
} zaqNotifyEventType;

/* What the notification's procedure receives; valid during the call. */
typedef struct zaqNotifyEvent
{
    uint32_t size;  /* 16 on x64, 12 on x86 */
    int32_t event;  /* zaqNotifyEventType */
    void* userData; /* the record's userData */
} zaqNotifyEvent;

/* Called on the user-interface thread; `reserved` is always 0 and the result is not used. */
typedef intptr_t (*zaqNotifyProc)(zaqNotifyEvent* event, intptr_t reserved);

/* The record of "ZAQ/ShowStandardNotify". The caller owns it; the host copies the strings and the image. */
typedef struct zaqNotify
{
    uint32_t size;         /* 56 on x64, 32 on x86 */
    const char16_t* text;  /* the second line, or null for a one-line popup */
    const char16_t* title; /* the first line */
    const void* image;     /* per imageKind */
    int32_t imageKind;     /* zaqNotifyImageKind; any other value: no image */
    uint32_t flags;        /* ZAQ_NOTIFY_EVEN_IN_FULL_SCREEN */
    zaqNotifyProc onClick; /* or null */
    void* userData;        /* handed back to onClick */
} zaqNotify;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqNotifyEvent) == 16, "zaqNotifyEvent x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotifyEvent, event) == 4, "event");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotifyEvent, userData) == 8, "userData");
ZAQ_STATIC_ASSERT(sizeof(zaqNotify) == 56, "zaqNotify x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, text) == 8, "text");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, title) == 16, "title");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, image) == 24, "image");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, imageKind) == 32, "imageKind");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, flags) == 36, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, onClick) == 40, "onClick");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, userData) == 48, "userData");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqNotifyEvent) == 12, "zaqNotifyEvent x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotifyEvent, event) == 4, "event");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotifyEvent, userData) == 8, "userData");
ZAQ_STATIC_ASSERT(sizeof(zaqNotify) == 32, "zaqNotify x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, text) == 4, "text");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, title) == 8, "title");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, image) == 12, "image");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, imageKind) == 16, "imageKind");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, flags) == 20, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, onClick) == 24, "onClick");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNotify, userData) == 28, "userData");
#endif

#ifdef __cplusplus
}
#endif
