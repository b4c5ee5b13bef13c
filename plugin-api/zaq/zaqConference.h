#pragma once
/* Conferences: group-chat windows that a protocol plug-in opens and fills. The plug-in owns the conversation: the
   host shows the lines and participants it is given and hands the user's lines and the closing of a window back
   through the procedure of the conference record. Every service is called on the user-interface thread; the caller
   owns every record and string it passes, and the host copies what it keeps. A conference handle is the answer of
   "ZAQ/Conf/Create"; a handle that is unknown or already destroyed is answered 0 and touches nothing. */

#include "zaqMessage.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZAQ_SERVICE_CONF_CREATE u"ZAQ/Conf/Create"          /* wParam zaqConference; answers the handle */
#define ZAQ_SERVICE_CONF_DESTROY u"ZAQ/Conf/Destroy"        /* wParam handle; 1 when it was open, else 0 */
#define ZAQ_SERVICE_CONF_DESTROY_ALL u"ZAQ/Conf/DestroyAll" /* wParam owner value; answers 0 */
#define ZAQ_SERVICE_CONF_SET_TITLE u"ZAQ/Conf/SetTitle"     /* wParam handle, lParam the caption; answers 0 */
#define ZAQ_SERVICE_CONF_ADD_MESSAGE u"ZAQ/Conf/AddMessage" /* wParam handle, lParam zaqConfMessage; answers 0 */
#define ZAQ_SERVICE_CONF_ADD_CONTACT u"ZAQ/Conf/AddCT"      /* wParam handle, lParam zaqConfContact; the row */
#define ZAQ_SERVICE_CONF_DELETE_CONTACT u"ZAQ/Conf/DelCT"   /* wParam handle, lParam the id; 1 when removed */

/* Flags of zaqConference: which pages the window has. */
#define ZAQ_CONF_STATUS_PAGE 0x1u
#define ZAQ_CONF_CHAT_PAGE 0x2u

typedef enum zaqConfEventType
{
    zaqConfSend = 1,  /* the user sends a line: data is a zaqMessage holding it */
    zaqConfClosed = 2 /* the user closed the window, which is now hidden: data is null */
} zaqConfEventType;

/* Targets of zaqConfMessage. */
typedef enum zaqConfTarget
{
    zaqConfTargetStatus = 0,
    zaqConfTargetChat = 1,
    zaqConfTargetPrivate = 2 /* a chat line shown as a private one */
} zaqConfTarget;

/* The first argument of a conference procedure; valid during the call. */
typedef struct zaqConfEvent
{
    uint32_t size;             /* 40 on x64 */
    const char16_t* title;     /* the conference's title as created */
    int32_t event;             /* zaqConfEventType */
    void* conference;          /* the conference handle */
    int32_t cursorPosition[2]; /* x and y of the mouse pointer on the screen */
} zaqConfEvent;

/* Called on the user-interface thread. For zaqConfSend the answer 0 means the line was taken and the input is
   cleared; for zaqConfClosed the answer is not used. */
typedef intptr_t (*zaqConfProc)(zaqConfEvent* event, void* data);

/* wParam of "ZAQ/Conf/Create". */
typedef struct zaqConference
{
    uint32_t size;         /* 40 on x64; not read */
    const char16_t* title; /* kept as the conference's title */
    zaqConfProc procedure; /* may be null */
    uint32_t flags;        /* ZAQ_CONF_STATUS_PAGE, ZAQ_CONF_CHAT_PAGE */
    uintptr_t owner;       /* any value; "ZAQ/Conf/DestroyAll" closes the conferences of one owner */
} zaqConference;

/* lParam of "ZAQ/Conf/AddMessage". */
typedef struct zaqConfMessage
{
    uint32_t size;        /* not read */
    zaqMessage message;   /* its text is the line and its flags the line's kind */
    int32_t target;       /* zaqConfTarget */
    const char16_t* nick; /* the sender's nick */
} zaqConfMessage;

/* lParam of "ZAQ/Conf/AddCT": one participant of the chat page's list, keyed by its id. */
typedef struct zaqConfContact
{
    uint32_t size;         /* not read */
    const char16_t* id;    /* the row's key; must not be empty */
    const char16_t* name;  /* the text shown */
    const char16_t* image; /* an image-store name such as "IC/Conf/Owner", or null */
    int32_t value;         /* the first sort key of the row */
} zaqConfContact;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqConfEvent) == 40, "zaqConfEvent x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfEvent, title) == 8, "title");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfEvent, event) == 16, "event");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfEvent, conference) == 24, "conference");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfEvent, cursorPosition) == 32, "cursorPosition");
ZAQ_STATIC_ASSERT(sizeof(zaqConference) == 40, "zaqConference x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConference, title) == 8, "title");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConference, procedure) == 16, "procedure");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConference, flags) == 24, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConference, owner) == 32, "owner");
ZAQ_STATIC_ASSERT(sizeof(zaqConfMessage) == 152, "zaqConfMessage x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfMessage, message) == 8, "message");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfMessage, message.text) == 80, "message text");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfMessage, message.flags) == 88, "message flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfMessage, target) == 136, "target");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfMessage, nick) == 144, "nick");
ZAQ_STATIC_ASSERT(sizeof(zaqConfContact) == 40, "zaqConfContact x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfContact, id) == 8, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfContact, name) == 16, "name");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfContact, image) == 24, "image");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqConfContact, value) == 32, "value");
#endif

#ifdef __cplusplus
}
#endif
