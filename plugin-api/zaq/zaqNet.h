#pragma once
/* The connection service: TCP connections with optional SSL and proxy layers that the host keeps for a plug-in under
   a connection id the plug-in chooses. Everything that happens on a connection reaches the owner's event function on
   the user-interface thread. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZAQ_SERVICE_NETLIB_CREATE u"NetLib/Create"
#define ZAQ_SERVICE_NETLIB_CONNECT u"NetLib/Connect"
#define ZAQ_SERVICE_NETLIB_SEND u"NetLib/Send"
#define ZAQ_SERVICE_NETLIB_CLOSE u"NetLib/Close"
#define ZAQ_SERVICE_NETLIB_DESTROY u"NetLib/Destroy"
#define ZAQ_SERVICE_NETLIB_INIT_SSL u"NetLib/InitSSL"
#define ZAQ_SERVICE_NL_GET_DEFAULT_SETTINGS u"ZAQ/NL/GetDefaultSettings"
#define ZAQ_SERVICE_GET_SETTINGS_PTR u"ZAQ/GetSettingsPtr"

/* Flags of zaqNetSocket. */
#define ZAQ_NET_SSL 0x2u
#define ZAQ_NET_LISTEN 0x4u
#define ZAQ_NET_OWNER_SOCKET 0x10u /* the owner sets the socket up itself, through zaqNetOwner */

/* Flags of zaqNetConnect. */
#define ZAQ_NET_USE_PROXY 0x1u

typedef enum zaqProxyType
{
    zaqProxySocks4 = 1, /* the target name is resolved on this side */
    zaqProxySocks4A = 2,
    zaqProxySocks5 = 3,
    zaqProxyHttp11 = 4 /* CONNECT */
} zaqProxyType;

typedef enum zaqNetEventCode
{
    zaqNetConnected = 2,
    zaqNetConnectFailed = 3,    /* argument: the system error code (errno) */
    zaqNetDataReceived = 4,     /* argument: zaqNetData pointer */
    zaqNetIncoming = 5,         /* a listening socket has a connection waiting */
    zaqNetClosed = 6,           /* argument: the system error code, 0 after "NetLib/Close" */
    zaqNetLayerNoticeEvent = 8, /* argument: zaqNetLayerNotice pointer */
    zaqNetConnectError = 9      /* always followed by zaqNetConnectFailed with the same argument */
} zaqNetEventCode;

/* What the event function receives; valid only during the call. */
typedef struct zaqNetEvent
{
    uint32_t size;
    uint32_t code;         /* zaqNetEventCode */
    void* socket;          /* the host's socket object of the connection */
    intptr_t systemSocket; /* the system's socket descriptor */
    const char16_t* id;    /* the connection id */
    uintptr_t userData;    /* from zaqNetSocket */
} zaqNetEvent;

typedef void (*zaqNetEventProc)(const zaqNetEvent* event, intptr_t argument);

/* For a connection created with ZAQ_NET_OWNER_SOCKET: "NetLib/Connect" hands the new socket object to the owner and
   answers what `takeSocket` answers. The two reserved arguments are 0. */
typedef struct zaqNetOwner zaqNetOwner;
typedef struct zaqNetOwnerVtbl
{
    intptr_t (*takeSocket)(zaqNetOwner* owner, void* socket, intptr_t reserved1, intptr_t reserved2);
} zaqNetOwnerVtbl;
struct zaqNetOwner
{
    const zaqNetOwnerVtbl* vtbl;
};

/* wParam of "NetLib/Create". */
typedef struct zaqNetSocket
{
    uint32_t size;
    const char16_t* bindAddress; /* may be null */
    int32_t bindPort;
    uint32_t flags; /* ZAQ_NET_SSL, ZAQ_NET_LISTEN, ZAQ_NET_OWNER_SOCKET */
    int32_t extra;  /* kept, not used */
    zaqNetEventProc eventProc;
    zaqNetOwner* owner;
    const char16_t* id;
    uintptr_t userData;
} zaqNetSocket;

/* wParam of "NetLib/Connect". */
typedef struct zaqNetConnect
{
    uint32_t size;
    const char16_t* host; /* a name or a dotted address */
    int32_t port;
    const char16_t* id;
    const char16_t* proxyHost;
    int32_t proxyType; /* zaqProxyType */
    int32_t proxyPort;
    const char16_t* proxyUser; /* null: no proxy authentication */
    const char16_t* proxyPassword;
    uint32_t flags; /* ZAQ_NET_USE_PROXY */
} zaqNetConnect;

