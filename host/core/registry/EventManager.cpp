/*
 * Keeps named events and their hooks. Each name has one entry in the index holding its hooks and
 * events, and two handle maps point each event and hook handle back to that entry. Entries are
 * made on demand and dropped once they hold nothing and no walk is running over them. NotifyEvent
 * and FireEvent both reach Walk, which pins the entry with a counter while RunHooks calls the
 * hooks in handle order.
 */
#include "EventManager.h"

#include "HandleSource.h"
#include "HostTable.h"
#include "LogSink.h"
#include "sys/Module.h"
#include "zaq/zaqServiceNames.h"

#include <QString>

#include <algorithm>

CEventManager* g_pEventManager = nullptr;

namespace {

void LogNotifyException()
{
    CLogSink::WriteLog(QString(), QStringLiteral("Któraś z wtyczek powoduje problem w systemie zdarzeń."), -2);
}

void LogFireException()
{
    CLogSink::WriteLog(QStringLiteral("EVMN"), QStringLiteral("WARNING: System exeption!"), 5);
}

} // namespace

// Finds or makes the entry of `name`; the returned reference stays good until that entry itself is
// erased.
CEventManager::Entry& CEventManager::EntryOf(std::u16string_view name)
{
    auto found = m_names.find(name);
    if (found == m_names.end())
        found = m_names.emplace(std::u16string(name), NameEntry()).first;
    return *found;
}

// The entry is looked up again by name because erasing needs an iterator; after an erase the
// caller's reference is dangling and must not be used.
void CEventManager::ReleaseIfUnused(Entry& entry)
{
    if (entry.second.Unused())
        m_names.erase(m_names.find(entry.first));
}

zaqEventHandle CEventManager::AddEvent(std::u16string_view name)
{
    // A new handle is taken even when the name already has events, so several events can share one
    // name.
    const zaqEventHandle handle = NextRegistryHandle();
    Entry& entry = EntryOf(name);
    entry.second.events.push_back(handle);
    m_entryOfEvent.emplace(handle, &entry);
    return handle;
}

int CEventManager::RemoveEvent(zaqEventHandle handle)
{
    const auto found = m_entryOfEvent.find(handle);
    if (found == m_entryOfEvent.end())
        return 0;
    Entry& entry = *found->second;
    m_entryOfEvent.erase(found);
    std::erase(entry.second.events, handle);
    // This may erase the entry, so `entry` is not touched after it.
    ReleaseIfUnused(entry);
    return 1;
}

zaqHookHandle CEventManager::HookEvent(std::u16string_view name, zaqHookProc hook)
{
    // Checked before a handle is taken, so a null hook uses up no handle.
    if (hook == nullptr)
        return 0;
    const zaqHookHandle handle = NextRegistryHandle();
    Entry& entry = EntryOf(name);
    entry.second.hooks.push_back({hook, handle});
    m_entryOfHook.emplace(handle, &entry);
    return handle;
}

int CEventManager::UnhookEvent(zaqHookHandle handle)
{
    const auto found = m_entryOfHook.find(handle);
    if (found == m_entryOfHook.end())
        return 0;
    Entry& entry = *found->second;
    m_entryOfHook.erase(found);
    std::erase_if(entry.second.hooks, [handle](const HookRecord& record) { return record.handle == handle; });
    ReleaseIfUnused(entry);
    return 1;
}

zaqEventHandle CEventManager::FindEvent(std::u16string_view name) const
{
    const auto found = m_names.find(name);
    // A name that only has hooks has an entry but no event, and also answers 0.
    if (found == m_names.end() || found->second.events.empty())
        return 0;
    return found->second.events.front();
}

template <typename OnException>
int CEventManager::Walk(Entry& entry, zaqWParam wParam, zaqLParam lParam, OnException onException)
{
    // The counter keeps the entry alive when a hook removes the name's last hook and event; nested
    // walks on the same name each add one.
    ++entry.second.walks;
    const int result = RunHooks(entry.second.hooks, wParam, lParam, onException);
    --entry.second.walks;
    ReleaseIfUnused(entry);
    return result;
}

template <typename OnException>
int CEventManager::RunHooks(const std::vector<HookRecord>& hooks, zaqWParam wParam, zaqLParam lParam,
                            OnException onException)
{
    // A hook may hook and unhook while the walk runs, itself and others included. Hooks are kept in rising handle
    // order, so the walk goes on at the first hook made after the one just called, wherever that one now stands.
    const auto after = [&hooks](zaqHookHandle called) {
        return std::upper_bound(hooks.begin(), hooks.end(), called,
                                [](zaqHookHandle handle, const HookRecord& record) { return handle < record.handle; });
    };
    for (auto next = hooks.begin(); next != hooks.end();) {
        // Copied because a hook may add hooks, which can reallocate the vector that `next` points
        // into.
        const HookRecord current = *next;
        int32_t result = 0;
        try {
            // An exception leaves result at 0, so the walk goes on with the next hook.
            result = current.hook(wParam, lParam, nullptr);
        } catch (...) {
            onException();
        }
        if (result != 0)
            return result;
        // Example: hooks 3, 5 and 8 run; hook 5 unhooks itself and 3, leaving only 8, and
        // upper_bound of 5 finds 8. Hooks made during the walk get higher handles, so they are run
        // in the same walk.
        next = after(current.handle);
    }
    return 0;
}

zaqResult CEventManager::NotifyEvent(zaqEventHandle handle, zaqWParam wParam, zaqLParam lParam)
{
    // An event that does not exist has an empty name, and the hooks of that name run.
    const auto event = m_entryOfEvent.find(handle);
    if (event != m_entryOfEvent.end())
        return Walk(*event->second, wParam, lParam, LogNotifyException);
    // Handle 0, which failed calls hand out, also lands here.
    const auto unnamed = m_names.find(std::u16string_view());
    if (unnamed == m_names.end())
        return 0;
    return Walk(*unnamed, wParam, lParam, LogNotifyException);
}

int CEventManager::FireEvent(std::u16string_view name, zaqWParam wParam, zaqLParam lParam)
{
    const auto found = m_names.find(name);
    if (found == m_names.end())
        return 0;
    return Walk(*found, wParam, lParam, LogFireException);
}

int CEventManager::UnhookModule(const void* module)
{
    if (module == nullptr)
        return 0;
    const auto inModule = [module](const HookRecord& record) {
        return ModuleFromAddress(reinterpret_cast<const void*>(record.hook)) == module;
    };
    int removed = 0;
    for (auto entry = m_names.begin(); entry != m_names.end();) {
        std::vector<HookRecord>& hooks = entry->second.hooks;
        for (const HookRecord& record : hooks)
            if (inModule(record))
                m_entryOfHook.erase(record.handle);
        removed += static_cast<int>(std::erase_if(hooks, inModule));
        // An entry that still has events is never Unused, so the pointers in the event map stay
        // valid; an entry pinned by a running walk stays too.
        entry = entry->second.Unused() ? m_names.erase(entry) : std::next(entry);
    }
    return removed;
}

void CreateEventManager()
{
    g_pEventManager = new CEventManager();
    FillEventSlots(HostTable());
    // Registered at start so FindEvent can find the plug-ins-loaded event by name.
    g_pEventManager->AddEvent(ZAQ_EVENT_PLUGINS_LOADED);
}

void DeleteEventManager()
{
    delete g_pEventManager;
    g_pEventManager = nullptr;
}
