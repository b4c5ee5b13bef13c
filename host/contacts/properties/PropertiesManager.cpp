/*
 * Manages contact property windows. The constructor registers three services; each one casts its
 * wParam and lParam back to a request or page record and forwards it to the owning manager. It
 * also creates an event and installs removal callbacks with the protocol manager and the plugin
 * entry. Windows are owned through unique_ptr, found by contact, and reused. Static pages are kept
 * separately and copied into a window when it is created for a contact of the matching account.
 * The removal callbacks drop pages and windows when an account or a module goes away.
 */
#include "PropertiesManager.h"

#include "ContactRef.h"
#include "WndProperties.h"

#include "EventManager.h"
#include "FunctionManager.h"
#include "PluginEntry.h"
#include "ProtocolManager.h"

#include <algorithm>

CPropertiesManager* g_pPropertiesManager = nullptr;

namespace {

constexpr uint32_t kEditFlags =
    zaqPropertiesOkButton | zaqPropertiesApplyButton | zaqPropertiesCancelButton | zaqPropertiesStaticPages;
constexpr uint32_t kAddFlags = zaqPropertiesAddButton | zaqPropertiesCancelButton | zaqPropertiesStaticPages;

CPropertiesManager* Owner(void* owner)
{
    return static_cast<CPropertiesManager*>(owner);
}

zaqResult PerformAction(zaqWParam wParam, zaqLParam lParam, void* owner)
{
    const auto* request = reinterpret_cast<const zaqPropertiesRequest*>(lParam);
    // Only wParam 1 with a request opens a window. Every call answers 0.
    if (wParam == 1 && request != nullptr)
        Owner(owner)->OpenWindow(*request);
    return 0;
}

zaqResult PageAdd(zaqWParam wParam, zaqLParam lParam, void* owner)
{
    const auto* page = reinterpret_cast<const zaqPropertyPage*>(wParam);
    if (page != nullptr)
        Owner(owner)->AddPage(*page, reinterpret_cast<const void*>(lParam));
    return 0;
}

zaqResult StaticPageAdd(zaqWParam wParam, zaqLParam, void* owner)
{
    const auto* page = reinterpret_cast<const zaqPropertyPage*>(wParam);
    if (page != nullptr)
        Owner(owner)->AddStaticPage(*page);
    return 0;
}

bool SameContact(const CContactRef& contact, const zaqContactId& other)
{
    const QString contactId = FromUtf16(other.contactId);
    // All three fields must match, and a window whose contact id is null never matches.
    return other.contactId != nullptr && !contact.contactId.isNull() && contact.contactId == contactId &&
           contact.netClass == FromUtf16(other.netClass) && contact.netId == other.netId;
}

} // namespace

CPropertiesManager::CPropertiesManager()
{
    if (g_pFunctionManager != nullptr) {
        m_services.push_back(
            g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_PROPERTIES_PERFORM_ACTION, PerformAction, this));
        m_services.push_back(g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_PROPERTIES_PAGE_ADD, PageAdd, this));
        m_services.push_back(
            g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_PROPERTIES_STATIC_PAGE_ADD, StaticPageAdd, this));
    }
    if (g_pEventManager != nullptr)
        m_event = g_pEventManager->AddEvent(ZAQ_EVENT_PROPERTIES_ADD_PAGES);
    if (g_pProtocolManager != nullptr)
        g_pProtocolManager->SetPropertyPageRemover(
            [this](const QString& netClass, int32_t netId) { RemoveProtocolPages(netClass, netId); });
    CPluginEntry::SetPropertyPageRemover([this](const void* module) { RemoveModulePages(module); });
}

CPropertiesManager::~CPropertiesManager()
{
    // The callbacks capture this, so they are cleared first so the other managers cannot call back
    // into an object being destroyed.
    CPluginEntry::SetPropertyPageRemover(nullptr);
    if (g_pProtocolManager != nullptr)
        g_pProtocolManager->SetPropertyPageRemover(nullptr);
    for (const auto& window : m_windows)
        if (window->GetSafeHwnd() != nullptr)
            window->DestroyWindow();
    m_windows.clear();
    m_staticPages.clear();
    if (g_pFunctionManager != nullptr)
        for (const zaqServiceHandle service : m_services)
            g_pFunctionManager->RemoveService(service);
    if (g_pEventManager != nullptr && m_event != 0)
        g_pEventManager->RemoveEvent(m_event);
}

