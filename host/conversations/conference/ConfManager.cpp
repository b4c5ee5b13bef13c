/*
 * Exposes the plug-in conference services and keeps the open conference windows they act on. Each
 * service adapter casts the message's wParam and lParam and forwards them to a CConfManager
 * member. The owner pointer registered with each service is the manager itself, and the handle a
 * plug-in holds is the CWndConfHost address returned by Create. The constructor also installs a
 * callback in CPluginEntry so that releasing a module clears the procedures pointing into it. The
 * destructor undoes these steps: it clears the callback, removes the conferences from last to
 * first, then unregisters the services.
 */
#include "ConfManager.h"

#include "FunctionManager.h"
#include "PluginEntry.h"

#include <algorithm>

CConfManager* g_pConfManager = nullptr;

namespace {

// The owner is the `this` the constructor passed to AddServiceWithOwner, so the cast restores the
// registering manager.
CConfManager& Manager(void* owner)
{
    return *static_cast<CConfManager*>(owner);
}

// The value is never dereferenced here; members pass it to Find or compare it with stored
// addresses, so any integer is harmless.
const void* Handle(zaqWParam wParam)
{
    return reinterpret_cast<const void*>(wParam);
}

zaqResult CreateService(zaqWParam wParam, zaqLParam, void* owner)
{
    // The service result is the new host's address, or 0 when the record pointer is null.
    return reinterpret_cast<zaqResult>(Manager(owner).Create(reinterpret_cast<const zaqConference*>(wParam)));
}

zaqResult DestroyService(zaqWParam wParam, zaqLParam, void* owner)
{
    return Manager(owner).Destroy(Handle(wParam));
}

zaqResult DestroyAllService(zaqWParam wParam, zaqLParam, void* owner)
{
    // wParam is an owner value compared with each host's Owner(), so one call closes every
    // conference of that owner.
    return Manager(owner).DestroyAll(wParam);
}

zaqResult SetTitleService(zaqWParam wParam, zaqLParam lParam, void* owner)
{
    Manager(owner).SetTitle(Handle(wParam), reinterpret_cast<const char16_t*>(lParam));
    return 0;
}

zaqResult AddMessageService(zaqWParam wParam, zaqLParam lParam, void* owner)
{
    Manager(owner).AddMessage(Handle(wParam), reinterpret_cast<const zaqConfMessage*>(lParam));
    return 0;
}

zaqResult AddContactService(zaqWParam wParam, zaqLParam lParam, void* owner)
{
    return reinterpret_cast<zaqResult>(
        Manager(owner).AddContact(Handle(wParam), reinterpret_cast<const zaqConfContact*>(lParam)));
}

zaqResult DeleteContactService(zaqWParam wParam, zaqLParam lParam, void* owner)
{
    return Manager(owner).DeleteContact(Handle(wParam), reinterpret_cast<const char16_t*>(lParam));
}

} // namespace

CConfManager::CConfManager()
{
    // Without a registry nothing is registered, m_services stays empty and the destructor has
    // nothing to remove.
    if (g_pFunctionManager != nullptr) {
        const std::pair<const char16_t*, zaqServiceProc> services[] = {
            {ZAQ_SERVICE_CONF_CREATE, CreateService},
            {ZAQ_SERVICE_CONF_DESTROY, DestroyService},
            {ZAQ_SERVICE_CONF_DESTROY_ALL, DestroyAllService},
            {ZAQ_SERVICE_CONF_SET_TITLE, SetTitleService},
            {ZAQ_SERVICE_CONF_ADD_MESSAGE, AddMessageService},
            {ZAQ_SERVICE_CONF_ADD_CONTACT, AddContactService},
            {ZAQ_SERVICE_CONF_DELETE_CONTACT, DeleteContactService},
        };
        for (const auto& [name, handler] : services)
            m_services.push_back(g_pFunctionManager->AddServiceWithOwner(name, handler, this));
    }
    // The lambda captures this; the destructor clears it first so a library released afterwards
    // never calls into a destroyed manager.
    CPluginEntry::SetConferenceProcForgetter([this](const void* module) { ForgetModuleProcedures(module); });
}

