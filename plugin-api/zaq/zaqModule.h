#pragma once
/* The module handle of the plug-in (or program) that includes this header: the address at which the loader mapped
   its ELF header, the same value the host takes as that module's handle. Records that name "the module that holds a
   resource" are given this. */

#include "zaqTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const char __ehdr_start __attribute__((visibility("hidden")));

#define ZAQ_THIS_MODULE ((const void*)&__ehdr_start)

#ifdef __cplusplus
}
#endif
