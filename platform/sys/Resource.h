#pragma once

#include "sys/Module.h"

#include <QString>

#include <cstdint>

// Resources of a module. A module's resources are Qt resources under a prefix of its own, named after its file up to
// the first dot: the PNG resource 101 of "mutelist.plug" is ":/mutelist/PNG/101", the named resource "Logo" of the
// program "zaq" is ":/zaq/PNG/Logo".

// Resource names are texts or small numbers (up to 0xFFFF) carried in the pointer value.
inline bool IS_INTRESOURCE(const void* name)
{
    return (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
}

// The Qt resource path of the resource `name` of type `type` in `module`, or an empty string when the module has no
// such resource.
QString FindResource(HMODULE module, const char16_t* name, const char16_t* type);

// The prefix under which the resources of `module` lie (":/mutelist"), or an empty string for an unknown module.
QString ModuleResourcePrefix(HMODULE module);
