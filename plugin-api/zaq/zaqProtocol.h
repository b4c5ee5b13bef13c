#pragma once
/* The protocol registry's records: an account as a protocol registers it ("ZAQ/ProtocolAdd") and as the host keeps
   it ("ZAQ/PFGetIPtr"), the account information, the set-status window records, and the records a protocol hands to
   "ZAQ/CallProtolHooks": the protocol event and, for raw traffic, the packet that travels beside it. */

#include "zaqContact.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Event types of zaqProtocolEvent. */
enum
{
    zaqEventDataReceived = 1,  /* zaqRawPacket */
    zaqEventDataSent = 2,      /* zaqRawPacket; a veto keeps the data from being sent */
    zaqEventContactStatus = 3, /* zaqPresence */
    zaqEventOwnStatus = 4,     /* zaqPresence with a null contact */
    zaqEventMessageIn = 5,     /* zaqMessage */
    zaqEventMessageOut = 6,    /* zaqMessage; a veto stops the sending */
    zaqEventLoggedIn = 8,      /* no data */
    zaqEventDisconnected = 9,  /* no data */
    zaqEventContactList = 11,  /* no data */
    zaqEventPeerTyping = 14,   /* 1 typing, 0 stopped; the contact in the record */
    zaqEventOwnTypingSent = 16 /* no data; the contact in the record */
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

/* Flags of zaqProtocol and CProtocolEntry. */
enum
{
    zaqProtocolNoStatusMenu = 0x1, /* the account gets no status sub-menu */
    zaqProtocolHidden = 0x2        /* left out of status changes on all accounts, the overall status and skip lists */
};

/* Answers of the authorization-answer callback. */
enum
{
    zaqAuthGrant = 2,
    zaqAuthGrantAndAdd = 3,
    zaqAuthDeny = 4,
    zaqAuthCancelled = 8
};

/* Called with the contact and an answer (zaqAuthGrant ...). */
typedef void (*zaqAuthAnswerProc)(zaqContactId* contact, int32_t answer);
/* Called once per contact the user deletes from the list, with 0 as the second argument. */
typedef void (*zaqRemoveContactProc)(zaqContactId* contact, int32_t reserved);

/* An account as a protocol registers it with "ZAQ/ProtocolAdd" (64-bit plug-ins only). The strings belong to the
   protocol; the host copies them. */
typedef struct zaqProtocol
{
    uint32_t size;            /* 96 */
    const char16_t* netClass; /* first part of every protocol function name; "META" for meta-contacts */
    const char16_t* name;     /* name of the network, shown in menus and lists */
    const char16_t* description;
    int32_t netId;                      /* written by the host */
    const char16_t* uuid;               /* the account's lasting identity; may be null */
    int32_t value1;                     /* carried, never interpreted by the host */
    int32_t value2;                     /* likewise */
    uint32_t flags;                     /* zaqProtocolNoStatusMenu, zaqProtocolHidden */
    void* reserved;                     /* null */
    zaqAuthAnswerProc authAnswer;       /* may be null */
    zaqRemoveContactProc removeContact; /* may be null */
    void* ownerData;                    /* kept by the host, never passed back */
} zaqProtocol;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqProtocol) == 96, "zaqProtocol x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocol, netClass) == 8, "netClass");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocol, name) == 16, "name");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocol, description) == 24, "description");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocol, netId) == 32, "netId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocol, uuid) == 40, "uuid");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocol, value1) == 48, "value1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocol, value2) == 52, "value2");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocol, flags) == 56, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocol, reserved) == 64, "reserved");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocol, authAnswer) == 72, "authAnswer");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocol, removeContact) == 80, "removeContact");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProtocol, ownerData) == 88, "ownerData");
#endif

/* The host's record of one registered account, handed out by "ZAQ/PFGetIPtr". The strings are the host's, valid
   while the account is registered; a plug-in only reads them. */
