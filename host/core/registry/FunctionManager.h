#pragma once

#include "zaq/zaqTypes.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The service registry: named services that the host and the plug-ins call by name.
// Any thread may look up and call services; lookups, registration and removal share one lock, which is released
// before a handler runs, so a handler may itself register or call services.
class CFunctionManager
{
public:
    struct ServiceRecord
    {
        std::u16string name;
        zaqServiceProc handler = nullptr;
        zaqServiceProc ownerHandler = nullptr;
        zaqServiceHandle handle = 0;
        void* owner = nullptr;
    };

    CFunctionManager() = default;
    virtual ~CFunctionManager() = default;

    zaqServiceHandle AddService(std::u16string_view name, zaqServiceProc handler);
    zaqServiceHandle AddServiceWithOwner(std::u16string_view name, zaqServiceProc ownerHandler, void* owner);

    // A copy of the first record registered under `name` (names match exactly, with case).
    std::optional<ServiceRecord> FindService(std::u16string_view name) const;
    int ServiceExists(std::u16string_view name) const;
    zaqResult CallService(std::u16string_view name, zaqWParam wParam, zaqLParam lParam) const;

    int RemoveService(zaqServiceHandle handle);
    int RemoveAboutService();

    // Removes every service whose handler lies in `module`; returns how many went.
    int RemoveServicesOfModule(const void* module);

private:
    zaqServiceHandle Append(ServiceRecord record);

    mutable std::mutex m_lock;
    std::vector<ServiceRecord> m_services;
};

extern CFunctionManager* g_pFunctionManager;

void CreateFunctionManager();
void DeleteFunctionManager();
