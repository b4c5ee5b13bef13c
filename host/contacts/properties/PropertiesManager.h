#pragma once

#include "PropertiesPageEntry.h"

#include "BaseManager.h"
#include "zaq/zaqProperties.h"
#include "zaq/zaqTypes.h"

#include <QString>

#include <memory>
#include <vector>

class CWndProperties;

// The contact properties windows ("PropMan"): one window object per contact, reused after its window was closed,
// and the static pages that protocols registered for the contacts of an account. Offers
// "ZAQ/PropertiesPerformAction", "ZAQ/PropertiesPageAdd" and "ZAQ/PropertiesStaticPageAdd" and makes the event
// "ZAQ/PropertiesAddPages". User-interface thread only.
class CPropertiesManager : public CBaseManager
{
public:
    CPropertiesManager();
    // Destroys every open window, deletes the window objects and frees the static pages.
    ~CPropertiesManager() override;

    // Opens (or shows again) the window of the request's contact; a request without contact always gets a new one.
    CWndProperties* OpenWindow(const zaqPropertiesRequest& request);
    void AddStaticPage(const zaqPropertyPage& page);
    // Adds the page to `window` when that is one of the manager's windows; 0 and nothing added otherwise.
    int AddPage(const zaqPropertyPage& page, const void* window);
    // Frees the account's static pages, then closes and deletes its contacts' windows.
    void RemoveProtocolPages(const QString& netClass, int32_t netId);
    // Drops the static and the windows' pages whose procedure lies in `module`.
    void RemoveModulePages(const void* module);

    const std::vector<std::unique_ptr<CWndProperties>>& Windows() const { return m_windows; }
    const std::vector<CPropertiesPageEntry>& StaticPages() const { return m_staticPages; }

private:
    CWndProperties* FindWindow(const zaqContactId* contact) const;
    CWndProperties* LiveWindow(const void* window) const;

    std::vector<std::unique_ptr<CWndProperties>> m_windows;
    std::vector<CPropertiesPageEntry> m_staticPages;
    std::vector<zaqServiceHandle> m_services;
    zaqEventHandle m_event = 0;
};

extern CPropertiesManager* g_pPropertiesManager;

// The window request the host's own commands make: editing (mode 1, flags 0x27) or adding (mode 2, flags 0x34) a
// contact, with its account's page "%s/%d/Properties" selected.
void OpenContactProperties(zaqContactId& contact, int32_t mode, const QString& title);
