#include "FunctionManager.h"

#include "HandleSource.h"
#include "HostTable.h"
#include "LogSink.h"
#include "sys/Module.h"

#include <QString>

#include <algorithm>
#include <system_error>

CFunctionManager* g_pFunctionManager = nullptr;

namespace {

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

HMODULE ModuleOfRecord(const CFunctionManager::ServiceRecord& record)
{
    const zaqServiceProc code = record.handler != nullptr ? record.handler : record.ownerHandler;
    return ModuleFromAddress(reinterpret_cast<const void*>(code));
}

void LogLockFailure()
{
    CLogSink::WriteLog(QStringLiteral("FNMN"), QStringLiteral("WARNING: There was an error in locking mechanism!"), 0);
}

} // namespace

zaqServiceHandle CFunctionManager::AddService(std::u16string_view name, zaqServiceProc handler)
{
    return Append({std::u16string(name), handler, nullptr, 0, nullptr});
}

zaqServiceHandle CFunctionManager::AddServiceWithOwner(std::u16string_view name, zaqServiceProc ownerHandler,
                                                       void* owner)
{
    return Append({std::u16string(name), nullptr, ownerHandler, 0, owner});
}

zaqServiceHandle CFunctionManager::Append(ServiceRecord record)
{
    record.handle = static_cast<zaqServiceHandle>(NextRegistryHandle());
    const zaqServiceHandle handle = record.handle;
    std::lock_guard guard(m_lock);
    m_services.push_back(std::move(record));
    return handle;
}

std::optional<CFunctionManager::ServiceRecord> CFunctionManager::FindService(std::u16string_view name) const
{
    try {
        std::lock_guard guard(m_lock);
        const auto found = std::find_if(m_services.begin(), m_services.end(),
                                        [name](const ServiceRecord& record) { return record.name == name; });
        if (found == m_services.end())
            return std::nullopt;
        return *found;
    } catch (const std::system_error&) {
        LogLockFailure();
        return std::nullopt;
    }
}

int CFunctionManager::ServiceExists(std::u16string_view name) const
{
    return FindService(name).has_value() ? 1 : 0;
}

zaqResult CFunctionManager::CallService(std::u16string_view name, zaqWParam wParam, zaqLParam lParam) const
{
    const std::optional<ServiceRecord> record = FindService(name);
    if (!record)
        return 0;
    try {
        if (record->handler != nullptr)
            return record->handler(wParam, lParam, nullptr);
        return record->ownerHandler(wParam, lParam, record->owner);
    } catch (...) {
        const auto module = reinterpret_cast<unsigned long long>(ModuleOfRecord(*record));
        CLogSink::WriteLog(
            QStringLiteral("FNMN"),
            QString::asprintf("While executing \"%s\" @ MOD 0x%08llX expetion was thrown, please restart",
                              ToQString(name).toUtf8().constData(), module),
            0);
        return 0;
    }
}

int CFunctionManager::RemoveService(zaqServiceHandle handle)
{
    std::lock_guard guard(m_lock);
    const auto found = std::find_if(m_services.begin(), m_services.end(),
                                    [handle](const ServiceRecord& record) { return record.handle == handle; });
    if (found == m_services.end())
        return 0;
    m_services.erase(found);
    return 1;
}

int CFunctionManager::RemoveAboutService()
{
    std::lock_guard guard(m_lock);
    const auto found = std::find_if(m_services.begin(), m_services.end(),
                                    [](const ServiceRecord& record) { return record.name == u"ZAQ/AboutShow"; });
    if (found == m_services.end())
        return 0;
    m_services.erase(found);
    return 1;
}

int CFunctionManager::RemoveServicesOfModule(const void* module)
{
    if (module == nullptr)
        return 0;
    std::lock_guard guard(m_lock);
    return static_cast<int>(
        std::erase_if(m_services, [module](const ServiceRecord& record) { return ModuleOfRecord(record) == module; }));
}

void CreateFunctionManager()
{
    g_pFunctionManager = new CFunctionManager();
    FillServiceSlots(HostTable());
}

void DeleteFunctionManager()
{
    delete g_pFunctionManager;
    g_pFunctionManager = nullptr;
}
