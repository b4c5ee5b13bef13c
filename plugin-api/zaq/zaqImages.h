#pragma once
/* The host's image store: loading a plug-in's PNG resource ("ZAQ/Graph/Load") and a network's icon set
   ("ZAQ/Graph/LoadIS").

   A plug-in's PNG resources are Qt resources under a prefix named after the plug-in's file up to its first dot: the
   resource 101 of "mutelist.plug" is ":/mutelist/PNG/101", a resource named "Away" is ":/mutelist/PNG/Away". The
   plug-in passes its own module handle (ZAQ_THIS_MODULE, zaqModule.h) with the name or number. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZAQ_SERVICE_GRAPH_LOAD u"ZAQ/Graph/Load"
#define ZAQ_SERVICE_GRAPH_LOAD_IS u"ZAQ/Graph/LoadIS"

/* The record of "ZAQ/Graph/Load" (wParam). Answers 1 when the image exists already or was loaded, else 0. */
typedef struct zaqImageLoad
{
    uint32_t size;
    const char16_t* id;       /* image id, e.g. "IGNR/Icon16" */
    void* reserved1[2];       /* not read; 0 */
    int32_t reserved2[2];     /* not read; 0 */
    void* reserved3;          /* not read; 0 */
    const char16_t* resource; /* PNG resource name, or a number up to 0xFFFF carried in the pointer value */
    const void* module;       /* the module that holds the resource */
} zaqImageLoad;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqImageLoad) == 64, "zaqImageLoad x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqImageLoad, id) == 8, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqImageLoad, reserved1) == 16, "reserved1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqImageLoad, resource) == 48, "resource");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqImageLoad, module) == 56, "module");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqImageLoad) == 36, "zaqImageLoad x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqImageLoad, id) == 4, "id");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqImageLoad, reserved1) == 8, "reserved1");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqImageLoad, resource) == 28, "resource");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqImageLoad, module) == 32, "module");
#endif

/* Flags of zaqIconSetLoad. */
enum
{
    zaqIconSetFromTheme = 2 /* look in the theme folders ("userTheme/set<prefix>/", then "theme/set<prefix>/") */
};

/* The record of "ZAQ/Graph/LoadIS" (wParam). Each status s is loaded from the file "<prefix><status name>.png" as the
   image "<prefix>/Icon/<status name>", each overlay o from "<prefix><overlay name>.png" as "<prefix>/Overlay/<name>".
   Answers 1 when a set with that id exists already, else 0 after building it. */
typedef struct zaqIconSetLoad
{
    uint32_t size;          /* 72 on x64, 40 on x86 */
    const char16_t* folder; /* folder ending with '/'; used only without zaqIconSetFromTheme */
    uint32_t flags;
    const int32_t* statuses; /* status numbers */
    int32_t statusCount;
    const int32_t* overlays; /* overlay numbers */
    int32_t overlayCount;
    int32_t placement;      /* 1 in the item's left row of icons, 2 at its right edge */
    const char16_t* setId;  /* e.g. "TLEN/Icon" */
    const char16_t* prefix; /* as a rule the network's class, e.g. "TLEN" */
} zaqIconSetLoad;

#if ZAQ_ABI_64
ZAQ_STATIC_ASSERT(sizeof(zaqIconSetLoad) == 72, "zaqIconSetLoad x64 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, folder) == 8, "folder");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, flags) == 16, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, statuses) == 24, "statuses");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, statusCount) == 32, "statusCount");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, overlays) == 40, "overlays");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, overlayCount) == 48, "overlayCount");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, placement) == 52, "placement");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, setId) == 56, "setId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, prefix) == 64, "prefix");
#elif ZAQ_ABI_32
ZAQ_STATIC_ASSERT(sizeof(zaqIconSetLoad) == 40, "zaqIconSetLoad x86 size");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, folder) == 4, "folder");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, flags) == 8, "flags");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, statuses) == 12, "statuses");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, statusCount) == 16, "statusCount");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, overlays) == 20, "overlays");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, overlayCount) == 24, "overlayCount");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, placement) == 28, "placement");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, setId) == 32, "setId");
ZAQ_STATIC_ASSERT(__builtin_offsetof(zaqIconSetLoad, prefix) == 36, "prefix");
#endif

#ifdef __cplusplus
}
#endif
