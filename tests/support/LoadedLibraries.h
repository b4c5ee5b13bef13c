#pragma once

#include <link.h>

#include <cstring>

// Whether the process has loaded the shared library with this file name (as "libssl.so.3").
inline bool IsLibraryLoaded(const char* fileName)
{
    auto visit = [](dl_phdr_info* info, size_t, void* wanted) {
        const char* path = info->dlpi_name;
        const char* name = std::strrchr(path, '/');
        return std::strcmp(name != nullptr ? name + 1 : path, static_cast<const char*>(wanted)) == 0 ? 1 : 0;
    };
    return dl_iterate_phdr(visit, const_cast<char*>(fileName)) != 0;
}
