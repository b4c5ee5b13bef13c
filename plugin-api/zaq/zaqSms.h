#pragma once
/* SMS transports: the record a gateway registers, the job its send procedure gets, the profile data its configure
   procedure edits, the entries of the profile enumeration and the log a send may write progress lines to. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A send's log in the SMS window. `add` may be called from any thread and never waits for the window; the log is
   valid during the send call only. append 0 adds a line, 1 extends the last line; the line is selected. */
typedef struct zaqSmsLog
{
    uint32_t size; /* 16 on x64, 8 on x86 */
    void (*add)(struct zaqSmsLog* log, const char16_t* text, int32_t append);
} zaqSmsLog;

typedef struct zaqSmsJob
{
    uint32_t size;       /* 96 */
    const uint8_t* data; /* the profile's configuration bytes */
    int32_t dataLength;
    const char16_t* transportId;
    const char16_t* const* recipients; /* `count` phone numbers */
    int32_t* pending;                  /* per recipient: 1 still to be sent, 0 delivered (set by the transport) */
    int32_t count;
    const char16_t* text;
    zaqSmsLog* logList;
    uint8_t reserved[24];
} zaqSmsJob;

/* Called on the SMS window's sending thread with reserved 0. Answers 0 sent, 1 try again later, anything else
   failed. */
typedef int32_t (*zaqSmsSendProc)(zaqSmsJob* job, void* reserved, int32_t count);

typedef struct zaqSmsProfileConfig
{
    uint32_t size;     /* 24 on x64, 16 on x86 */
    uint8_t* data;     /* capacity + 1 bytes, zero-filled beyond `length` */
    uint32_t capacity; /* 4096 */
    uint32_t length;   /* in: valid bytes; out: the new number of valid bytes, at most `capacity` */
} zaqSmsProfileConfig;

/* Called on the user-interface thread with reserved 0; may show a modal dialog and edits the data in place. The
   result is ignored. */
typedef int32_t (*zaqSmsConfigureProc)(zaqSmsProfileConfig* config, void* reserved);

typedef struct zaqSmsTransport
{
    uint32_t size; /* 80 on x64, 48 on x86 */
    const char16_t* id;
    const char16_t* name;
    const char16_t* info; /* kept for the transport, never read by the host */
    int32_t param1;       /* the four integers are kept, never read by the host */
    int32_t param2;
    int32_t param3;
    int32_t param4;
    zaqSmsSendProc send;
    zaqSmsConfigureProc configure;
    void* reserved1;
    void* reserved2;
} zaqSmsTransport;

/* One profile as "SMST/Enumerate" hands it out; the texts are the host's and stay valid until the profile list is
   next replaced. */
typedef struct zaqSmsProfileEntry
{
    void* reserved;         /* not written */
    const char16_t* config; /* the transport's data in Base64 */
    const char16_t* transportId;
    const char16_t* name;
} zaqSmsProfileEntry;

/* wParam a zaqSmsTransport, lParam unused; answers 0. */
#define ZAQ_SERVICE_SMST_REGISTER u"SMST/Register"
/* wParam the transport id; answers 1 when a transport was removed. */
#define ZAQ_SERVICE_SMST_UNREGISTER u"SMST/Unregister"
/* wParam an array of zaqSmsProfileEntry or null, lParam its capacity in entries (0 fills nothing); answers the
   number of profiles. */
#define ZAQ_SERVICE_SMST_ENUMERATE u"SMST/Enumerate"

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqSmsLog) == 16, "zaqSmsLog x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsLog, add) == 8, "add");
ZAQ_STATIC_ASSERT(sizeof(zaqSmsJob) == 96, "zaqSmsJob x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsJob, data) == 8, "data");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsJob, dataLength) == 16, "dataLength");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsJob, transportId) == 24, "transportId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsJob, recipients) == 32, "recipients");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsJob, pending) == 40, "pending");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsJob, count) == 48, "count");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsJob, text) == 56, "text");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsJob, logList) == 64, "logList");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsJob, reserved) == 72, "reserved");
ZAQ_STATIC_ASSERT(sizeof(zaqSmsProfileConfig) == 24, "zaqSmsProfileConfig x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsProfileConfig, data) == 8, "data");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsProfileConfig, capacity) == 16, "capacity");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsProfileConfig, length) == 20, "length");
ZAQ_STATIC_ASSERT(sizeof(zaqSmsTransport) == 80, "zaqSmsTransport x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, id) == 8, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, name) == 16, "name");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, info) == 24, "info");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, param1) == 32, "param1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, param2) == 36, "param2");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, param3) == 40, "param3");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, param4) == 44, "param4");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, send) == 48, "send");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, configure) == 56, "configure");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, reserved1) == 64, "reserved1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, reserved2) == 72, "reserved2");
ZAQ_STATIC_ASSERT(sizeof(zaqSmsProfileEntry) == 32, "zaqSmsProfileEntry x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsProfileEntry, config) == 8, "config");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsProfileEntry, transportId) == 16, "transportId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsProfileEntry, name) == 24, "name");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqSmsLog) == 8, "zaqSmsLog x86 size");
ZAQ_STATIC_ASSERT(sizeof(zaqSmsProfileConfig) == 16, "zaqSmsProfileConfig x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsProfileConfig, data) == 4, "data");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsProfileConfig, capacity) == 8, "capacity");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsProfileConfig, length) == 12, "length");
ZAQ_STATIC_ASSERT(sizeof(zaqSmsTransport) == 48, "zaqSmsTransport x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, id) == 4, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, name) == 8, "name");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, info) == 12, "info");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, param1) == 16, "param1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, param2) == 20, "param2");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, param3) == 24, "param3");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, param4) == 28, "param4");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, send) == 32, "send");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, configure) == 36, "configure");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, reserved1) == 40, "reserved1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsTransport, reserved2) == 44, "reserved2");
ZAQ_STATIC_ASSERT(sizeof(zaqSmsProfileEntry) == 16, "zaqSmsProfileEntry x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsProfileEntry, config) == 4, "config");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsProfileEntry, transportId) == 8, "transportId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSmsProfileEntry, name) == 12, "name");
#endif

#ifdef __cplusplus
}
#endif
