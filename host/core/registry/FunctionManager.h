#pragma once

#include "NameIndex.h"
#include "WriterFirstMutex.h"

#include "zaq/zaqTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The service registry: named services that the host and the plug-ins call by name.
// Any thread may look up and call services; lookups share the registry's lock, registration and removal hold it
// alone, ahead of lookups that come after them. The lock is released before a handler runs, so a handler may itself
// register or call services.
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

    // Both answer 0 and register nothing for a null handler.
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
    // One registration under a name; the name itself is the key it is kept under.
    struct Registration
    {
        zaqServiceProc handler;
        zaqServiceProc ownerHandler;
        zaqServiceHandle handle;
        void* owner;

        zaqServiceProc Code() const { return handler != nullptr ? handler : ownerHandler; }
    };
    // The registrations of one name in registration order, never empty: the first one answers calls.
    using Registrations = std::vector<Registration>;
    using Services = NameIndex<Registrations>;

    zaqServiceHandle Append(std::u16string_view name, Registration registration);
    std::optional<Registration> FirstRegistration(std::u16string_view name) const;
    void Erase(Services::value_type& service, Registrations::iterator registration);

    mutable CWriterFirstMutex m_lock;
    Services m_services;
    // Where each handle's registration is kept (elements of the index stay in place while others come and go).
    std::unordered_map<zaqServiceHandle, Services::value_type*> m_serviceOfHandle;
};

extern CFunctionManager* g_pFunctionManager;

void CreateFunctionManager();
void DeleteFunctionManager();