CWndProperties* CPropertiesManager::FindWindow(const zaqContactId* contact) const
{
    if (contact == nullptr)
        return nullptr;
    const auto found = std::find_if(m_windows.begin(), m_windows.end(),
                                    [&](const auto& window) { return SameContact(window->Contact(), *contact); });
    return found != m_windows.end() ? found->get() : nullptr;
}

CWndProperties* CPropertiesManager::OpenWindow(const zaqPropertiesRequest& request)
{
    // A null contact finds nothing, so such requests always get a fresh window object.
    CWndProperties* window = FindWindow(request.contact);
    if (window == nullptr) {
        m_windows.push_back(std::make_unique<CWndProperties>());
        window = m_windows.back().get();
    }
    // A window object with no live window is prepared from scratch. A window that is already open
    // is only shown and raised again.
    if (window->GetSafeHwnd() == nullptr) {
        window->Prepare(request.mode, request.flags, request.contact);
        if ((request.flags & zaqPropertiesStaticPages) != 0)
            for (const CPropertiesPageEntry& page : m_staticPages)
                if (page.netClass == window->Contact().netClass && page.netId == window->Contact().netId)
                    window->AddPage(page);
        window->Create(CWndProperties::IDD, nullptr);
        window->SetWindowText(FromUtf16(request.title));
        if (request.pageId != nullptr)
            window->Navigation().SelectItem(FromUtf16(request.pageId));
    }
    window->ShowWindow(SW_SHOW);
    window->raise();
    window->activateWindow();
    return window;
}

void CPropertiesManager::AddStaticPage(const zaqPropertyPage& page)
{
    m_staticPages.push_back(CPropertiesPageEntry::FromRecord(page));
}

CWndProperties* CPropertiesManager::LiveWindow(const void* window) const
{
    const auto found = std::find_if(m_windows.begin(), m_windows.end(), [window](const auto& live) {
        // The comparison uses the address of the QWidget base, so callers must pass that address
        // and not a pointer to another base.
        return static_cast<const QWidget*>(live.get()) == window;
    });
    return found != m_windows.end() ? found->get() : nullptr;
}

int CPropertiesManager::AddPage(const zaqPropertyPage& page, const void* window)
{
    CWndProperties* target = LiveWindow(window);
    if (target == nullptr)
        return 0;
    target->AddPage(CPropertiesPageEntry::FromRecord(page));
    return 1;
}

void CPropertiesManager::RemoveProtocolPages(const QString& netClass, int32_t netId)
{
    std::erase_if(m_staticPages,
                  [&](const CPropertiesPageEntry& page) { return page.netClass == netClass && page.netId == netId; });
    // Each window is destroyed before erase releases its owning pointer. erase returns the next
    // iterator, which keeps the loop valid.
    for (auto window = m_windows.begin(); window != m_windows.end();) {
        if ((*window)->Contact().netClass != netClass || (*window)->Contact().netId != netId) {
            ++window;
            continue;
        }
        if ((*window)->GetSafeHwnd() != nullptr)
            (*window)->DestroyWindow();
        window = m_windows.erase(window);
    }
}

void CPropertiesManager::RemoveModulePages(const void* module)
{
    if (module == nullptr)
        return;
    // Static pages are dropped here, while open windows remove their own pages.
    std::erase_if(m_staticPages, [module](const CPropertiesPageEntry& page) { return page.LiesIn(module); });
    for (const auto& window : m_windows)
        window->RemoveModulePages(module);
}

void OpenContactProperties(zaqContactId& contact, int32_t mode, const QString& title)
{
    if (g_pPropertiesManager == nullptr)
        return;
    const std::u16string caption = title.toStdU16String();
    // For a contact on "TLEN" with net id 1, this gives "TLEN/1/Properties".
    const std::u16string page =
        QStringLiteral("%1/%2/Properties").arg(FromUtf16(contact.netClass)).arg(contact.netId).toStdU16String();
    // The request holds raw pointers into caption, page and contact. They stay valid only until
    // this function returns, and OpenWindow uses them within that call.
    zaqPropertiesRequest request{};
    request.size = sizeof(zaqPropertiesRequest);
    request.title = caption.c_str();
    request.mode = mode;
    request.pageId = page.c_str();
    request.flags = mode == zaqPropertiesEdit ? kEditFlags : kAddFlags;
    request.contact = &contact;
    g_pPropertiesManager->OpenWindow(request);
}
