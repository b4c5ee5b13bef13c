#pragma once

#include "BaseManager.h"
#include "zaq/zaqProtocol.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CComboBox;
class CWndAuthorization;
class CWndSetStatus;
class IAccountMenus;
class IStatusTray;

// The registry of protocol accounts ("ProtMan"). Every account a protocol opens registers here through
// "ZAQ/ProtocolAdd", gets a net id and is named by (net class, net id) from then on; the registry carries the
// protocols' events ("ZAQ/CallProtolHooks"), keeps the overall status and sets a status on all accounts at once.
// User-interface thread only, except the console step of raw traffic, which reaches the console on its own thread.
class CProtocolManager : public CBaseManager
{
public:
    static constexpr int32_t kStatusUnavailable = 7;
    static constexpr int32_t kStatusUnknown = 0xF000;

    // Registers the services of the registry, with itself as their owner.
    CProtocolManager();
    // Removes its services and frees every remaining entry.
    ~CProtocolManager() override;

    // "ZAQ/ProtocolAdd": writes the new net id into the record; 0 for a null record, else 1.
    int AddProtocol(zaqProtocol* protocol);
    // "ZAQ/ProtocolDel": 0 when there is no such account.
    int RemoveProtocol(const QString& netClass, int32_t netId);
    // "ZAQ/PFSetInfo": 0 for a null record or an unknown account.
    int SetInfo(const zaqAccountInfo* info);
    // "ZAQ/CallProtolHooks": phase 1 answers the first nonzero hook result, type 8 the hook result in every phase,
    // everything else 0; a null record answers 0 and does nothing.
    zaqResult OnProtocolEvent(const zaqProtocolEvent* event, zaqLParam data);
    // "ZAQ/StatusWND/Prepare": a new set-status window object (not yet shown) for the record's account, in place of
    // an earlier one; null texts read as empty and null statuses or a negative count offer none. Answers 0.
    int PrepareStatusWindow(const zaqStatusWindow* window);
    // "ZAQ/StatusWND/Show": creates the account's prepared window on its first showing, sets its state and shows it;
    // 0 for a null record or when no window was prepared for that account, else 1.
    int ShowStatusWindow(const zaqStatusWindowShow* show);
    // "ZAQ/PFAskForAuth": the authorization window (made on the first request) lists the request; a hidden window
    // first fires the sound of a request and shows itself without taking the focus. Answers what the window answers.
    int AskForAuth(const zaqContactId* contact);
    // The authorization window, null before the first request.
    CWndAuthorization* GetAuthorizationWindow() const { return m_pAuthorization.get(); }
    // The account's set-status window, null when none was prepared.
    CWndSetStatus* GetStatusWindow(const QString& netClass, int32_t netId) const;

    // Sends `status` (translated per account by the status map) and `description` to every visible account's
    // "PFStatusSet"; a status of 0 or less sends each account's current status.
    void SetStatusAll(int32_t status, const QString& description, uint32_t flags);

    CProtocolEntry* Find(const QString& netClass, int32_t netId) const;
    // The entry at a list index, or null outside the list.
    CProtocolEntry* GetAt(int index) const;
    int GetCount() const { return static_cast<int>(m_accounts.size()); }
    CProtocolEntry* FindByUuid(const QString& uuid) const;
    QString GetUuid(const QString& netClass, int32_t netId) const;

    // Empty the combo box and add display names with the list index as item data; FillProtocolCombo leaves out hidden
    // accounts when `skipHidden` is 1 and answers the number of entries, FillAccountCombo answers how many it added.
    int FillProtocolCombo(CComboBox* combo, int skipHidden) const;
    int FillAccountCombo(CComboBox* combo, const QString& netClass) const;

    // The lowest status above 0 among the visible accounts, 0xF000 when none; 7 until the first own-status event.
    int32_t GetOverallStatus() const { return m_nOverallStatus; }
    // "ZAQ/Icon/<status name>" of the overall status: the image of the main tray icon.
    QString GetOverallIconName() const;
    // Recomputes the overall status from the visible accounts and shows its image on the tray icon and the tray menu.
    void UpdateTrayStatus();
    QString GetCurrentDescription() const { return m_strCurrentDescription; }
    QString GetPendingDescription() const { return m_strPendingDescription; }

    // The protocol console that raw traffic goes to while it exists ("_AddMessage_"); null for none.
    void SetConsole(QWidget* console) { m_pConsole = console; }
    // The menus that carry each account's status pop-up while they exist; null for none.
    void SetAccountMenus(IAccountMenus* menus) { m_pAccountMenus = menus; }
    // The program's own tray icon, which shows the overall status while it exists; null for none.
    void SetStatusTray(IStatusTray* tray) { m_pStatusTray = tray; }
    // Removes an account's contact property pages and properties windows when the account goes; null for none.
    using PropertyPageRemover = std::function<void(const QString& netClass, int32_t netId)>;
    void SetPropertyPageRemover(PropertyPageRemover remover) { m_removePropertyPages = std::move(remover); }
    // Removes, as "ZAQ/ProtocolDel" does, every account whose callbacks lie in `module`; answers how many went.
    int RemoveModuleAccounts(const void* module);

private:
    struct Account;

    Account* FindAccount(const QString& netClass, int32_t netId, bool visibleOnly) const;
    int32_t NextNetId(const QString& netClass) const;
    void ShowInConsole(const zaqProtocolEvent& event, zaqLParam data) const;
    void OnOwnStatus(const zaqProtocolEvent& event, const zaqPresence* presence);
    void RegisterServices();

    std::vector<std::unique_ptr<Account>> m_accounts;
    std::vector<zaqServiceHandle> m_services;
    int32_t m_nOverallStatus = kStatusUnavailable;
    IAccountMenus* m_pAccountMenus = nullptr;
    IStatusTray* m_pStatusTray = nullptr;
    QString m_strPendingDescription;
    QString m_strCurrentDescription;
    QPointer<QWidget> m_pConsole;
    std::unique_ptr<CWndAuthorization> m_pAuthorization;
    PropertyPageRemover m_removePropertyPages;
};

extern CProtocolManager* g_pProtocolManager;

// "name (account name)", "name (#net id)" for a net id above 1, else the name.
QString formatProtocolName(const QString& name, const QString& accountName, int32_t netId);
