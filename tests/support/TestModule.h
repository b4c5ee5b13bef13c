#pragma once

#include "sys/Module.h"

// The test program's own module, which holds the dialog templates and images a test registers.
inline HMODULE TestModule()
{
    return ModuleFromAddress(reinterpret_cast<const void*>(&TestModule));
}
