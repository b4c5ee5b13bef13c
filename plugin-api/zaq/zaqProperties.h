#pragma once
/* Contact properties windows and extended contact fields. A properties window is made of pages that protocols and
   plug-ins contribute; each page is driven only through its page procedure with a zaqPropertyPageCall. These records
   have only the x64 layout. Strings are the caller's; the host copies what it keeps. Window handles are the host's
   window objects behind opaque pointers and icon handles are `QIcon*` that stay the caller's. */

#include "zaqContact.h"
#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZAQ_SERVICE_PROPERTIES_PERFORM_ACTION u"ZAQ/PropertiesPerformAction"
#define ZAQ_SERVICE_PROPERTIES_PAGE_ADD u"ZAQ/PropertiesPageAdd"
#define ZAQ_SERVICE_PROPERTIES_STATIC_PAGE_ADD u"ZAQ/PropertiesStaticPageAdd"
#define ZAQ_EVENT_PROPERTIES_ADD_PAGES u"ZAQ/PropertiesAddPages"

#define ZAQ_SERVICE_EXTEND_GET_FIELD u"ZAQ/Extend/GetField"
#define ZAQ_SERVICE_EXTEND_SET_FIELD u"ZAQ/Extend/SetField"
#define ZAQ_SERVICE_EXTEND_DEL_FIELD u"ZAQ/Extend/DelField"

/* Actions of a page call. */
typedef enum zaqPropertyAction
{
    zaqPropertyShow = 1,
    zaqPropertyHide = 2,
    zaqPropertyDestroy = 3,
    zaqPropertyOk = 4,
    zaqPropertyApply = 5,
    zaqPropertyCancel = 6,
    zaqPropertyAdd = 7,
    zaqPropertyMove = 10
} zaqPropertyAction;

/* Modes of a properties window. */
typedef enum zaqPropertiesMode
{
    zaqPropertiesEdit = 1,
    zaqPropertiesAddContact = 2
} zaqPropertiesMode;

/* Flags of zaqPropertiesRequest. */
enum
{
    zaqPropertiesOkButton = 0x1,
    zaqPropertiesApplyButton = 0x2,
    zaqPropertiesCancelButton = 0x4,
    zaqPropertiesAddButton = 0x10,
    zaqPropertiesStaticPages = 0x20
};

#define ZAQ_PROPERTY_TITLE_LENGTH 128
#define ZAQ_PROPERTY_DESCRIPTION_LENGTH 512

struct zaqPropertyPageCall;

/* `reserved` is always 0. On OK and add a nonzero result keeps the window open. */
typedef int32_t (*zaqPropertyPageProc)(struct zaqPropertyPageCall* call, intptr_t reserved);

/* A page as registered ("ZAQ/PropertiesStaticPageAdd", "ZAQ/PropertiesPageAdd"). */
typedef struct zaqPropertyPage
{
    uint32_t size;           /* 88 */
    const char16_t* pageId;  /* e.g. "ZAQ/Prop/Extra": the key the window finds the page by */
    const char16_t* parent;  /* the page this one is listed under; null or unknown: top level */
    const char16_t* caption; /* the node's text in the navigation list */
    int32_t kind;            /* no effect on the window */
    int32_t order;           /* sort value of the node */
    void* iconHandle;        /* optional QIcon* */
    const char16_t* iconId;  /* optional image-store id; values up to 256 are no id */
    zaqPropertyPageProc proc;
    uintptr_t data;           /* the procedure's own; handed back in every call, kept as the procedure leaves it */
    const char16_t* netClass; /* static pages: the net class of the contacts that get the page */
    int32_t netId;            /* static pages: their net id */
} zaqPropertyPage;

/* lParam of "ZAQ/PropertiesPerformAction" (wParam 1 opens the window). */
typedef struct zaqPropertiesRequest
{
    uint32_t size; /* 80 */
    uintptr_t reserved1;
    const char16_t* title; /* the window caption */
    uintptr_t reserved2;
    int32_t mode;           /* zaqPropertiesMode */
    const char16_t* pageId; /* the page to select, or null */
    uint32_t flags;
    zaqContactId* contact; /* or null */
    uintptr_t reserved3[2];
} zaqPropertiesRequest;

