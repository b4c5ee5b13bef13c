#pragma once

#include "NameIndex.h"

#include "zaq/zaqTypes.h"

#include <string_view>
#include <unordered_map>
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
    // Answers 0 and hooks nothing for a null hook.
    zaqHookHandle HookEvent(std::u16string_view name, zaqHookProc hook);
    int UnhookEvent(zaqHookHandle handle);

    // The handle of the first event made under `name`, 0 when there is none.
    zaqEventHandle FindEvent(std::u16string_view name) const;

    // Runs the hooks of the event's name; the first nonzero hook result ends the walk and is returned.
    zaqResult NotifyEvent(zaqEventHandle handle, zaqWParam wParam, zaqLParam lParam);
    // The same walk by name, without an event record; the host fires most of its own events this way.
    int FireEvent(std::u16string_view name, zaqWParam wParam, zaqLParam lParam);

    // Removes every hook whose code lies in `module`; returns how many went.
    int UnhookModule(const void* module);

private:
    struct HookRecord
    {
        zaqHookProc hook;
        zaqHookHandle handle;
    };
    // What is kept under one name: its hooks in the order they were made, which is the order of their handles, and
    // its events in the order they were made. The entry stays while a walk goes over its hooks, even when every hook
    // and event of the name is gone meanwhile.
    struct NameEntry
    {
        std::vector<HookRecord> hooks;
        std::vector<zaqEventHandle> events;
        int walks = 0;

        bool Unused() const { return hooks.empty() && events.empty() && walks == 0; }
    };
    using Names = NameIndex<NameEntry>;
    using Entry = Names::value_type;

    Entry& EntryOf(std::u16string_view name);
    void ReleaseIfUnused(Entry& entry);

    template <typename OnException> int Walk(Entry& entry, zaqWParam wParam, zaqLParam lParam, OnException onException);
    template <typename OnException>
    static int RunHooks(const std::vector<HookRecord>& hooks, zaqWParam wParam, zaqLParam lParam,
                        OnException onException);

    Names m_names;
    // The entry of each event's and each hook's name (elements of the index stay in place while others come and go).
    std::unordered_map<zaqEventHandle, Entry*> m_entryOfEvent;
    std::unordered_map<zaqHookHandle, Entry*> m_entryOfHook;
};

extern CEventManager* g_pEventManager;

void CreateEventManager();
void DeleteEventManager();