/* wParam of "NetLib/Send". */
typedef struct zaqNetSend
{
    uint32_t size;
    const void* data;
    int32_t length;
    const char16_t* id;
} zaqNetSend;

/* The argument of zaqNetDataReceived. A zero byte follows the data; the buffer is the host's and is reused when the
   event function returns. */
typedef struct zaqNetData
{
    uint32_t size;
    int32_t length;
    const uint8_t* data;
} zaqNetData;

/* The argument of zaqNetLayerNoticeEvent. */
typedef struct zaqNetLayerNotice
{
    uint32_t size;
    uint32_t success; /* 1 when the SSL connection is established */
    int32_t code;     /* 0 when established, else the SSL layer's failure code */
} zaqNetLayerNotice;

/* wParam of "ZAQ/NL/GetDefaultSettings": the host's proxy settings. The caller sets `size`. */
typedef struct zaqProxySettings
{
    uint32_t size;
    char16_t host[256];
    char16_t user[256];
    char16_t password[256];
    int32_t port;
    int32_t enabled;
    int32_t type; /* zaqProxyType */
    int32_t needsAuth;
} zaqProxySettings;

ZAQ_STATIC_ASSERT(sizeof(zaqNetLayerNotice) == 12, "zaqNetLayerNotice size");
ZAQ_STATIC_ASSERT(sizeof(zaqProxySettings) == 1556, "zaqProxySettings size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProxySettings, host) == 4, "host");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProxySettings, user) == 516, "user");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProxySettings, password) == 1028, "password");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProxySettings, port) == 1540, "port");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProxySettings, enabled) == 1544, "enabled");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProxySettings, type) == 1548, "type");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqProxySettings, needsAuth) == 1552, "needsAuth");

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqNetSocket) == 64, "zaqNetSocket x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, bindAddress) == 8, "bindAddress");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, bindPort) == 16, "bindPort");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, flags) == 20, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, extra) == 24, "extra");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, eventProc) == 32, "eventProc");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, owner) == 40, "owner");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, id) == 48, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, userData) == 56, "userData");
ZAQ_STATIC_ASSERT(sizeof(zaqNetConnect) == 72, "zaqNetConnect x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, host) == 8, "host");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, port) == 16, "port");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, id) == 24, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, proxyHost) == 32, "proxyHost");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, proxyType) == 40, "proxyType");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, proxyPort) == 44, "proxyPort");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, proxyUser) == 48, "proxyUser");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, proxyPassword) == 56, "proxyPassword");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, flags) == 64, "flags");
ZAQ_STATIC_ASSERT(sizeof(zaqNetSend) == 32, "zaqNetSend x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSend, data) == 8, "data");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSend, length) == 16, "length");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSend, id) == 24, "id");
ZAQ_STATIC_ASSERT(sizeof(zaqNetEvent) == 40, "zaqNetEvent x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetEvent, code) == 4, "code");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetEvent, socket) == 8, "socket");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetEvent, systemSocket) == 16, "systemSocket");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetEvent, id) == 24, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetEvent, userData) == 32, "userData");
ZAQ_STATIC_ASSERT(sizeof(zaqNetData) == 16, "zaqNetData x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetData, data) == 8, "data");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqNetSocket) == 36, "zaqNetSocket x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, bindAddress) == 4, "bindAddress");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, bindPort) == 8, "bindPort");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, flags) == 12, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, extra) == 16, "extra");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, eventProc) == 20, "eventProc");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, owner) == 24, "owner");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, id) == 28, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSocket, userData) == 32, "userData");
ZAQ_STATIC_ASSERT(sizeof(zaqNetConnect) == 40, "zaqNetConnect x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, host) == 4, "host");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, port) == 8, "port");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, id) == 12, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, proxyHost) == 16, "proxyHost");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, proxyType) == 20, "proxyType");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, proxyPort) == 24, "proxyPort");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, proxyUser) == 28, "proxyUser");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, proxyPassword) == 32, "proxyPassword");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetConnect, flags) == 36, "flags");
ZAQ_STATIC_ASSERT(sizeof(zaqNetSend) == 16, "zaqNetSend x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSend, data) == 4, "data");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSend, length) == 8, "length");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetSend, id) == 12, "id");
ZAQ_STATIC_ASSERT(sizeof(zaqNetEvent) == 24, "zaqNetEvent x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetEvent, socket) == 8, "socket");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetEvent, systemSocket) == 12, "systemSocket");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetEvent, id) == 16, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetEvent, userData) == 20, "userData");
ZAQ_STATIC_ASSERT(sizeof(zaqNetData) == 12, "zaqNetData x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqNetData, data) == 8, "data");
#endif

#ifdef __cplusplus
}
#endif
