#pragma once
/* Option pages: the record a plug-in passes to "ZAQ/AddOptionsPage" (wParam the caller's module handle, lParam the
   record; answers 1 when the page was added, 0 when either is null) and the action record the options window hands
   to a page procedure. The caller owns the record and its strings, which the host copies.

   Window and image handles are the host's objects behind opaque pointers: `hwndOptions` is the options window as a
   `QWidget*`, `wndOptions` the same window as the window layer's `CWnd*` (the parent of a page window), and icons are
   `QIcon*` that stay the caller's. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Flag of an entry that is a group (a top-level node of the navigation list); 0 is a page. */
#define ZAQ_OPTIONS_GROUP 0x1000000

typedef enum zaqOptionsAction
{
    zaqOptionsShow = 1,
    zaqOptionsHide = 2,
    zaqOptionsSaveAndDestroy = 3,
    zaqOptionsSave = 4,
    zaqOptionsDestroy = 5,
    zaqOptionsMove = 6
} zaqOptionsAction;

struct zaqOptionsPageEvent;

/* `reserved` is always 0. On zaqOptionsSaveAndDestroy a nonzero result keeps the options window open. */
typedef int32_t (*zaqOptionsPageProc)(struct zaqOptionsPageEvent* event, intptr_t reserved);

typedef struct zaqOptionsPage
{
    uint32_t size;           /* 72 on x64, 36 on x86; not examined */
    const char16_t* id;      /* the key the host finds the page by, e.g. "ZAQ/Group/Main" */
    const char16_t* parent;  /* the group the page belongs to; null or empty: "ZAQ/Group/Plugz" */
    const char16_t* caption; /* the node's text in the navigation list */
    uint32_t flags;          /* ZAQ_OPTIONS_GROUP or 0 */
    void* iconHandle;        /* optional QIcon* for the node; not kept */
    const char16_t* iconId;  /* optional image-store id; wins over iconHandle when the store knows it */
    zaqOptionsPageProc proc;
    uintptr_t userData; /* the procedure's own; handed back in every call, kept as the procedure leaves it */
} zaqOptionsPage;

#define ZAQ_OPTIONS_TITLE_LENGTH 256
#define ZAQ_OPTIONS_DESCRIPTION_LENGTH 512

typedef struct zaqOptionsPageEvent
{
    uint32_t size;        /* 1616 on x64, 1588 on x86 */
    zaqOptionsPage* page; /* rebuilt from the host's entry for the call, without size and iconHandle */
    uint32_t action;      /* zaqOptionsAction */
    void* hwndOptions;    /* QWidget*: the options window */
    void* wndOptions;     /* CWnd*: the options window, the parent of page windows */
    int32_t x;            /* the page area in the window's client coordinates */
    int32_t y;
    int32_t cx;
    int32_t cy;
    uint32_t color; /* 0x00FFFFFF */
    uint32_t reserved;
    char16_t title[ZAQ_OPTIONS_TITLE_LENGTH];             /* out: the heading above the page */
    char16_t description[ZAQ_OPTIONS_DESCRIPTION_LENGTH]; /* out: the line under the heading */
    void* icon;                                           /* out: optional QIcon* of the heading */
    const char16_t* iconId;                               /* out: image-store id, used when icon is null */
} zaqOptionsPageEvent;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqOptionsPage) == 72, "zaqOptionsPage x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, id) == 8, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, parent) == 16, "parent");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, caption) == 24, "caption");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, flags) == 32, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, iconHandle) == 40, "iconHandle");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, iconId) == 48, "iconId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, proc) == 56, "proc");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, userData) == 64, "userData");
ZAQ_STATIC_ASSERT(sizeof(zaqOptionsPageEvent) == 1616, "zaqOptionsPageEvent x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, page) == 8, "page");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, action) == 16, "action");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, hwndOptions) == 24, "hwndOptions");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, wndOptions) == 32, "wndOptions");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, x) == 40, "x");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, y) == 44, "y");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, cx) == 48, "cx");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, cy) == 52, "cy");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, color) == 56, "color");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, reserved) == 60, "reserved");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, title) == 64, "title");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, description) == 576, "description");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, icon) == 1600, "icon");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, iconId) == 1608, "iconId");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqOptionsPage) == 36, "zaqOptionsPage x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, id) == 4, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, parent) == 8, "parent");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, caption) == 12, "caption");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, flags) == 16, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, iconHandle) == 20, "iconHandle");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, iconId) == 24, "iconId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, proc) == 28, "proc");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPage, userData) == 32, "userData");
ZAQ_STATIC_ASSERT(sizeof(zaqOptionsPageEvent) == 1588, "zaqOptionsPageEvent x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, page) == 4, "page");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, action) == 8, "action");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, hwndOptions) == 12, "hwndOptions");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, wndOptions) == 16, "wndOptions");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, x) == 20, "x");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, color) == 36, "color");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, reserved) == 40, "reserved");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, title) == 44, "title");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, description) == 556, "description");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, icon) == 1580, "icon");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqOptionsPageEvent, iconId) == 1584, "iconId");
#endif

/* The avatar record of "ZAQ/OnAvatarChanged" (wParam; lParam 0). It and its texts live only during the event. */
typedef enum zaqAvatarChangeKind
{
    zaqAvatarRemoved = 1,
    zaqAvatarSaved = 2
} zaqAvatarChangeKind;

typedef struct zaqAvatarChange
{
    uint32_t size;        /* 40 on x64 */
    const char16_t* file; /* "_avatar.png", relative to the profile folder; null when removed */
    const char16_t* sha1; /* the file's SHA-1 as hexadecimal text; null when removed */
    const char16_t* md5;  /* the file's MD5 as hexadecimal text; null when removed */
    uint32_t kind;        /* zaqAvatarChangeKind */
} zaqAvatarChange;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqAvatarChange) == 40, "zaqAvatarChange x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAvatarChange, file) == 8, "file");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAvatarChange, sha1) == 16, "sha1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAvatarChange, md5) == 24, "md5");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAvatarChange, kind) == 32, "kind");
#endif

#ifdef __cplusplus
}
#endif