CConfManager::~CConfManager()
{
    CPluginEntry::SetConferenceProcForgetter(nullptr);
    // Taking the last element each time avoids shifting the rest of the vector on every erase.
    while (!m_conferences.empty())
        Remove(m_conferences.size() - 1);
    if (g_pFunctionManager != nullptr)
        for (const zaqServiceHandle service : m_services)
            g_pFunctionManager->RemoveService(service);
}

CWndConfHost* CConfManager::Create(const zaqConference* conference)
{
    if (conference == nullptr)
        return nullptr;
    // Hosts live behind unique_ptr, so the vector growing moves the pointers but never the hosts,
    // keeping earlier handles valid.
    m_conferences.push_back(std::make_unique<CWndConfHost>(*conference));
    CWndConfHost* host = m_conferences.back().get();
    host->Open();
    return host;
}

CWndConfHost* CConfManager::Find(const void* handle) const
{
    if (handle == nullptr)
        return nullptr;
    const auto found =
        std::find_if(m_conferences.begin(), m_conferences.end(),
                     [handle](const std::unique_ptr<CWndConfHost>& host) { return host.get() == handle; });
    return found != m_conferences.end() ? found->get() : nullptr;
}

// A conference whose procedure is running (it destroyed its own conference from inside the call) is deleted by the
// event loop once the call has returned.
void CConfManager::Remove(size_t index)
{
    // The host leaves the list before it is torn down, so Find no longer returns it while
    // MarkDestroyed and DestroyWindow run.
    std::unique_ptr<CWndConfHost> host = std::move(m_conferences[index]);
    m_conferences.erase(m_conferences.begin() + static_cast<std::ptrdiff_t>(index));
    host->MarkDestroyed();
    host->DestroyWindow();
    // Inside its own procedure the host cannot be deleted yet: ownership goes to the event loop;
    // otherwise the unique_ptr deletes it on return.
    if (host->InProcedure())
        host.release()->deleteLater();
}

int CConfManager::Destroy(const void* handle)
{
    // Returns 1 for a listed handle and 0 otherwise; a null handle never matches because every
    // stored pointer came from make_unique.
    for (size_t i = 0; i < m_conferences.size(); ++i)
        if (m_conferences[i].get() == handle) {
            Remove(i);
            return 1;
        }
    return 0;
}

int CConfManager::DestroyAll(uintptr_t owner)
{
    // Walking backwards keeps indices below i valid after an erase; with matches at 1 and 2, index
    // 2 is removed, then index 1.
    for (size_t i = m_conferences.size(); i-- > 0;)
        if (m_conferences[i]->Owner() == owner)
            Remove(i);
    return 0;
}

int CConfManager::SetTitle(const void* handle, const char16_t* title)
{
    CWndConfHost* host = Find(handle);
    if (host == nullptr || title == nullptr)
        return 0;
    // The result is 0 whether or not the title was applied.
    host->SetTitle(QString::fromUtf16(title));
    return 0;
}

int CConfManager::AddMessage(const void* handle, const zaqConfMessage* line)
{
    CWndConfHost* host = Find(handle);
    if (host != nullptr && line != nullptr)
        host->AddMessage(*line);
    return 0;
}

CMyTreeNode* CConfManager::AddContact(const void* handle, const zaqConfContact* participant)
{
    CWndConfHost* host = Find(handle);
    // Returns the participant's list row, or null when the handle, the record or the host's chat
    // page is missing.
    if (host == nullptr || participant == nullptr || host->ChatPage() == nullptr)
        return nullptr;
    return host->ChatPage()->AddParticipant(*participant);
}

int CConfManager::DeleteContact(const void* handle, const char16_t* id)
{
    CWndConfHost* host = Find(handle);
    if (host == nullptr || id == nullptr || host->ChatPage() == nullptr)
        return 0;
    // The service result is RemoveParticipant's own result.
    return host->ChatPage()->RemoveParticipant(QString::fromUtf16(id));
}

void CConfManager::ForgetModuleProcedures(const void* module)
{
    // Each open host is told about the module and decides for itself what to clear.
    for (const std::unique_ptr<CWndConfHost>& host : m_conferences)
        host->ForgetProcedureOf(module);
}
