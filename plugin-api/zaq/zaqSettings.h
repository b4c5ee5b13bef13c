#pragma once
/* The settings and path services: a plug-in's own settings stores and the folders of the current profile. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE u"ZAQ/Settings/GetMyConfigFile"
#define ZAQ_SERVICE_SETTINGS_INIT u"ZAQ/Settings/Init"
#define ZAQ_SERVICE_SETTINGS_DESTROY u"ZAQ/Settings/Destroy"
#define ZAQ_SERVICE_SETTINGS_READ u"ZAQ/Settings/Read"
#define ZAQ_SERVICE_SETTINGS_WRITE u"ZAQ/Settings/Write"
#define ZAQ_SERVICE_SETTINGS_SET u"ZAQ/Settings/Set"
#define ZAQ_SERVICE_SETTINGS_GET u"ZAQ/Settings/Get"
#define ZAQ_SERVICE_SETTINGS_SET_KEY u"ZAQ/Settings/SetKey"
#define ZAQ_SERVICE_INFO_GET_CACHE_DIR u"ZAQ/Info/GetCacheDir"
#define ZAQ_SERVICE_INFO_GET_PROFILE_DIR u"ZAQ/Info/GetProfileDir"

/* A settings store handle, as "ZAQ/Settings/Init" gives it; opaque to plug-ins. */
typedef void* zaqSettingsStore;

typedef enum zaqSettingType
{
    zaqSettingInt = 1,
    zaqSettingString = 3
} zaqSettingType;

/* The record of the path services. The caller owns the record and the buffer. */
typedef struct zaqPathRequest
{
    uint32_t size;
    char16_t* buffer;       /* receives the answer with its terminating NUL */
    int32_t capacity;       /* characters the buffer holds, terminator included */
    const char16_t* suffix; /* "ZAQ/Settings/GetMyConfigFile" only: the extension wanted, without the dot; null for
                               "config" */
} zaqPathRequest;

/* The record of "ZAQ/Settings/Get" and "ZAQ/Settings/Set". The caller owns the record, the key and the buffer. */
typedef struct zaqSettingValue
{
    uint32_t size; /* sizeof(zaqSettingValue); any other value is refused */
    const char16_t* key;
    int32_t type; /* zaqSettingType */
    union {
        int32_t intValue;     /* type 1 */
        const char16_t* text; /* type 3, set: the text */
        char16_t* buffer;     /* type 3, get: the caller's buffer */
    } value;
    int32_t capacity; /* type 3, get: the buffer's size in bytes; on a -1 answer, the size needed */
    zaqSettingsStore store;
} zaqSettingValue;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqPathRequest) == 32, "zaqPathRequest x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPathRequest, buffer) == 8, "buffer");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPathRequest, capacity) == 16, "capacity");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPathRequest, suffix) == 24, "suffix");
ZAQ_STATIC_ASSERT(sizeof(zaqSettingValue) == 48, "zaqSettingValue x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSettingValue, key) == 8, "key");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSettingValue, type) == 16, "type");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSettingValue, value) == 24, "value");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSettingValue, capacity) == 32, "capacity");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSettingValue, store) == 40, "store");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqPathRequest) == 16, "zaqPathRequest x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPathRequest, buffer) == 4, "buffer");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPathRequest, capacity) == 8, "capacity");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPathRequest, suffix) == 12, "suffix");
ZAQ_STATIC_ASSERT(sizeof(zaqSettingValue) == 24, "zaqSettingValue x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSettingValue, key) == 4, "key");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSettingValue, type) == 8, "type");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSettingValue, value) == 12, "value");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSettingValue, capacity) == 16, "capacity");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqSettingValue, store) == 20, "store");
#endif

#ifdef __cplusplus
}
#endif
