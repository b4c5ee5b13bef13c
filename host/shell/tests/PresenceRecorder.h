#pragma once

#include "zaq/zaqContact.h"
#include "zaq/zaqPlugin.h"

#include <cstdint>
#include <vector>

// What a test's protocol was asked to set as its presence, recorded by StatusSet into g_presences.
struct Presence
{
    int32_t status;
    uint32_t flags;
};

inline std::vector<Presence>* g_presences = nullptr;

inline zaqResult StatusSet(zaqWParam wParam, zaqLParam, void*)
{
    const auto* presence = reinterpret_cast<const zaqPresence*>(wParam);
    g_presences->push_back({presence->status, presence->flags});
    return 0;
}
