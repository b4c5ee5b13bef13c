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

template <typename Record> int EraseFirstWithHandle(std::vector<Record>& records, intptr_t handle)
{
    const auto found = std::find_if(records.begin(), records.end(),
                                    [handle](const Record& record) { return record.handle == handle; });
    if (found == records.end())
        return 0;
    records.erase(found);
    return 1;
}

} // namespace

zaqEventHandle CEventManager::AddEvent(std::u16string_view name)
{
    const zaqEventHandle handle = NextRegistryHandle();
    m_events.push_back({std::u16string(name), handle});
    return handle;
}

int CEventManager::RemoveEvent(zaqEventHandle handle)
{
    return EraseFirstWithHandle(m_events, handle);
}

zaqHookHandle CEventManager::HookEvent(std::u16string_view name, zaqHookProc hook)
{
    const zaqHookHandle handle = NextRegistryHandle();
    m_hooks.push_back({std::u16string(name), hook, handle});
    return handle;
}

int CEventManager::UnhookEvent(zaqHookHandle handle)
{
    return EraseFirstWithHandle(m_hooks, handle);
}

template <typename OnException>
int CEventManager::RunHooks(const std::u16string& name, zaqWParam wParam, zaqLParam lParam, OnException onException)
{
    // Hooks may hook and unhook while the walk runs: the length is read again before every step, and the walk goes
    // on after the hook just called even when the hooks before it moved.
    for (ptrdiff_t index = 0; index < static_cast<ptrdiff_t>(m_hooks.size()); ++index) {
        if (m_hooks[index].name != name)
            continue;
        const zaqHookProc hook = m_hooks[index].hook;
        const zaqHookHandle current = m_hooks[index].handle;
        int32_t result = 0;
        try {
            result = hook(wParam, lParam, nullptr);
        } catch (...) {
            onException();
            result = 0;
        }
        if (result != 0)
            return result;
        index = PositionAfterCall(current, index);
    }
    return 0;
}

ptrdiff_t CEventManager::PositionAfterCall(zaqHookHandle current, ptrdiff_t index) const
{
    const auto found = std::find_if(m_hooks.begin(), m_hooks.end(),
                                    [current](const HookRecord& record) { return record.handle == current; });
    if (found != m_hooks.end())
        return found - m_hooks.begin();
    return index - 1;
}

zaqResult CEventManager::NotifyEvent(zaqEventHandle handle, zaqWParam wParam, zaqLParam lParam)
{
    std::u16string name;
    const auto found = std::find_if(m_events.begin(), m_events.end(),
                                    [handle](const EventRecord& record) { return record.handle == handle; });
    if (found != m_events.end())
        name = found->name;
    return RunHooks(name, wParam, lParam, [] {
        CLogSink::WriteLog(QString(), QStringLiteral("Któraś z wtyczek powoduje problem w systemie zdarzeń."), -2);
    });
}

int CEventManager::FireEvent(std::u16string_view name, zaqWParam wParam, zaqLParam lParam)
{
    return RunHooks(std::u16string(name), wParam, lParam,
                    [] { CLogSink::WriteLog(QStringLiteral("EVMN"), QStringLiteral("WARNING: System exeption!"), 5); });
}

int CEventManager::UnhookModule(const void* module)
{
    if (module == nullptr)
        return 0;
    return static_cast<int>(std::erase_if(m_hooks, [module](const HookRecord& record) {
        return ModuleFromAddress(reinterpret_cast<const void*>(record.hook)) == module;
    }));
}

void CreateEventManager()
{
    g_pEventManager = new CEventManager();
    FillEventSlots(HostTable());
    g_pEventManager->AddEvent(ZAQ_EVENT_PLUGINS_LOADED);
}

void DeleteEventManager()
{
    delete g_pEventManager;
    g_pEventManager = nullptr;
}
