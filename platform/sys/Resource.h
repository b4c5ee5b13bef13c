#pragma once

#include "sys/Module.h"

#include <QString>
#include <QStringView>

#include <cstdint>

// Resources of a module. A module's resources are Qt resources under a prefix of its own, named after its file up to
// the first dot: the PNG resource 101 of "mutelist.plug" is ":/mutelist/PNG/101", the named resource "Logo" of the
// program "zaq" is ":/zaq/PNG/Logo". A resource is named by a number or by a text; the two never stand for each
// other.

// The Qt resource path of the resource numbered `id` of type `type` in `module`, or an empty string when the module
// has no such resource.
QString FindResource(HMODULE module, std::uint32_t id, QStringView type);
// The same for the resource named `name`.
QString FindResource(HMODULE module, QStringView name, QStringView type);

// A plug-in record's resource name slot holds the address of a name, or a number up to 0xFFFF carried in the
// pointer value.
inline bool IS_INTRESOURCE(const void* slot)
{
    return (reinterpret_cast<uintptr_t>(slot) >> 16) == 0;
}

// The prefix under which the resources of `module` lie (":/mutelist"), or an empty string for an unknown module.
QString ModuleResourcePrefix(HMODULE module);
