/*
 * Keeps the registered transports and the SMS profiles, and exposes them to plug-ins through three
 * services and to the user interface through ISmsProfileRegistry. The constructor registers the
 * services, loads the profiles and installs the remover CPluginEntry calls when a module goes; the
 * destructor undoes these, saves the profiles and removes each transport. Every removal goes
 * through RemoveTransport, which ends and joins the sends using that procedure before returning,
 * so no send through it is left running.
 */
#include "SmsTransportManager.h"

#include "FunctionManager.h"
#include "LogSink.h"
#include "PluginEntry.h"
#include "SmsProfilesFile.h"
#include "SmsSendThread.h"
#include "WndSmsProfileName.h"

#include "ListCtrl.h"
#include "sys/Module.h"

#include <limits>

CSmsTransportManager* g_pSmsTransportManager = nullptr;
ISmsProfileRegistry* g_pSmsProfiles = nullptr;

namespace {

constexpr int kNameColumn = 0;
constexpr int kTransportColumn = 1;
constexpr int kTransportIdColumn = 2;
constexpr int kConfigColumn = 3;

const QString kNoTransport = QStringLiteral("<< BRAK TRANSPORTU >>");

// A null procedure never counts as lying in a module.
bool LiesIn(const void* code, const void* module)
{
    return code != nullptr && ModuleFromAddress(code) == module;
}

// A transport's editor is plug-in code: whatever it throws stays here, and its edit is refused.
size_t RunConfigure(zaqSmsConfigureProc configure, uint8_t* data, size_t length, size_t capacity)
{
    // The answer is the length the procedure leaves in config.length; the largest size_t marks a
    // throw.
    zaqSmsProfileConfig config{};
    config.size = sizeof(zaqSmsProfileConfig);
    config.data = data;
    config.capacity = static_cast<uint32_t>(capacity);
    config.length = static_cast<uint32_t>(length);
    try {
        configure(&config, nullptr);
    } catch (...) {
        CLogSink::WriteLog(QString(), QStringLiteral("WARNING: SMS transport configure procedure failed"), 0);
        return std::numeric_limits<size_t>::max();
    }
    return config.length;
}

} // namespace

CSmsTransportManager::CSmsTransportManager(const QString& path) : m_strPath(path)
{
    // Services are registered before the profiles load; without a function manager nothing is
    // registered and the destructor has no handles to remove.
    RegisterServices();
    m_profiles = LoadSmsProfiles(m_strPath);
    g_pSmsProfiles = this;
    CPluginEntry::SetSmsTransportRemover([this](const void* module) { return RemoveModuleTransports(module); });
}

CSmsTransportManager::~CSmsTransportManager()
{
    // Unhooked first so the module remover cannot reach this object while it is being torn down.
    CPluginEntry::SetSmsTransportRemover(nullptr);
    if (g_pSmsProfiles == this)
        g_pSmsProfiles = nullptr;
    if (g_pFunctionManager != nullptr)
        for (const zaqServiceHandle handle : m_services)
            g_pFunctionManager->RemoveService(handle);
    SaveSmsProfiles(m_strPath, m_profiles);
    // Removing from the back avoids shifting the remaining entries; each removal ends and joins
    // the sends through that transport.
    while (!m_transports.empty())
        RemoveTransport(m_transports.size() - 1);
}

void CSmsTransportManager::RegisterServices()
{
    if (g_pFunctionManager == nullptr)
        return;
    // The services carry this as owner and each lambda casts it back; Register ignores a null
    // record and always answers 0.
    const auto registerTransport = [](zaqWParam wParam, zaqLParam, void* owner) -> zaqResult {
        if (wParam != 0)
            static_cast<CSmsTransportManager*>(owner)->Register(*reinterpret_cast<const zaqSmsTransport*>(wParam));
        return 0;
    };
    // Answers 1 when a transport of that id was removed, 0 otherwise or for a null id.
    const auto unregisterTransport = [](zaqWParam wParam, zaqLParam, void* owner) -> zaqResult {
        if (wParam == 0)
            return 0;
        return static_cast<CSmsTransportManager*>(owner)->Unregister(
            QString::fromUtf16(reinterpret_cast<const char16_t*>(wParam)));
    };
    const auto enumerate = [](zaqWParam wParam, zaqLParam lParam, void* owner) -> zaqResult {
        return static_cast<const CSmsTransportManager*>(owner)->Enumerate(reinterpret_cast<zaqSmsProfileEntry*>(wParam),
                                                                          lParam);
    };
    m_services.push_back(g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_SMST_REGISTER, registerTransport, this));
    m_services.push_back(
        g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_SMST_UNREGISTER, unregisterTransport, this));
    m_services.push_back(g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_SMST_ENUMERATE, enumerate, this));
}

void CSmsTransportManager::Register(const zaqSmsTransport& record)
{
    // Appended without a check for an existing id, so the same id can be registered twice;
    // FindTransport and Unregister act on the first.
    m_transports.push_back(CSmsTransportEntry::FromRecord(record));
}

