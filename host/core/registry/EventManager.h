#pragma once

#include "zaq/zaqTypes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The event registry: named events and the hooks that run when an event is notified or fired by name.
// Belongs to the user-interface thread and takes no lock; hooks run in the order they were made.
class CEventManager
{
public:
    CEventManager() = default;
    virtual ~CEventManager() = default;

    zaqEventHandle AddEvent(std::u16string_view name);
    int RemoveEvent(zaqEventHandle handle);
    zaqHookHandle HookEvent(std::u16string_view name, zaqHookProc hook);
    int UnhookEvent(zaqHookHandle handle);

    // Runs the hooks of the event's name; the first nonzero hook result ends the walk and is returned.
    zaqResult NotifyEvent(zaqEventHandle handle, zaqWParam wParam, zaqLParam lParam);
    // The same walk by name, without an event record; the host fires most of its own events this way.
    int FireEvent(std::u16string_view name, zaqWParam wParam, zaqLParam lParam);

    // Removes every hook whose code lies in `module`; returns how many went.
    int UnhookModule(const void* module);

private:
    struct EventRecord
    {
        std::u16string name;
        zaqEventHandle handle;
    };
    struct HookRecord
    {
        std::u16string name;
        zaqHookProc hook;
        zaqHookHandle handle;
    };

    template <typename OnException>
    int RunHooks(const std::u16string& name, zaqWParam wParam, zaqLParam lParam, OnException onException);

    // Where the walk stands after a hook ran: at the hook itself, or before the slot it left.
    ptrdiff_t PositionAfterCall(zaqHookHandle current, ptrdiff_t index) const;

    std::vector<EventRecord> m_events;
    std::vector<HookRecord> m_hooks;
};

extern CEventManager* g_pEventManager;

void CreateEventManager();
void DeleteEventManager();
