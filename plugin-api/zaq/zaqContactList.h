#pragma once
/* The records of the contact-list services ("ZAQ/CTL/..."), of contact hints and of icon procedures. */

#include "zaqContact.h"
#include "zaqStringList.h"
#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Flags of zaqContactIcon. */
enum
{
    zaqContactIconValid = 0x1 /* must be set, else the record is refused */
};

/* An icon set attached to a list item ("ZAQ/CTL/AddContactIcon", "ZAQ/CTL/DelContactIcon"). */
typedef struct zaqContactIcon
{
    uint32_t size;           /* 80 */
    const char16_t* iconSet; /* id of an icon set of the image store, e.g. "TLEN/Icon" */
    uint8_t reserved1[36];   /* 0 */
    int32_t place;           /* 0 the set's own place; 1 left with the status overlay; 2 right edge; 3 after the name */
    uint32_t flags;          /* zaqContactIconValid */
    uint8_t reserved2[12];   /* 0 */
    const char16_t* text;    /* optional hint text kept with the item's icon */
} zaqContactIcon;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqContactIcon) == 80, "zaqContactIcon x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactIcon, iconSet) == 8, "iconSet");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactIcon, place) == 52, "place");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactIcon, flags) == 56, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactIcon, text) == 72, "text");
#endif

/* A contact's avatar picture ("ZAQ/CTL/SetAvatar"). */
typedef struct zaqAvatar
{
    uint32_t size;         /* 48 */
    const char16_t* file;  /* full path of the image */
    int32_t unused;        /* not read by the host */
    void* item;            /* item handle, or null to find the item by `contact` */
    zaqContactId* contact; /* used when `item` is null */
    uintptr_t reserved;    /* 0 */
} zaqAvatar;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqAvatar) == 48, "zaqAvatar x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAvatar, file) == 8, "file");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAvatar, unused) == 16, "unused");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAvatar, item) == 24, "item");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAvatar, contact) == 32, "contact");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAvatar, reserved) == 40, "reserved");
#endif

/* Called for every list item by "ZAQ/CTL/EnContacts"; nonzero stops the walk. */
typedef intptr_t (*zaqContactEnumProc)(zaqContact* contact, uintptr_t userValue);

/* The walk of "ZAQ/CTL/EnContacts". */
typedef struct zaqContactEnum
{
    uint32_t size; /* 24 */
    zaqContactEnumProc callback;
    uintptr_t userValue; /* handed to every call */
} zaqContactEnum;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqContactEnum) == 24, "zaqContactEnum x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactEnum, callback) == 8, "callback");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactEnum, userValue) == 16, "userValue");
#endif

/* Kinds of zaqHintRequest. */
enum
{
    zaqHintContact = 0,        /* a contact's hint ("ZAQ/OnHintDataRequest") */
    zaqIconPrepareHint = 1,    /* the hint of one icon of the contact: the pointer rests on it */
    zaqIconPrepareActivate = 2 /* the icon was double-clicked */
};

/* What the host asks for a contact's hint ("ZAQ/OnHintDataRequest") and of an icon set's procedure. Valid during the
   call only. */
typedef struct zaqHintRequest
{
    uint32_t size;         /* 32 */
    uint32_t kind;         /* zaqHintContact, zaqIconPrepareHint, zaqIconPrepareActivate */
    const char16_t* where; /* "HL/MainWnd" for the main contact list; the icon set's name for the icon kinds */
    const zaqContactId* contact;
    zaqHostString text; /* the host's hint text; add lines with appendLine ("ZAQ/GetProcAddr" 1); null to activate */
} zaqHintRequest;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqHintRequest) == 32, "zaqHintRequest x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqHintRequest, kind) == 4, "kind");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqHintRequest, where) == 8, "where");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqHintRequest, contact) == 16, "contact");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqHintRequest, text) == 24, "text");
#endif

/* An icon set's procedure; nonzero means handled: for a hint the appended text becomes the hint, for an activation
   the item's default double-click action is not taken. */
typedef intptr_t (*zaqIconPrepareProc)(zaqHintRequest* request, uintptr_t reserved);

#define ZAQ_SERVICE_CTL_DEL_CONTACT u"ZAQ/CTL/DelContact"
#define ZAQ_SERVICE_CTL_FND_CONTACT u"ZAQ/CTL/FndContact"
#define ZAQ_SERVICE_CTL_MOD_CONTACT u"ZAQ/CTL/ModContact"
#define ZAQ_SERVICE_CTL_EN_CONTACTS u"ZAQ/CTL/EnContacts"
#define ZAQ_SERVICE_CTL_ADD_CONTACT_ICON u"ZAQ/CTL/AddContactIcon"
#define ZAQ_SERVICE_CTL_DEL_CONTACT_ICON u"ZAQ/CTL/DelContactIcon"
#define ZAQ_SERVICE_CTL_MOD_CONTACT_ICON u"ZAQ/CTL/ModContactIcon"
#define ZAQ_SERVICE_CTL_SET_OVERLAY_STATE u"ZAQ/CTL/SetOverlayState"
#define ZAQ_SERVICE_CTL_SET_AVATAR u"ZAQ/CTL/SetAvatar"
#define ZAQ_SERVICE_CTL_ENUM_GROUPS_HWND u"ZAQ/CTL/EnumGroupsHWND"
#define ZAQ_EVENT_HINT_DATA_REQUEST u"ZAQ/OnHintDataRequest"
#define ZAQ_HINT_LOCATION_MAIN_WINDOW u"HL/MainWnd"

/* Sound kinds of "ZAQ/OnSoundEvent" fired by the contact list. */
enum
{
    zaqSoundContactOnline = 1,      /* a contact came online */
    zaqSoundContactStateChanged = 2 /* any other change of a contact's presence */
};

#ifdef __cplusplus
}
#endif