typedef struct CProtocolEntry
{
    const char16_t* netClass;
    const char16_t* name;
    const char16_t* description;
    const char16_t* displayName; /* "name (account)", "name (#net id)" or the name */
    const char16_t* uuid;        /* "" when the protocol gave none */
    int32_t netId;
    int32_t value1;
    int32_t value2;
    int32_t status; /* 7 until the protocol reports its own status */
    const char16_t* statusDescription;
    void* statusWindow; /* the account's set-status window, or null */
    uint32_t flags;
    int64_t loginTime; /* seconds since 1970; 0 until the first log-in event */
    void* reserved;
    zaqAuthAnswerProc authAnswer;
    zaqRemoveContactProc removeContact;
    void* ownerData;
    const char16_t* accountName; /* from "ZAQ/PFSetInfo" */
    const char16_t* server;      /* from "ZAQ/PFSetInfo" */
} CProtocolEntry;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(CProtocolEntry) == 136, "CProtocolEntry x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, name) == 8, "name");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, description) == 16, "description");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, displayName) == 24, "displayName");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, uuid) == 32, "uuid");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, netId) == 40, "netId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, value1) == 44, "value1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, value2) == 48, "value2");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, status) == 52, "status");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, statusDescription) == 56, "statusDescription");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, statusWindow) == 64, "statusWindow");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, flags) == 72, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, loginTime) == 80, "loginTime");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, reserved) == 88, "reserved");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, authAnswer) == 96, "authAnswer");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, removeContact) == 104, "removeContact");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, ownerData) == 112, "ownerData");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, accountName) == 120, "accountName");
ZAQ_STATIC_ASSERT(__builtin_offsetof(CProtocolEntry, server) == 128, "server");
#endif

/* The record of "ZAQ/PFSetInfo". */
typedef struct zaqAccountInfo
{
    uint32_t size; /* 40 */
    const char16_t* accountName;
    const char16_t* server;
    const char16_t* netClass;
    int32_t netId;
} zaqAccountInfo;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqAccountInfo) == 40, "zaqAccountInfo x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAccountInfo, accountName) == 8, "accountName");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAccountInfo, server) == 16, "server");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAccountInfo, netClass) == 24, "netClass");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqAccountInfo, netId) == 32, "netId");
#endif

/* Actions of zaqStatusChoice. */
enum
{
    zaqStatusChoiceConfirmed = 1,
    zaqStatusChoiceCancelled = 2
};

/* The user's answer in a set-status window, built for the call and valid only during it. A cancelled choice carries
   nothing else; every reserved byte is zero. */
typedef struct zaqStatusChoice
{
    uint32_t size;  /* 80 */
    int32_t action; /* zaqStatusChoiceConfirmed or zaqStatusChoiceCancelled */
    uint8_t reserved1[16];
    int32_t status;              /* the chosen status, -1 when none was chosen */
    const char16_t* description; /* the description written */
    uint8_t reserved2[32];
    int32_t protect; /* 1 while the box that protects the description is checked */
    uint8_t reserved3[4];
} zaqStatusChoice;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqStatusChoice) == 80, "zaqStatusChoice x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusChoice, action) == 4, "action");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusChoice, reserved1) == 8, "reserved1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusChoice, status) == 24, "status");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusChoice, description) == 32, "description");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusChoice, reserved2) == 40, "reserved2");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusChoice, protect) == 72, "protect");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusChoice, reserved3) == 76, "reserved3");
#endif

/* Called by a set-status window with the user's choice and 0. */
typedef zaqResult (*zaqStatusChoiceProc)(struct zaqStatusChoice* choice, zaqLParam reserved);

