#pragma once
/* The records a protocol plug-in hands to "ZAQ/CallProtolHooks": the protocol event and, for raw traffic, the packet
   that travels beside it. */

#include "zaqContact.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Event types of zaqProtocolEvent that carry a zaqRawPacket. */
enum
{
    zaqEventDataReceived = 1,
    zaqEventDataSent = 2
};

/* Phases of zaqProtocolEvent. */
enum
{
    zaqPhaseNotice = 0,
    zaqPhaseBefore = 1, /* hooks may veto */
    zaqPhaseAfter = 2
};

typedef struct zaqProtocolEvent
{
    uint32_t size;            /* 40 on x64, 24 on x86 */
    const char16_t* netClass; /* net class of the reporting account */
    int32_t netId;            /* net id of the reporting account */
    int32_t type;             /* the event type */
    int32_t phase;            /* zaqPhaseNotice, zaqPhaseBefore or zaqPhaseAfter */
    zaqContactId* contact;    /* the contact the event concerns, or null */
} zaqProtocolEvent;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqProtocolEvent) == 40, "zaqProtocolEvent x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocolEvent, netClass) == 8, "netClass");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocolEvent, netId) == 16, "netId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocolEvent, type) == 20, "type");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocolEvent, phase) == 24, "phase");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocolEvent, contact) == 32, "contact");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqProtocolEvent) == 24, "zaqProtocolEvent x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocolEvent, netClass) == 4, "netClass");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocolEvent, netId) == 8, "netId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocolEvent, type) == 12, "type");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocolEvent, phase) == 16, "phase");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocolEvent, contact) == 20, "contact");
#endif

/* Flags of zaqRawPacket. */
enum
{
    zaqPacketText = 0x01, /* the data is 8-bit text */
    zaqPacketRaw = 0x20   /* the data was sent raw ("PFRawSend") */
};

/* The data of the events zaqEventDataReceived and zaqEventDataSent. Only `length` bytes of `data` are read. */
typedef struct zaqRawPacket
{
    uint32_t size; /* 24 on x64, 16 on x86 */
    const char* data;
    int32_t length; /* bytes of data */
    int32_t flags;  /* zaqPacketText, zaqPacketRaw */
} zaqRawPacket;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqRawPacket) == 24, "zaqRawPacket x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqRawPacket, data) == 8, "data");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqRawPacket, length) == 16, "length");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqRawPacket, flags) == 20, "flags");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqRawPacket) == 16, "zaqRawPacket x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqRawPacket, data) == 4, "data");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqRawPacket, length) == 8, "length");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqRawPacket, flags) == 12, "flags");
#endif

#ifdef __cplusplus
}
#endif
