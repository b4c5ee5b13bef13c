#pragma once
/* The record of "ZAQ/AboutShow" (wParam): a plug-in's about box, shown modally by the host. The service answers 1
   when the box was closed with OK, 2 when it was cancelled, -1 when it could not be shown.

   The caller owns the record and its strings, which the host copies. The host takes over `image` and frees it when
   the box closes, so every call needs an image of its own: with `isBitmap` 0 it is an icon, a `QIcon` made with
   `new`; otherwise a bitmap, a window-layer `CBitmap` made with `new`. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zaqAboutInfo
{
    uint32_t size; /* 64 on x64, 32 on x86; not examined */
    const char16_t* caption;
    const char16_t* line1; /* the banner's first line */
    const char16_t* line2;
    const char16_t* line3; /* by custom the plug-in's version */
    const char16_t* body;  /* the text of the body box */
    void* image;           /* shown in the banner, or null */
    uint32_t isBitmap;
} zaqAboutInfo;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqAboutInfo) == 64, "zaqAboutInfo x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, caption) == 8, "caption");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, line1) == 16, "line1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, line2) == 24, "line2");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, line3) == 32, "line3");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, body) == 40, "body");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, image) == 48, "image");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, isBitmap) == 56, "isBitmap");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqAboutInfo) == 32, "zaqAboutInfo x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, caption) == 4, "caption");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, line1) == 8, "line1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, line2) == 12, "line2");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, line3) == 16, "line3");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, body) == 20, "body");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, image) == 24, "image");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAboutInfo, isBitmap) == 28, "isBitmap");
#endif

#ifdef __cplusplus
}
#endif
