#pragma once
/* Basic types of the plug-in interface, shared by the host and every plug-in.
   Strings are NUL-terminated UTF-16 (char16_t); Linux wchar_t is 32-bit and never crosses the interface. */

#include <stdint.h>

#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
#define ZAQ_EXTERN_C extern "C"
#else
#define ZAQ_EXTERN_C
#endif

#define ZAQ_EXPORT __attribute__((visibility("default")))

/* The 32-bit build calls the plug-in exports with the standard-call convention; 64-bit has only one. */
#if defined(__i386__)
#define ZAQ_STDCALL __attribute__((stdcall))
#else
#define ZAQ_STDCALL
#endif

#define ZAQ_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#ifdef __cplusplus
#undef ZAQ_STATIC_ASSERT
#define ZAQ_STATIC_ASSERT(condition, message) static_assert(condition, message)
#endif

#if defined(__x86_64__) || defined(__aarch64__)
#define ZAQ_ABI_64 1
#elif defined(__i386__)
#define ZAQ_ABI_32 1
#endif

typedef uintptr_t zaqWParam;
typedef intptr_t zaqLParam;
typedef intptr_t zaqResult;

typedef uintptr_t zaqServiceHandle;
typedef intptr_t zaqEventHandle;
typedef intptr_t zaqHookHandle;

/* A service handler. `owner` is the owner object of a service registered with one; otherwise it carries no value. */
typedef zaqResult (*zaqServiceProc)(zaqWParam wParam, zaqLParam lParam, void* owner);

/* An event hook. A nonzero result stops the notification and is returned to the notifier. */
typedef int32_t (*zaqHookProc)(zaqWParam wParam, zaqLParam lParam, void* reserved);
