/*
 * Declares what a plug-in library exposes to the host: three exports found by plain name, the
 * information record that queryPlugInfo returns, and the category and load-reason codes.
 * pluginLoad gets a reason and the host's function table, pluginUnload only a reason. The layout
 * checks pin the record's size and offsets for each pointer width, so a moved or added field
 * breaks the build instead of the layout the host reads.
 */
#pragma once
/* The plug-in's three exports, its information record, category, load reason and about procedure. */

#include "zaqHostTable.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stored in zaqPluginInfo.type as a plain uint32_t, so the record's size does not depend on how a
   compiler sizes an enum. */
typedef enum zaqPluginType
{
    zaqPluginUnspecified = 0,
    zaqPluginProtocol = 1,
    zaqPluginOther = 2,
    zaqPluginSmsTransport = 3,
    zaqPluginTool = 4,
    zaqPluginNoGroup = 5,
    zaqPluginVoipTransport = 6,
    zaqPluginProtocolExtension = 7,
    zaqPluginEmail = 8
} zaqPluginType;

/* Passed as the plain int32_t reason of pluginLoad and pluginUnload. */
typedef enum zaqLoadReason
{
    zaqLoadAtStartup = 1,
    zaqLoadByUser = 2,
    zaqLoadHostShutdown = 4
} zaqLoadReason;

typedef void (*zaqAboutProc)(zaqWParam wParam, zaqLParam lParam);

typedef struct zaqPluginInfo
{
    uint32_t size;
    const char16_t* name;
    const char16_t* description;
    const char16_t* rights;
    const char16_t* author;
    const char16_t* authorEmail;
    const char16_t* webPage;
    const char16_t* updateUrl;
    uint64_t reservedVersion;
    uint64_t version;
    uint32_t type;
    zaqAboutProc aboutProc;
    /* Pads the record to 120 bytes on x64 and 80 on x86, as the checks below require. */
    uint8_t reserved[24];
} zaqPluginInfo;

/* Version values: bits 48-63 major, 32-47 minor, 16-31 release, 0-15 build. */
#define ZAQ_MAKE_VERSION(major, minor, release, build)                                                                 \
    (((uint64_t)(major) << 48) | ((uint64_t)(minor) << 32) | ((uint64_t)(release) << 16) | (uint64_t)(build))

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqPluginInfo) == 120, "zaqPluginInfo x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, name) == 8, "name");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, description) == 16, "description");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, rights) == 24, "rights");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, author) == 32, "author");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, authorEmail) == 40, "authorEmail");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, webPage) == 48, "webPage");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, updateUrl) == 56, "updateUrl");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, reservedVersion) == 64, "reservedVersion");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, version) == 72, "version");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, type) == 80, "type");
/* type ends at 84, so four padding bytes put the 8-byte pointer at 88. */
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, aboutProc) == 88, "aboutProc");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, reserved) == 96, "reserved");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqPluginInfo) == 80, "zaqPluginInfo x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, name) == 4, "name");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, updateUrl) == 28, "updateUrl");
/* On x86, size and seven 4-byte pointers end at 32, so the two 64-bit fields sit at 32 and 40
   without padding. */
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, reservedVersion) == 32, "reservedVersion");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, version) == 40, "version");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, type) == 48, "type");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, aboutProc) == 52, "aboutProc");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqPluginInfo, reserved) == 56, "reserved");
#endif

/* The exports, looked up by these undecorated names. */
typedef const zaqPluginInfo*(ZAQ_STDCALL* zaqQueryPlugInfoProc)(zaqWParam, zaqLParam);
typedef int32_t(ZAQ_STDCALL* zaqPluginLoadProc)(int32_t reason, const zaqHostTable* host);
typedef int32_t(ZAQ_STDCALL* zaqPluginUnloadProc)(int32_t reason);

#define ZAQ_EXPORT_QUERY_PLUG_INFO "queryPlugInfo"
#define ZAQ_EXPORT_PLUGIN_LOAD "pluginLoad"
#define ZAQ_EXPORT_PLUGIN_UNLOAD "pluginUnload"

#ifdef __cplusplus
}
#endif