int CSmsTransportManager::Unregister(const QString& id)
{
    for (size_t index = 0; index < m_transports.size(); ++index) {
        if (m_transports[index].id == id) {
            RemoveTransport(index);
            return 1;
        }
    }
    return 0;
}

// The plug-in removes its transport just before its library goes: a send through it is ended and waited for first.
void CSmsTransportManager::RemoveTransport(size_t index)
{
    // Copied before erasing, since erase moves later entries over the referenced one;
    // EndSendsThrough also ends sends of any other transport sharing the same procedure.
    const CSmsTransportEntry entry = m_transports[index];
    m_transports.erase(m_transports.begin() + static_cast<std::ptrdiff_t>(index));
    CSmsSendThread::EndSendsThrough(entry.send);
}

// The caller's array holds `capacity` entries; the answer is the number of profiles whatever it holds.
int CSmsTransportManager::Enumerate(zaqSmsProfileEntry* entries, zaqLParam capacity) const
{
    const int count = GetProfileCount();
    // A null array or non-positive capacity is a count query. Example: five profiles and capacity
    // 3 fill three entries and still answer 5.
    if (entries == nullptr || capacity <= 0)
        return count;
    const size_t filled = std::min(m_profiles.size(), static_cast<size_t>(capacity));
    for (size_t index = 0; index < filled; ++index) {
        const CSmsProfile& profile = m_profiles[index];
        entries[index].config = reinterpret_cast<const char16_t*>(profile.config.utf16());
        entries[index].transportId = reinterpret_cast<const char16_t*>(profile.transportId.utf16());
        entries[index].name = reinterpret_cast<const char16_t*>(profile.name.utf16());
    }
    return count;
}

const CSmsTransportEntry* CSmsTransportManager::FindTransport(const QString& id) const
{
    for (const CSmsTransportEntry& entry : m_transports)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

int CSmsTransportManager::RemoveModuleTransports(const void* module)
{
    int removed = 0;
    // Walking from the back keeps unvisited indexes valid after an erase: with entries 0 to 2 and
    // entry 2 removed, entries 1 and 0 are still where they were.
    for (size_t index = m_transports.size(); index-- > 0;) {
        const CSmsTransportEntry& entry = m_transports[index];
        // A transport counts as the module's when either of its procedures lies in it.
        if (LiesIn(reinterpret_cast<const void*>(entry.send), module) ||
            LiesIn(reinterpret_cast<const void*>(entry.configure), module)) {
            RemoveTransport(index);
            ++removed;
        }
    }
    return removed;
}

void CSmsTransportManager::FillOptionsList(CListCtrl* list)
{
    if (list == nullptr)
        return;
    list->DeleteAllItems();
    for (const CSmsProfile& profile : m_profiles) {
        const CSmsTransportEntry* transport = FindTransport(profile.transportId);
        const int row = list->InsertItem(list->GetItemCount(), profile.name);
        // A profile whose transport is not registered shows kNoTransport but keeps its transport
        // id in its own column, so taking the list back loses nothing.
        list->SetItemText(row, kTransportColumn, transport != nullptr ? transport->name : kNoTransport);
        list->SetItemText(row, kTransportIdColumn, profile.transportId);
        list->SetItemText(row, kConfigColumn, profile.config);
    }
}

void CSmsTransportManager::TakeOptionsList(CListCtrl* list)
{
    if (list == nullptr)
        return;
    // The list replaces the profiles wholesale; the transport-name column is display only and is
    // not read back.
    m_profiles.clear();
    for (int row = 0; row < list->GetItemCount(); ++row)
        m_profiles.push_back({list->GetItemText(row, kNameColumn), list->GetItemText(row, kTransportIdColumn),
                              list->GetItemText(row, kConfigColumn)});
    // What the user confirmed outlives a crash; shutdown writes the file once more.
    SaveSmsProfiles(m_strPath, m_profiles);
}

ISmsProfileRegistry::ConfigureProc CSmsTransportManager::FindConfigure(const QString& transportId)
{
    const CSmsTransportEntry* transport = FindTransport(transportId);
    if (transport == nullptr || transport->configure == nullptr)
        return {};
    // Only the procedure pointer is captured, not a pointer into m_transports, which a later
    // registration could reallocate.
    const zaqSmsConfigureProc configure = transport->configure;
    return [configure](uint8_t* data, size_t length, size_t capacity) {
        return RunConfigure(configure, data, length, capacity);
    };
}

bool CSmsTransportManager::AskProfileName(CWnd* parent, QString& name, QString& transportId, QString& transportName)
{
    CWndSmsProfileName dialog(*this, true, parent);
    // Leaves the out parameters untouched when the dialog is cancelled.
    if (dialog.DoModal() != IDOK)
        return false;
    name = dialog.m_strName;
    transportId = dialog.m_strTransportId;
    transportName = dialog.m_strTransportName;
    return true;
}
