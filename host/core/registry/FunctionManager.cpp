/*
 * Keeps named services. Each name maps to its registrations in order, the first of which answers
 * calls, and a handle map points each handle back to its name's element. Lookups copy the first
 * registration under the shared lock, so CallService runs the handler after the lock is released.
 * Adding and removing take the lock alone and drop a name once its last registration goes.
 */
#include "FunctionManager.h"

#include "HandleSource.h"
#include "HostTable.h"
#include "LogSink.h"
#include "sys/Module.h"

#include <QString>

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <system_error>

CFunctionManager* g_pFunctionManager = nullptr;

namespace {

constexpr std::u16string_view kAboutServiceName = u"ZAQ/AboutShow";

// Uses the view's length, so the text needs no terminator.
QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void LogLockFailure()
{
    CLogSink::WriteLog(QStringLiteral("FNMN"), QStringLiteral("WARNING: There was an error in locking mechanism!"), 0);
}

void LogHandlerException(std::u16string_view name, zaqServiceProc code)
{
    // Logs the module that holds the failing handler, padded to at least eight hex digits.
    const auto module = reinterpret_cast<unsigned long long>(ModuleFromAddress(reinterpret_cast<const void*>(code)));
    CLogSink::WriteLog(QStringLiteral("FNMN"),
                       QString::asprintf("While executing \"%s\" @ MOD 0x%08llX expetion was thrown, please restart",
                                         ToQString(name).toUtf8().constData(), module),
                       0);
}

} // namespace

zaqServiceHandle CFunctionManager::AddService(std::u16string_view name, zaqServiceProc handler)
{
    // Checked before a handle is taken, so a null handler uses up no handle.
    if (handler == nullptr)
        return 0;
    return Append(name, {handler, nullptr, 0, nullptr});
}

zaqServiceHandle CFunctionManager::AddServiceWithOwner(std::u16string_view name, zaqServiceProc ownerHandler,
                                                       void* owner)
{
    if (ownerHandler == nullptr)
        return 0;
    // The owner is handed to the handler as its third argument on every call.
    return Append(name, {nullptr, ownerHandler, 0, owner});
}

zaqServiceHandle CFunctionManager::Append(std::u16string_view name, Registration registration)
{
    // The handle is taken before the lock is held.
    registration.handle = static_cast<zaqServiceHandle>(NextRegistryHandle());
    std::unique_lock guard(m_lock);
    auto service = m_services.find(name);
    if (service == m_services.end())
        service = m_services.emplace(std::u16string(name), Registrations()).first;
    service->second.push_back(registration);
    // A pointer to the map element, which stays in place while other names come and go.
    m_serviceOfHandle.emplace(registration.handle, &*service);
    return registration.handle;
}

std::optional<CFunctionManager::Registration> CFunctionManager::FirstRegistration(std::u16string_view name) const
{
    try {
        std::shared_lock guard(m_lock);
        const auto service = m_services.find(name);
        if (service == m_services.end())
            return std::nullopt;
        // front() is valid because a name's registrations are never empty; the copy lets the
        // caller run the handler after the guard is released.
        return service->second.front();
    } catch (const std::system_error&) {
        LogLockFailure();
        return std::nullopt;
    }
}

std::optional<CFunctionManager::ServiceRecord> CFunctionManager::FindService(std::u16string_view name) const
{
    const std::optional<Registration> first = FirstRegistration(name);
    if (!first)
        return std::nullopt;
    return ServiceRecord{std::u16string(name), first->handler, first->ownerHandler, first->handle, first->owner};
}

int CFunctionManager::ServiceExists(std::u16string_view name) const
{
    return FirstRegistration(name).has_value() ? 1 : 0;
}

zaqResult CFunctionManager::CallService(std::u16string_view name, zaqWParam wParam, zaqLParam lParam) const
{
    const std::optional<Registration> service = FirstRegistration(name);
    if (!service)
        return 0;
    try {
        if (service->handler != nullptr)
            return service->handler(wParam, lParam, nullptr);
        return service->ownerHandler(wParam, lParam, service->owner);
    } catch (...) {
        // An exception is logged and answers 0, the same as a missing service.
        LogHandlerException(name, service->Code());
        return 0;
    }
}

int CFunctionManager::RemoveService(zaqServiceHandle handle)
{
    std::unique_lock guard(m_lock);
    const auto found = m_serviceOfHandle.find(handle);
    if (found == m_serviceOfHandle.end())
        return 0;
    Services::value_type& service = *found->second;
    // The handle map and the registrations are kept in step by Erase and RemoveServicesOfModule,
    // so find_if finds the handle here.
    Erase(service, std::find_if(service.second.begin(), service.second.end(),
                                [handle](const Registration& registration) { return registration.handle == handle; }));
    return 1;
}

int CFunctionManager::RemoveAboutService()
{
    std::unique_lock guard(m_lock);
    const auto service = m_services.find(kAboutServiceName);
    if (service == m_services.end())
        return 0;
    // Only the first registration goes; any later ones under the name stay, and the next one
    // answers calls.
    Erase(*service, service->second.begin());
    return 1;
}

void CFunctionManager::Erase(Services::value_type& service, Registrations::iterator registration)
{
    // The handle is read before erasing invalidates the iterator.
    m_serviceOfHandle.erase(registration->handle);
    service.second.erase(registration);
    // Erasing the name leaves `service` dangling, so nothing uses it afterwards.
    if (service.second.empty())
        m_services.erase(m_services.find(service.first));
}

int CFunctionManager::RemoveServicesOfModule(const void* module)
{
    if (module == nullptr)
        return 0;
    const auto inModule = [module](const Registration& registration) {
        return ModuleFromAddress(reinterpret_cast<const void*>(registration.Code())) == module;
    };
    std::unique_lock guard(m_lock);
    int removed = 0;
    for (auto service = m_services.begin(); service != m_services.end();) {
        Registrations& registrations = service->second;
        // Handles leave the map first, while the matching records are still in the vector.
        for (const Registration& registration : registrations)
            if (inModule(registration))
                m_serviceOfHandle.erase(registration.handle);
        removed += static_cast<int>(std::erase_if(registrations, inModule));
        // Names left empty are dropped, keeping every remaining name non-empty.
        service = registrations.empty() ? m_services.erase(service) : std::next(service);
    }
    return removed;
}

void CreateFunctionManager()
{
    g_pFunctionManager = new CFunctionManager();
    // Called once the manager exists.
    FillServiceSlots(HostTable());
}

void DeleteFunctionManager()
{
    delete g_pFunctionManager;
    g_pFunctionManager = nullptr;
}
