/*
 * Adapts the C slots of the plug-in host table to the service and event registries. Each slot
 * turns a name pointer into a view and forwards the call to g_pFunctionManager or g_pEventManager.
 * While the registry behind it is null, the slot answers 0. HostTable hands out one static table
 * whose slots stay null until FillServiceSlots and FillEventSlots have written them.
 */
#include "HostTable.h"

#include "EventManager.h"
#include "FunctionManager.h"

#include <string_view>

namespace {

std::u16string_view NameOf(const char16_t* name)
{
    // A null name becomes the empty name, so hooking or calling with null acts on "" rather than
    // failing. The tests rely on this when they hook the empty name through the table.
    return name != nullptr ? std::u16string_view(name) : std::u16string_view();
}

zaqServiceHandle CreateServiceSlot(const char16_t* name, zaqServiceProc handler)
{
    // Handle 0 is what a plug-in gets back when no service registry exists yet.
    return g_pFunctionManager != nullptr ? g_pFunctionManager->AddService(NameOf(name), handler) : 0;
}

int32_t DestroyServiceSlot(zaqServiceHandle handle)
{
    return g_pFunctionManager != nullptr ? g_pFunctionManager->RemoveService(handle) : 0;
}

zaqResult CallServiceSlot(const char16_t* name, zaqWParam wParam, zaqLParam lParam)
{
    return g_pFunctionManager != nullptr ? g_pFunctionManager->CallService(NameOf(name), wParam, lParam) : 0;
}

int32_t ServiceExistsSlot(const char16_t* name)
{
    return g_pFunctionManager != nullptr ? g_pFunctionManager->ServiceExists(NameOf(name)) : 0;
}

zaqEventHandle CreateEventSlot(const char16_t* name)
{
    return g_pEventManager != nullptr ? g_pEventManager->AddEvent(NameOf(name)) : 0;
}

int32_t DestroyEventSlot(zaqEventHandle handle)
{
    return g_pEventManager != nullptr ? g_pEventManager->RemoveEvent(handle) : 0;
}

zaqResult NotifyEventSlot(zaqEventHandle handle, zaqWParam wParam, zaqLParam lParam)
{
    // Events are notified by handle, not by name, so no name conversion is needed here.
    return g_pEventManager != nullptr ? g_pEventManager->NotifyEvent(handle, wParam, lParam) : 0;
}

zaqHookHandle HookEventSlot(const char16_t* name, zaqHookProc hook)
{
    return g_pEventManager != nullptr ? g_pEventManager->HookEvent(NameOf(name), hook) : 0;
}

int32_t UnhookEventSlot(zaqHookHandle handle)
{
    return g_pEventManager != nullptr ? g_pEventManager->UnhookEvent(handle) : 0;
}

} // namespace

zaqHostTable* HostTable()
{
    // Value-initialised: every slot is null until the Fill functions run, and the table is never
    // freed.
    static zaqHostTable s_table{};
    return &s_table;
}

void FillServiceSlots(zaqHostTable* table)
{
    table->createService = CreateServiceSlot;
    table->destroyService = DestroyServiceSlot;
    table->callService = CallServiceSlot;
    table->serviceExists = ServiceExistsSlot;
}

void FillEventSlots(zaqHostTable* table)
{
    table->createEvent = CreateEventSlot;
    table->destroyEvent = DestroyEventSlot;
    table->notifyEvent = NotifyEventSlot;
    table->hookEvent = HookEventSlot;
    table->unhookEvent = UnhookEventSlot;
}
