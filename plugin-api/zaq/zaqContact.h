#pragma once
/* The identity of one contact across the plug-in interface, its resource, its contact-list entry, presence and sound
   cue records. */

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

/* The resource (the connected client) that a presence report or an identity concerns. */
typedef struct zaqContactResource
{
    uint32_t size;        /* 40 */
    const char16_t* name; /* null or empty: the report names no resource */
    uintptr_t reserved1;  /* 0 */
    int32_t reserved2;    /* 0, not read */
    int32_t order;        /* among one contact's online resources the lowest order is preferred */
    uint64_t value;       /* kept with the resource in the contact-list item */
} zaqContactResource;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqContactResource) == 40, "zaqContactResource x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactResource, name) == 8, "name");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactResource, reserved1) == 16, "reserved1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactResource, reserved2) == 24, "reserved2");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactResource, order) == 28, "order");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContactResource, value) == 32, "value");
#endif

/* Flags of zaqPresence. */
enum
{
    zaqPresenceNoOnlineNotice = 0x40, /* do not announce the contact as having come online */
    zaqPresenceKeepResources = 0x80   /* leave the item's resource list unchanged */
};

/* A presence: a contact's ("ZAQ/CTL/SetContactState", protocol event 3) or the account's own (protocol event 4,
   "PFStatusSet"; contact null). */
typedef struct zaqPresence
{
    uint32_t size;                       /* 64 */
    zaqContactId* contact;               /* null for the account's own status */
    int32_t status;                      /* 1 available ... 7 unavailable */
    const char16_t* description;         /* may be empty */
    int64_t time;                        /* seconds since 1970 */
    void* extra;                         /* protocol-specific data */
    struct zaqContactResource* resource; /* the resource whose state this is, or null */
    uint32_t flags;                      /* zaqPresenceNoOnlineNotice, zaqPresenceKeepResources; SetStatusAll's flags */
} zaqPresence;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqPresence) == 64, "zaqPresence x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPresence, contact) == 8, "contact");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPresence, status) == 16, "status");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPresence, description) == 24, "description");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPresence, time) == 32, "time");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPresence, extra) == 40, "extra");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPresence, resource) == 48, "resource");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPresence, flags) == 56, "flags");
#endif

/* The record of the event "ZAQ/OnSoundEvent" (lParam 0; hook results are ignored). */
typedef struct zaqSoundEvent
{
    uint32_t size;         /* 24 on x64, 16 on x86 */
    int32_t kind;          /* the sound kind */
    zaqContactId* contact; /* the contact concerned, or null */
    uintptr_t reserved;    /* 0 */
} zaqSoundEvent;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqSoundEvent) == 24, "zaqSoundEvent x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSoundEvent, kind) == 4, "kind");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSoundEvent, contact) == 8, "contact");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSoundEvent, reserved) == 16, "reserved");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqSoundEvent) == 16, "zaqSoundEvent x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSoundEvent, kind) == 4, "kind");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSoundEvent, contact) == 8, "contact");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSoundEvent, reserved) == 12, "reserved");
#endif

#define ZAQ_EVENT_SOUND u"ZAQ/OnSoundEvent"

/* Item kinds and flags of zaqContact. */
enum
{
    zaqItemGroup = 1,
    zaqItemMetaContact = 2,
    zaqItemContact = 3
};
enum
{
    zaqContactUpdate = 0x1,   /* update the item with the same contact key instead of adding a second one */
    zaqContactTakeState = 0x4 /* an update takes the list state too */
};

/* A contact-list entry as a protocol adds it ("ZAQ/CTL/AddContact") and as the list's walk reports it. */
typedef struct zaqContact
{
    uint32_t size;               /* 112 */
    zaqContactId contact;        /* embedded; its own size 0 */
    const char16_t* displayName; /* shown in the list */
    const char16_t* description; /* status description */
    const char16_t* group;       /* the group it is listed under */
    int32_t kind;                /* zaqItemGroup, zaqItemMetaContact, zaqItemContact */
    int32_t listState;           /* 1 shown as available, 2 as unavailable; 0 is taken as 2 */
    void* item;                  /* out: the item handle */
    uint32_t flags;              /* zaqContactUpdate, zaqContactTakeState */
} zaqContact;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqContact) == 112, "zaqContact x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContact, contact) == 8, "contact");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContact, displayName) == 64, "displayName");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContact, description) == 72, "description");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContact, group) == 80, "group");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContact, kind) == 88, "kind");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContact, listState) == 92, "listState");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContact, item) == 96, "item");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqContact, flags) == 104, "flags");
#endif

#define ZAQ_SERVICE_CTL_ADD_CONTACT u"ZAQ/CTL/AddContact"
#define ZAQ_SERVICE_CTL_SET_CONTACT_STATE u"ZAQ/CTL/SetContactState"
#define ZAQ_SERVICE_CTL_SET_ALL_OFFLINE u"ZAQ/CTL/SetAllOffline"
#define ZAQ_SERVICE_CTL_DELETE_ALL u"ZAQ/CTL/DeleteAll"
#define ZAQ_SERVICE_CTL_ENABLE_DRAWING u"ZAQ/CTL/EnableDrawing"

#ifdef __cplusplus
}
#endif
