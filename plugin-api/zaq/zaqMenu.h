#pragma once
/* Menu items, the context a menu was opened or a command chosen in, the rebuild record of built menus, and the
   junction that nests a contact menu into another menu. */

#include "zaqContact.h"
#include "zaqStringList.h"
#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Item flags. */
enum
{
    zaqMenuItemPopup = 0x1,
    zaqMenuItemGrayed = 0x4, /* stored menus only */
    zaqMenuItemSeparator = 0x10,
    zaqMenuItemDefault = 0x20, /* stored menus only */
    /* "ZAQ/Menu/Modify" only */
    zaqMenuModifyImage = 0x1000000,
    zaqMenuModifyCaption = 0x10000000
};

struct zaqMenuContext;

typedef struct zaqMenuItem
{
    uint32_t size;               /* 88 on x64, 48 on x86 */
    const char16_t* itemId;      /* for a pop-up item of a built menu also the path of the menu it opens */
    const char16_t* menuPath;    /* the menu that receives the item */
    const char16_t* caption;     /* a tab separates a shortcut text */
    const char16_t* subMenuPath; /* pop-up item of a stored menu: the stored menu it opens */
    uint32_t flags;
    int32_t order; /* higher values come first */
    const char16_t* iconId;
    int32_t (*proc)(const struct zaqMenuItem* item, const struct zaqMenuContext* context, void* reserved);
    int32_t reserved;
    void* module; /* the owner plug-in's module handle; null for the host's own items */
    void* userData;
} zaqMenuItem;

/* Called when the user chooses the item; both records live only for the call. The result is ignored. */
typedef int32_t (*zaqMenuProc)(const zaqMenuItem* item, const struct zaqMenuContext* context, void* reserved);

typedef struct zaqMenuContext
{
    uint32_t size; /* 64 on x64, 36 on x86 */
    int32_t cursorX;
    int32_t cursorY;
    const char16_t* menuPath;
    const char16_t* location; /* "ZAQ/Loc/MainWND", "ZAQ/Loc/ChatWND", "ZAQ/Loc/Tab" or a junction's */
    int32_t count;
    zaqContactId* contacts; /* `count` records, or null when count is 0 */
    void** items;           /* the host's contact-list items; for host procedures only */
    uintptr_t reserved;
} zaqMenuContext;

typedef struct zaqMenuRebuild
{
    uint32_t size; /* 72 on x64, 36 on x86 */
    zaqMenuContext* context;
    zaqHostStringList list; /* the ids of the items to show */
    zaqStringListOps ops;
} zaqMenuRebuild;

typedef struct zaqMenuJunction
{
    uint32_t size; /* 48 */
    const char16_t* caption;
    const char16_t* location;
    const char16_t* path;
    int32_t count;
    void** items; /* contact-list items: the selection of the sub-menu */
} zaqMenuJunction;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqMenuItem) == 88, "zaqMenuItem x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, itemId) == 8, "itemId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, menuPath) == 16, "menuPath");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, caption) == 24, "caption");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, subMenuPath) == 32, "subMenuPath");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, flags) == 40, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, order) == 44, "order");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, iconId) == 48, "iconId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, proc) == 56, "proc");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, reserved) == 64, "reserved");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, module) == 72, "module");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, userData) == 80, "userData");
ZAQ_STATIC_ASSERT(sizeof(zaqMenuContext) == 64, "zaqMenuContext x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, cursorX) == 4, "cursorX");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, cursorY) == 8, "cursorY");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, menuPath) == 16, "menuPath");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, location) == 24, "location");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, count) == 32, "count");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, contacts) == 40, "contacts");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, items) == 48, "items");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, reserved) == 56, "reserved");
ZAQ_STATIC_ASSERT(sizeof(zaqMenuRebuild) == 72, "zaqMenuRebuild x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuRebuild, context) == 8, "context");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuRebuild, list) == 16, "list");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuRebuild, ops) == 24, "ops");
ZAQ_STATIC_ASSERT(sizeof(zaqMenuJunction) == 48, "zaqMenuJunction x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuJunction, caption) == 8, "caption");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuJunction, location) == 16, "location");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuJunction, path) == 24, "path");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuJunction, count) == 32, "count");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuJunction, items) == 40, "items");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqMenuItem) == 48, "zaqMenuItem x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, itemId) == 4, "itemId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, menuPath) == 8, "menuPath");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, caption) == 12, "caption");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, subMenuPath) == 16, "subMenuPath");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, flags) == 20, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, order) == 24, "order");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, iconId) == 28, "iconId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, proc) == 32, "proc");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, reserved) == 36, "reserved");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, module) == 40, "module");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuItem, userData) == 44, "userData");
ZAQ_STATIC_ASSERT(sizeof(zaqMenuContext) == 36, "zaqMenuContext x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, menuPath) == 12, "menuPath");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, location) == 16, "location");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, count) == 20, "count");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, contacts) == 24, "contacts");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, items) == 28, "items");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuContext, reserved) == 32, "reserved");
ZAQ_STATIC_ASSERT(sizeof(zaqMenuRebuild) == 36, "zaqMenuRebuild x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuRebuild, context) == 4, "context");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuRebuild, list) == 8, "list");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMenuRebuild, ops) == 12, "ops");
#endif

#ifdef __cplusplus
}
#endif
