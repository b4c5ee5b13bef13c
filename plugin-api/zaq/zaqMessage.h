#pragma once
/* One message as protocols hand it in (protocol event 5, "ZAQ/PFShowMessage") and as the conversation windows and
   the archive keep it. */

#include "zaqContact.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of zaqMessage.flags that the host reads; other bits are carried along unchanged. */
enum
{
    zaqMessageReceived = 0x1,     /* a line from the other party */
    zaqMessageSent = 0x2,         /* a line the local user sent */
    zaqMessageChat = 0x4,         /* for the tabbed chat window; without it, for the single-message window */
    zaqMessageHtml = 0x80,        /* the text is HTML and is not escaped */
    zaqMessageWarning = 0x100,    /* a status line of the warning kind */
    zaqMessageError = 0x200,      /* a status line of the error kind */
    zaqMessageInfo = 0x400,       /* a status line of the information kind */
    zaqMessageQuiet = 0x1000,     /* neither counted as unread nor archived by a conversation tab */
    zaqMessageAnyMember = 0x4000, /* an info line shown whichever member of the conversation it comes from */
    zaqMessageNoLinks = 0x8000    /* addresses in the text are not turned into links */
};

typedef struct zaqMessage
{
    uint32_t size;           /* 128 on x64, 72 on x86; not read by the host */
    zaqContactId contact;    /* the other party: the sender of a received message, the recipient of a sent one */
    const char16_t* subject; /* may be null; used by single messages */
    const char16_t* text;    /* the message body */
    uint32_t flags;          /* zaqMessage... bits */
    int64_t time;            /* seconds since 1970-01-01 UTC */
    uintptr_t reserved[3];   /* 0 */
    intptr_t autoReply;      /* 1 on replies a plug-in made itself; never read by the host */
} zaqMessage;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqMessage) == 128, "zaqMessage x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, contact) == 8, "contact");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, subject) == 64, "subject");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, text) == 72, "text");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, flags) == 80, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, time) == 88, "time");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, reserved) == 96, "reserved");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, autoReply) == 120, "autoReply");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqMessage) == 72, "zaqMessage x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, contact) == 4, "contact");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, subject) == 36, "subject");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, text) == 40, "text");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, flags) == 44, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, time) == 48, "time");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, reserved) == 56, "reserved");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqMessage, autoReply) == 68, "autoReply");
#endif

#define ZAQ_SERVICE_SHOW_MESSAGE u"ZAQ/PFShowMessage"

#ifdef __cplusplus
}
#endif
