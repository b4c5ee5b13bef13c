#pragma once
/* One message for the user ("ZAQ/PFShowMessage", "PFMessageSend", protocol events 5 and 6). */

#include "zaqContact.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Flags of zaqMessage that the host reads; other bits are carried along. */
enum
{
    zaqMessageReceived = 0x1,
    zaqMessageSent = 0x2,
    zaqMessageChat = 0x4,
    zaqMessageHtml = 0x80,     /* the text is HTML and is not escaped */
    zaqMessageWarning = 0x100, /* status line of the warning kind */
    zaqMessageError = 0x200,   /* status line of the error kind */
    zaqMessageInfo = 0x400,    /* notice line */
    zaqMessageQuiet = 0x1000,  /* not counted as unread, not archived by a conversation tab */
    zaqMessageAnyMember = 0x4000,
    zaqMessageNoLinks = 0x8000 /* addresses in the text are not made links */
};

typedef struct zaqMessage
{
    uint32_t size;           /* 128 on x64, 72 on x86; the host ignores it */
    zaqContactId contact;    /* the other party; embedded, its own size 0 */
    const char16_t* subject; /* may be null */
    const char16_t* text;
    uint32_t flags;
    int64_t time;        /* seconds since 1970-01-01 UTC */
    void* reserved[3];   /* zero */
    uintptr_t autoReply; /* 1 on replies a plug-in made itself; never read by the host */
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

#ifdef __cplusplus
}
#endif
