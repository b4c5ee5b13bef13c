#pragma once

#include <atomic>
#include <cstdint>

// Handles of services, events and hooks: unique and nonzero for the life of the process, so that destroying or
// unhooking by one handle can never reach another module's record. Each handle is above every earlier one, so records
// appended as they are made stay in rising handle order.
inline intptr_t NextRegistryHandle()
{
    static std::atomic<intptr_t> s_lastHandle{0};
    return ++s_lastHandle;
}