/* The record of "ZAQ/StatusWND/Prepare": a protocol's own set-status window. */
typedef struct zaqStatusWindow
{
    uint32_t size; /* 56 */
    const char16_t* caption;
    const int32_t* statuses; /* the statuses offered, in order */
    int32_t statusCount;
    int32_t descriptionLimit; /* the longest description allowed */
    const char16_t* netClass;
    int32_t netId;
    zaqStatusChoiceProc result;
} zaqStatusWindow;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqStatusWindow) == 56, "zaqStatusWindow x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindow, caption) == 8, "caption");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindow, statuses) == 16, "statuses");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindow, statusCount) == 24, "statusCount");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindow, descriptionLimit) == 28, "descriptionLimit");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindow, netClass) == 32, "netClass");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindow, netId) == 40, "netId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindow, result) == 48, "result");
#endif

/* The record of "ZAQ/StatusWND/Show". */
typedef struct zaqStatusWindowShow
{
    uint32_t size; /* 48 */
    const char16_t* description;
    int32_t status;
    const char16_t* netClass;
    int32_t netId;
    int32_t protectEnabled;
    int32_t protect;
} zaqStatusWindowShow;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqStatusWindowShow) == 48, "zaqStatusWindowShow x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindowShow, description) == 8, "description");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindowShow, status) == 16, "status");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindowShow, netClass) == 24, "netClass");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindowShow, netId) == 32, "netId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindowShow, protectEnabled) == 36, "protectEnabled");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqStatusWindowShow, protect) == 40, "protect");
#endif

/* Flags that SetStatusAll passes in zaqPresence.flags. */
enum
{
    zaqStatusFromMenu = 0x1,
    zaqStatusFromControl = 0x4,
    zaqStatusShutdown = 0x10,
    zaqStatusAutoConnect = 0x20,
    zaqStatusSuspend = 0x1000000,
    zaqStatusResume = 0x4000000
};

#define ZAQ_SERVICE_PROTOCOL_ADD u"ZAQ/ProtocolAdd"
#define ZAQ_SERVICE_PROTOCOL_DEL u"ZAQ/ProtocolDel"
#define ZAQ_SERVICE_CALL_PROTOCOL_HOOKS u"ZAQ/CallProtolHooks"
#define ZAQ_SERVICE_STATUS_WINDOW_PREPARE u"ZAQ/StatusWND/Prepare"
#define ZAQ_SERVICE_STATUS_WINDOW_SHOW u"ZAQ/StatusWND/Show"
#define ZAQ_SERVICE_ASK_FOR_AUTH u"ZAQ/PFAskForAuth"
#define ZAQ_SERVICE_TYPING_NOTICE u"ZAQ/PFTNSet"
#define ZAQ_SERVICE_SET_INFO u"ZAQ/PFSetInfo"
#define ZAQ_SERVICE_GET_COUNT u"ZAQ/PFGetCount"
#define ZAQ_SERVICE_GET_ENTRY u"ZAQ/PFGetIPtr"
#define ZAQ_EVENT_PROTOCOL_ADD u"ZAQ/OnProtocolAdd"
#define ZAQ_EVENT_PROTOCOL_DEL u"ZAQ/OnProtocolDel"
#define ZAQ_EVENT_PROTOCOL_EVENT u"ZAQ/OnProtocolEvent"

/* Names of a protocol's own functions, reached as services "net class/net id/function". */
#define ZAQ_PF_STATUS_SET u"PFStatusSet"
#define ZAQ_PF_MESSAGE_SEND u"PFMessageSend"
#define ZAQ_PF_TYPING_SEND u"PFTNSend"
#define ZAQ_PF_INIT_CHAT u"PFInitChat"
#define ZAQ_PF_INIT_SEND_MESSAGE u"PFInitSendMessage"
#define ZAQ_PF_INIT_ADD u"PFInitAdd"
#define ZAQ_PF_INIT_EDIT u"PFInitEdit"
#define ZAQ_PF_INIT_SEND_FILE u"PFInitSendFile"
#define ZAQ_PF_INIT_SEND_PICTURE u"PFInitSendPicture"

#ifdef __cplusplus
}
#endif
