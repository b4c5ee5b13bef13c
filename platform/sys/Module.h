#pragma once

#include <QString>

// A module handle: the base address of a loaded object (the program or a shared library). Code and data addresses
// map to the handle of the object that holds them, so what is kept per module (a plug-in's settings file, its option
// pages, menu items and images) can be keyed by it.
using HMODULE = const void*;

// The handle of the object that contains `address`, or null when no loaded object does.
HMODULE ModuleFromAddress(const void* address);

// The handle of the program itself.
HMODULE GetProgramModule();

// The absolute file path of a loaded object, or an empty string for an unknown handle.
QString GetModuleFileName(HMODULE module);

// The handle of an object the process has already loaded, named by its path or by its bare file name; null when no
// loaded object has that name. Nothing is ever loaded by this call.
HMODULE GetModuleHandle(const QString& name);