/* wParam of "ZAQ/PropertiesAddPages" and the event of every page call. */
typedef struct zaqPropertiesEvent
{
    uint32_t size; /* 80 */
    void* window;  /* the properties window */
    uintptr_t reserved1[2];
    int32_t mode;
    uintptr_t reserved2[2];
    zaqContactId* contact; /* null when the window's contact id has 2 characters or fewer */
    uintptr_t reserved3[2];
} zaqPropertiesEvent;

/* The record a page procedure is called with; built zero-filled for every call. */
typedef struct zaqPropertyPageCall
{
    uint32_t size;             /* 1376 */
    zaqPropertyPage* page;     /* rebuilt from the window's entry, without icon */
    zaqPropertiesEvent* event; /* the window's event record */
    uint32_t action;           /* zaqPropertyAction */
    void* window;              /* the properties window */
    int32_t x;                 /* the page area in the window's client coordinates */
    int32_t y;
    int32_t cx;
    int32_t cy;
    uint32_t color; /* 0x00FFFFFF */
    uint32_t reserved1;
    char16_t title[ZAQ_PROPERTY_TITLE_LENGTH];             /* out: the heading over the page */
    char16_t description[ZAQ_PROPERTY_DESCRIPTION_LENGTH]; /* out: the line under it */
    void* iconHandle;                                      /* out; not used by the window */
    const char16_t* iconId;                                /* out; not used by the window */
    uintptr_t reserved2;
    void* parent; /* the properties window object, parent of the page's window */
} zaqPropertyPageCall;

/* Argument of the three "ZAQ/Extend/" services. */
typedef struct zaqExtField
{
    uint32_t size;        /* 88 */
    zaqContactId contact; /* embedded: contact id, net class and net id are read */
    const char16_t* name; /* field name, e.g. "cell" */
    char16_t* value;      /* SetField: the value (empty or null removes); GetField: the caller's buffer */
    int32_t length;       /* GetField: the characters the host may copy; the buffer holds length + 1 */
} zaqExtField;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqPropertyPage) == 88, "zaqPropertyPage x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPage, pageId) == 8, "pageId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPage, parent) == 16, "parent");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPage, caption) == 24, "caption");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPage, kind) == 32, "kind");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPage, order) == 36, "order");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPage, iconHandle) == 40, "iconHandle");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPage, iconId) == 48, "iconId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPage, proc) == 56, "proc");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPage, data) == 64, "data");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPage, netClass) == 72, "netClass");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPage, netId) == 80, "netId");
ZAQ_STATIC_ASSERT(sizeof(zaqPropertiesRequest) == 80, "zaqPropertiesRequest x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertiesRequest, title) == 16, "title");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertiesRequest, mode) == 32, "mode");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertiesRequest, pageId) == 40, "pageId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertiesRequest, flags) == 48, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertiesRequest, contact) == 56, "contact");
ZAQ_STATIC_ASSERT(sizeof(zaqPropertiesEvent) == 80, "zaqPropertiesEvent x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertiesEvent, window) == 8, "window");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertiesEvent, mode) == 32, "mode");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertiesEvent, contact) == 56, "contact");
ZAQ_STATIC_ASSERT(sizeof(zaqPropertyPageCall) == 1376, "zaqPropertyPageCall x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, page) == 8, "page");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, event) == 16, "event");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, action) == 24, "action");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, window) == 32, "window");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, x) == 40, "x");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, y) == 44, "y");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, cx) == 48, "cx");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, cy) == 52, "cy");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, color) == 56, "color");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, title) == 64, "title");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, description) == 320, "description");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, iconHandle) == 1344, "iconHandle");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, iconId) == 1352, "iconId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, reserved2) == 1360, "reserved2");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPropertyPageCall, parent) == 1368, "parent");
ZAQ_STATIC_ASSERT(sizeof(zaqExtField) == 88, "zaqExtField x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqExtField, contact) == 8, "contact");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqExtField, name) == 64, "name");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqExtField, value) == 72, "value");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqExtField, length) == 80, "length");
#endif

#ifdef __cplusplus
}
#endif
