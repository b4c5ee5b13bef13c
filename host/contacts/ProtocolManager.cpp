/*
 * Keeps the accounts that protocol plug-ins register and serves them to plug-ins through named
 * services. Each service routes to a member function through the owner pointer registered with it.
 * Each Account owns its texts and a CProtocolEntry whose string pointers point into them, so
 * PointStrings must follow every text change. Protocol events pass through the event manager
 * first, then update account status, the tray, the account menus and the message router. Accounts
 * leave through RemoveProtocol, called either by the removal service or by RemoveModuleAccounts
 * when a module's accounts are removed. That path tears down the account's status window, menu,
 * property pages and conversation members in a fixed order.
 */
#include "ProtocolManager.h"

#include "AccountMenus.h"
#include "ComboBox.h"
#include "ContactRef.h"
#include "EventManager.h"
#include "FunctionManager.h"
#include "GraphManager.h"
#include "LogSink.h"
#include "MessageRouter.h"
#include "PluginEntry.h"
#include "StatesMapper.h"
#include "StatusTray.h"
#include "WndAuthorization.h"
#include "WndSetStatus.h"
#include "Wnd.h"

#include "sys/Module.h"

#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <cstring>

CProtocolManager* g_pProtocolManager = nullptr;

namespace {

const QString kTag = QStringLiteral("PRTL");
constexpr int32_t kSoundDisconnected = 5;
constexpr int32_t kSoundAuthorizationRequest = 12;

void Log(const QString& text)
{
    CLogSink::WriteLog(kTag, text, 5);
}

// The account's status pop-up: both the path of its menu and the id of its item in the status menu.
QString AccountMenuPath(const QString& netClass, int32_t netId)
{
    // Example: "GG" and net id 2 give "GG/2/Menu".
    return QStringLiteral("%1/%2/Menu").arg(netClass).arg(netId);
}

// The pointer stays valid only until the string changes or its Account is destroyed, which is why
// PointStrings is called after every change.
const char16_t* Utf16(const std::u16string& text)
{
    return text.c_str();
}

std::u16string Owned(const char16_t* text)
{
    // A null text from a plug-in becomes an empty string, so the entry never points at null.
    return text != nullptr ? std::u16string(text) : std::u16string();
}

CProtocolManager& Owner(void* owner)
{
    // `owner` is the manager that RegisterServices passed with each service.
    return *static_cast<CProtocolManager*>(owner);
}

zaqResult OnProtocolAddService(zaqWParam wParam, zaqLParam, void* owner)
{
    // AddProtocol writes the new net id back into the record the plug-in passed.
    return Owner(owner).AddProtocol(reinterpret_cast<zaqProtocol*>(wParam));
}

zaqResult OnProtocolDelService(zaqWParam wParam, zaqLParam lParam, void* owner)
{
    // wParam carries the net class as UTF-16 text and lParam the net id.
    return Owner(owner).RemoveProtocol(FromUtf16(reinterpret_cast<const char16_t*>(wParam)),
                                       static_cast<int32_t>(lParam));
}

zaqResult OnCallProtocolHooksService(zaqWParam wParam, zaqLParam lParam, void* owner)
{
    // The data is passed through unchanged to the event manager's hooks.
    return Owner(owner).OnProtocolEvent(reinterpret_cast<const zaqProtocolEvent*>(wParam), lParam);
}

// "ZAQ/PFTNSet": the typing peer's conversation shows (1) or clears (0) the typing mark.
zaqResult OnTypingNoticeService(zaqWParam wParam, zaqLParam lParam, void*)
{
    // Without a router, no conversation is marked, and the service answers 0.
    if (g_pMessageRouter == nullptr)
        return 0;
    return g_pMessageRouter->SetTypingIndicator(reinterpret_cast<const zaqContactId*>(wParam),
                                                static_cast<int>(lParam));
}

zaqResult OnSetInfoService(zaqWParam wParam, zaqLParam, void* owner)
{
    return Owner(owner).SetInfo(reinterpret_cast<const zaqAccountInfo*>(wParam));
}

zaqResult OnPrepareStatusWindowService(zaqWParam wParam, zaqLParam, void* owner)
{
    return Owner(owner).PrepareStatusWindow(reinterpret_cast<const zaqStatusWindow*>(wParam));
}

zaqResult OnShowStatusWindowService(zaqWParam wParam, zaqLParam, void* owner)
{
    return Owner(owner).ShowStatusWindow(reinterpret_cast<const zaqStatusWindowShow*>(wParam));
}

zaqResult OnAskForAuthService(zaqWParam wParam, zaqLParam, void* owner)
{
    return Owner(owner).AskForAuth(reinterpret_cast<const zaqContactId*>(wParam));
}

// The window first, while it still has one, then the object. A window whose callback is running (the protocol
// prepares a new one from there) goes once the callback has returned to the event loop.
void DestroyStatusWindow(CProtocolEntry& entry)
{
    // The entry is cleared before anything is destroyed, so it never points at a freed or
    // to-be-freed window, even when deletion is deferred.
    auto* window = static_cast<CWndSetStatus*>(entry.statusWindow);
    entry.statusWindow = nullptr;
    if (window == nullptr)
        return;
    if (window->IsAnswering()) {
        window->deleteLater();
        return;
    }
    if (window->GetSafeHwnd() != nullptr)
        window->DestroyWindow();
    delete window;
}

zaqResult OnGetCountService(zaqWParam, zaqLParam, void* owner)
{
    return Owner(owner).GetCount();
}

// An index outside the list answers 0 rather than an entry that is not there.
zaqResult OnGetEntryService(zaqWParam wParam, zaqLParam, void* owner)
{
    // Casting to a signed type makes an oversized wParam read as negative, so it is refused by the
    // same check.
    const auto index = static_cast<intptr_t>(wParam);
    if (index < 0 || index >= Owner(owner).GetCount())
        return 0;
    return reinterpret_cast<zaqResult>(Owner(owner).GetAt(static_cast<int>(index)));
}

void FireSoundEvent(int32_t kind, zaqContactId* contact)
{
    if (g_pEventManager == nullptr)
        return;
    // The sound record lives on this stack frame, so it is valid only while FireEvent runs. The
    // contact is passed as given.
    zaqSoundEvent sound{sizeof(zaqSoundEvent), kind, contact, 0};
    g_pEventManager->FireEvent(ZAQ_EVENT_SOUND, reinterpret_cast<zaqWParam>(&sound), 0);
}

bool LiesIn(const void* function, const void* module)
{
    // A null callback never counts as lying in any module.
    return function != nullptr && ModuleFromAddress(function) == module;
}

} // namespace

// One account: the entry handed out to plug-ins and the texts its string members point at.
struct CProtocolManager::Account
{
    // Plug-ins receive pointers to this entry. Accounts are held through unique_ptr, so growing or
    // erasing the list does not move an entry that remains.
    CProtocolEntry entry{};
    std::u16string netClass;
    std::u16string name;
    std::u16string description;
    std::u16string displayName;
    std::u16string uuid;
    // The same, shared by every caller asking for it (one per contact added).
    QString uuidText;
    std::u16string statusDescription;
    std::u16string accountName;
    std::u16string server;

    // Destroying an Account also destroys its status window. When RemoveProtocol has already
    // destroyed it, the pointer is null and this does nothing.
    ~Account() { DestroyStatusWindow(entry); }

    // Points the entry's string members at the texts; after every change of a text.
    void PointStrings()
    {
        entry.netClass = Utf16(netClass);
        entry.name = Utf16(name);
        entry.description = Utf16(description);
        entry.displayName = Utf16(displayName);
        entry.uuid = Utf16(uuid);
        entry.statusDescription = Utf16(statusDescription);
        entry.accountName = Utf16(accountName);
        entry.server = Utf16(server);
    }

    bool IsHidden() const { return (entry.flags & zaqProtocolHidden) != 0; }
    QString NetClass() const { return QString::fromStdU16String(netClass); }
    QString DisplayName() const { return QString::fromStdU16String(displayName); }

    void UpdateDisplayName()
    {
        // Example: name "Jabber", no account name and net id 2 give "Jabber (#2)"; net id 1 gives
        // just "Jabber".
        displayName =
            formatProtocolName(QString::fromStdU16String(name), QString::fromStdU16String(accountName), entry.netId)
                .toStdU16String();
        PointStrings();
    }
};

QString formatProtocolName(const QString& name, const QString& accountName, int32_t netId)
{
    // An account name takes precedence over the net id.
    if (!accountName.isEmpty())
        return QStringLiteral("%1 (%2)").arg(name, accountName);
    if (netId > 1)
        return QStringLiteral("%1 (#%2)").arg(name).arg(netId);
    return name;
}

CProtocolManager::CProtocolManager()
{
    // The account remover captures `this`. The destructor clears it first, so the remover is never
    // called on a destroyed manager.
    RegisterServices();
    CPluginEntry::SetAccountRemover([this](const void* module) { return RemoveModuleAccounts(module); });
}

CProtocolManager::~CProtocolManager()
{
    CPluginEntry::SetAccountRemover(nullptr);
    if (m_pAuthorization != nullptr && m_pAuthorization->GetSafeHwnd() != nullptr)
        m_pAuthorization->DestroyWindow();
    m_pAuthorization.reset();
    // Services are removed only while the function manager still exists.
    if (g_pFunctionManager != nullptr)
        for (const zaqServiceHandle handle : m_services)
            g_pFunctionManager->RemoveService(handle);
}

void CProtocolManager::RegisterServices()
{
    // With no function manager, nothing is registered and m_services stays empty, so the
    // destructor has nothing to remove.
    if (g_pFunctionManager == nullptr)
        return;
    const std::pair<const char16_t*, zaqServiceProc> services[] = {
        {ZAQ_SERVICE_PROTOCOL_ADD, OnProtocolAddService},
        {ZAQ_SERVICE_PROTOCOL_DEL, OnProtocolDelService},
        {ZAQ_SERVICE_CALL_PROTOCOL_HOOKS, OnCallProtocolHooksService},
        {ZAQ_SERVICE_STATUS_WINDOW_PREPARE, OnPrepareStatusWindowService},
        {ZAQ_SERVICE_STATUS_WINDOW_SHOW, OnShowStatusWindowService},
        {ZAQ_SERVICE_ASK_FOR_AUTH, OnAskForAuthService},
        {ZAQ_SERVICE_TYPING_NOTICE, OnTypingNoticeService},
        {ZAQ_SERVICE_SET_INFO, OnSetInfoService},
        {ZAQ_SERVICE_GET_COUNT, OnGetCountService},
        {ZAQ_SERVICE_GET_ENTRY, OnGetEntryService},
    };
    for (const auto& [name, handler] : services)
        m_services.push_back(g_pFunctionManager->AddServiceWithOwner(name, handler, this));
}

int32_t CProtocolManager::NextNetId(const QString& netClass) const
{
    // The result is one past the last account of that class in list order. Example: GG/1 and GG/3
    // give 4, and no GG account gives 1. After the last account is removed, its id can be handed
    // out again.
    int32_t netId = 1;
    for (const auto& account : m_accounts)
        if (account->NetClass() == netClass)
            netId = account->entry.netId + 1;
    return netId;
}

int CProtocolManager::AddProtocol(zaqProtocol* protocol)
{
    if (protocol == nullptr)
        return 0;
    auto account = std::make_unique<Account>();
    account->netClass = Owned(protocol->netClass);
    // The id is written into the plug-in's record before the add event fires, so hooks already see
    // it.
    protocol->netId = NextNetId(account->NetClass());

    account->name = Owned(protocol->name);
    account->description = Owned(protocol->description);
    account->uuid = Owned(protocol->uuid);
    account->uuidText = QString::fromStdU16String(account->uuid);
    CProtocolEntry& entry = account->entry;
    entry.netId = protocol->netId;
    entry.value1 = protocol->value1;
    entry.value2 = protocol->value2;
    // Every new account starts unavailable until an own-status event reports otherwise.
    entry.status = kStatusUnavailable;
    entry.flags = protocol->flags;
    entry.reserved = protocol->reserved;
    entry.authAnswer = protocol->authAnswer;
    entry.removeContact = protocol->removeContact;
    entry.ownerData = protocol->ownerData;
    account->UpdateDisplayName();

    if (g_pEventManager != nullptr)
        g_pEventManager->FireEvent(ZAQ_EVENT_PROTOCOL_ADD, reinterpret_cast<zaqWParam>(protocol), 0);
    Log(QStringLiteral("Adding transport protocol (I: %1, SI: %2)\r\n\t\t%3")
            .arg(account->NetClass())
            .arg(protocol->netId)
            .arg(FromUtf16(protocol->uuid)));
    m_accounts.push_back(std::move(account));
    // Accounts flagged zaqProtocolNoStatusMenu get no status menu.
    if (m_pAccountMenus != nullptr && !(protocol->flags & zaqProtocolNoStatusMenu))
        m_pAccountMenus->AddAccountMenu(AccountMenuPath(m_accounts.back()->NetClass(), protocol->netId),
                                        m_accounts.back()->DisplayName());
    return 1;
}

int CProtocolManager::RemoveProtocol(const QString& netClass, int32_t netId)
{
    const auto found = std::find_if(m_accounts.begin(), m_accounts.end(), [&](const auto& account) {
        return account->NetClass() == netClass && account->entry.netId == netId;
    });
    if (found == m_accounts.end())
        return 0;
    // Teardown order: status window, account menu, property pages, delete event, then conversation
    // members. The entry is still findable throughout.
    DestroyStatusWindow((*found)->entry);
    if (m_pAccountMenus != nullptr)
        m_pAccountMenus->RemoveAccountMenu(AccountMenuPath(netClass, netId));
    if (m_removePropertyPages)
        m_removePropertyPages(netClass, netId);
    if (g_pEventManager != nullptr) {
        // The name is kept alive for the duration of the FireEvent call.
        const std::u16string name = netClass.toStdU16String();
        g_pEventManager->FireEvent(ZAQ_EVENT_PROTOCOL_DEL, reinterpret_cast<zaqWParam>(name.c_str()), netId);
    }
    if (g_pMessageRouter != nullptr)
        g_pMessageRouter->RemoveProtocolMembers(netClass, netId);
    // A hook may have removed accounts itself: find the entry again before it goes.
    const auto still = std::find_if(m_accounts.begin(), m_accounts.end(), [&](const auto& account) {
        return account->NetClass() == netClass && account->entry.netId == netId;
    });
    if (still != m_accounts.end())
        m_accounts.erase(still);
    Log(QStringLiteral("Protocol removed (I: %1, SI: %2)").arg(netClass).arg(netId));
    // Answers 1 once the account was found at the start, even if a hook has already removed it.
    return 1;
}

int CProtocolManager::SetInfo(const zaqAccountInfo* info)
{
    if (info == nullptr)
        return 0;
    Account* account = FindAccount(FromUtf16(info->netClass), info->netId, false);
    if (account == nullptr)
        return 0;
    account->accountName = Owned(info->accountName);
    account->server = Owned(info->server);
    account->PointStrings();
    // An empty account name keeps the previous display name. Example: "Name (x)" stays as it is.
    if (account->accountName.empty())
        return 1;
    account->UpdateDisplayName();
    if (m_pAccountMenus != nullptr)
        m_pAccountMenus->SetAccountMenuCaption(AccountMenuPath(account->NetClass(), info->netId),
                                               account->DisplayName());
    return 1;
}

CProtocolManager::Account* CProtocolManager::FindAccount(const QString& netClass, int32_t netId, bool visibleOnly) const
{
    for (const auto& account : m_accounts)
        if (account->entry.netId == netId && QStringView(account->netClass) == netClass &&
            !(visibleOnly && account->IsHidden()))
            return account.get();
    return nullptr;
}

CProtocolEntry* CProtocolManager::Find(const QString& netClass, int32_t netId) const
{
    Account* account = FindAccount(netClass, netId, false);
    return account != nullptr ? &account->entry : nullptr;
}

CProtocolEntry* CProtocolManager::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // Indexes follow registration order, and every removal shifts the indexes after it.
    return &m_accounts[static_cast<size_t>(index)]->entry;
}

CProtocolEntry* CProtocolManager::FindByUuid(const QString& uuid) const
{
    const std::u16string wanted = uuid.toStdU16String();
    for (const auto& account : m_accounts)
        if (account->uuid == wanted)
            return &account->entry;
    return nullptr;
}

QString CProtocolManager::GetUuid(const QString& netClass, int32_t netId) const
{
    const Account* account = FindAccount(netClass, netId, false);
    // Answers the cached text. An unknown account gives a null QString.
    return account != nullptr ? account->uuidText : QString();
}

int CProtocolManager::FillProtocolCombo(CComboBox* combo, int skipHidden) const
{
    // A null combo still answers the account count.
    if (combo == nullptr)
        return GetCount();
    combo->ResetContent();
    for (int index = 0; index < GetCount(); ++index) {
        const Account& account = *m_accounts[static_cast<size_t>(index)];
        // Hidden accounts are skipped only when skipHidden is exactly 1.
        if (skipHidden == 1 && account.IsHidden())
            continue;
        // Item data is the account's index in the list, not the combo position, so GetAt finds the
        // account even when hidden ones were skipped. It becomes stale once accounts change.
        combo->SetItemData(combo->AddString(account.DisplayName()), static_cast<DWORD_PTR>(index));
    }
    // Answers the total count, skipped accounts included.
    return GetCount();
}

int CProtocolManager::FillAccountCombo(CComboBox* combo, const QString& netClass) const
{
    if (combo == nullptr)
        return 0;
    combo->ResetContent();
    int added = 0;
    for (int index = 0; index < GetCount(); ++index) {
        const Account& account = *m_accounts[static_cast<size_t>(index)];
        if (account.NetClass() != netClass)
            continue;
        combo->SetItemData(combo->AddString(account.DisplayName()), static_cast<DWORD_PTR>(index));
        ++added;
    }
    // Unlike FillProtocolCombo, this answers the number of items it added.
    return added;
}

zaqResult CProtocolManager::OnProtocolEvent(const zaqProtocolEvent* event, zaqLParam data)
{
    if (event == nullptr)
        return 0;
    // The console sees data traffic only in the before phase, before any hook runs.
    if ((event->type == zaqEventDataReceived || event->type == zaqEventDataSent) && event->phase == zaqPhaseBefore)
        ShowInConsole(*event, data);

    const zaqResult result =
        g_pEventManager != nullptr
            ? g_pEventManager->FireEvent(ZAQ_EVENT_PROTOCOL_EVENT, reinterpret_cast<zaqWParam>(event), data)
            : 0;

    // A login is timestamped in both phases, and the event manager's result is returned in either
    // case.
    if (event->type == zaqEventLoggedIn) {
        if (Account* account = FindAccount(FromUtf16(event->netClass), event->netId, true))
            account->entry.loginTime = QDateTime::currentSecsSinceEpoch();
        return result;
    }
    // Before phases answer the hooks' result. The handling below answers 0.
    if (event->phase == zaqPhaseBefore)
        return result;

    switch (event->type) {
    case zaqEventOwnStatus:
        OnOwnStatus(*event, reinterpret_cast<const zaqPresence*>(data));
        break;
    case zaqEventMessageIn:
        if (g_pMessageRouter != nullptr)
            g_pMessageRouter->ShowMessage(reinterpret_cast<const zaqMessage*>(data));
        break;
    case zaqEventDisconnected:
        // For a disconnect, the event data is taken as the contact for the sound event.
        FireSoundEvent(kSoundDisconnected, reinterpret_cast<zaqContactId*>(data));
        break;
    default:
        break;
    }
    return 0;
}

// The console appends the packet on its own thread; a worker that reports traffic waits until it has.
void CProtocolManager::ShowInConsole(const zaqProtocolEvent& event, zaqLParam data) const
{
    QWidget* console = m_pConsole.data();
    if (console == nullptr)
        return;
    // RegisterWindowMessage gives the same id for the same name on every call.
    const UINT message = RegisterWindowMessage(QStringLiteral("_AddMessage_"));
    const auto wParam = static_cast<WPARAM>(data);
    const auto lParam = reinterpret_cast<LPARAM>(&event);
    // A call from another thread blocks until the console has handled the message, because `event`
    // may live on the caller's stack.
    if (QThread::currentThread() == console->thread()) {
        SendMessage(console, message, wParam, lParam);
        return;
    }
    QMetaObject::invokeMethod(
        console, [console, message, wParam, lParam] { SendMessage(console, message, wParam, lParam); },
        Qt::BlockingQueuedConnection);
}

void CProtocolManager::OnOwnStatus(const zaqProtocolEvent& event, const zaqPresence* presence)
{
    if (presence == nullptr)
        return;
    // Own-status events for hidden accounts are ignored.
    Account* account = FindAccount(FromUtf16(event.netClass), event.netId, true);
    if (account == nullptr)
        return;
    account->entry.status = presence->status;
    account->statusDescription = Owned(presence->description);
    account->PointStrings();
    UpdateTrayStatus();
    if (g_pMessageRouter != nullptr)
        g_pMessageRouter->RefreshStatusViews();
}

void CProtocolManager::UpdateTrayStatus()
{
    // Takes the lowest positive status among visible accounts that does not exceed kStatusUnknown.
    // Example: statuses 3 and 1 give 1. Zero or negative statuses are ignored, and with none left
    // the result stays kStatusUnknown.
    m_nOverallStatus = kStatusUnknown;
    for (const auto& account : m_accounts) {
        const int32_t status = account->entry.status;
        if (!account->IsHidden() && status > 0 && status <= m_nOverallStatus)
            m_nOverallStatus = status;
    }
    if (m_pStatusTray != nullptr)
        m_pStatusTray->ShowStatusImage(GetOverallIconName());
    if (m_pAccountMenus != nullptr)
        m_pAccountMenus->SetStatusImage(GetOverallIconName());
}

QString CProtocolManager::GetOverallIconName() const
{
    return QStringLiteral("ZAQ/Icon/") + statusToIconName(m_nOverallStatus);
}

void CProtocolManager::SetStatusAll(int32_t status, const QString& description, uint32_t flags)
{
    // The pending description is set before any protocol is called. The current description is set
    // only after all calls.
    m_strPendingDescription = description;
    const std::u16string text = description.toStdU16String();
    // A protocol may add or remove accounts while it handles the call: walk a copy of the visible entries' names.
    std::vector<std::pair<QString, int32_t>> accounts;
    for (const auto& account : m_accounts)
        if (!account->IsHidden())
            accounts.emplace_back(account->NetClass(), account->entry.netId);

    for (const auto& [netClass, netId] : accounts) {
        // The account is looked up again, since an earlier call may have removed it or made it
        // hidden.
        const Account* account = FindAccount(netClass, netId, true);
        if (account == nullptr)
            continue;
        const QString uuid = QString::fromStdU16String(account->uuid);
        // The status is translated separately for each account's uuid.
        const int32_t mapped = g_pStatesMapper != nullptr ? g_pStatesMapper->Translate(uuid, status) : status;
        Log(QString::asprintf("Setting status (I: %s, SI: %d, S: %d -> %d, F: %04X)", qUtf8Printable(netClass), netId,
                              status, mapped, flags));
        zaqPresence presence;
        std::memset(&presence, 0, sizeof(presence));
        presence.size = sizeof(zaqPresence);
        // A status of 0 or below keeps the account's own status, so only the description is sent.
        presence.status = status > 0 ? mapped : account->entry.status;
        // `text` outlives the whole loop, so the pointer stays valid during every call.
        presence.description = text.c_str();
        presence.time = QDateTime::currentSecsSinceEpoch();
        presence.flags = flags;
        if (g_pFunctionManager != nullptr)
            g_pFunctionManager->CallService(QStringLiteral("%1/%2/%3")
                                                .arg(netClass)
                                                .arg(netId)
                                                .arg(QString::fromUtf16(ZAQ_PF_STATUS_SET))
                                                .toStdU16String(),
                                            reinterpret_cast<zaqWParam>(&presence), 0);
    }
    // Set even when no account was called.
    m_strCurrentDescription = description;
}

int CProtocolManager::PrepareStatusWindow(const zaqStatusWindow* window)
{
    if (window == nullptr)
        return 0;
    const QString netClass = FromUtf16(window->netClass);
    for (const auto& account : m_accounts) {
        if (account->NetClass() != netClass || account->entry.netId != window->netId)
            continue;
        // An existing window is destroyed first, deferred if its callback is running, so each
        // account holds at most one.
        DestroyStatusWindow(account->entry);
        // Only the object is made here. Its window is created when ShowStatusWindow first runs.
        auto* dialog = new CWndSetStatus(nullptr);
        dialog->m_pCallback = window->result;
        dialog->m_strCaption = FromUtf16(window->caption);
        dialog->m_nDescriptionLimit = window->descriptionLimit;
        // A null status array leaves the list empty, whatever statusCount says.
        if (window->statuses != nullptr)
            for (int32_t index = 0; index < window->statusCount; ++index)
                dialog->m_statuses.push_back(window->statuses[index]);
        account->entry.statusWindow = dialog;
    }
    // Answers 0 whether or not an account matched.
    return 0;
}

int CProtocolManager::ShowStatusWindow(const zaqStatusWindowShow* show)
{
    if (show == nullptr)
        return 0;
    CWndSetStatus* dialog = GetStatusWindow(FromUtf16(show->netClass), show->netId);
    if (dialog == nullptr)
        return 0;
    // The first show creates the window and fills its status list. Later shows reuse it.
    if (dialog->GetSafeHwnd() == nullptr) {
        dialog->Create(CWndSetStatus::IDD, nullptr);
        dialog->FillStatusList();
    }
    // The state is set anew on every show.
    dialog->SetState(show->status, FromUtf16(show->description), show->protectEnabled, show->protect);
    dialog->ShowWindow(SW_SHOW);
    return 1;
}

CWndSetStatus* CProtocolManager::GetStatusWindow(const QString& netClass, int32_t netId) const
{
    for (const auto& account : m_accounts)
        if (account->entry.statusWindow != nullptr && account->entry.netId == netId && account->NetClass() == netClass)
            return static_cast<CWndSetStatus*>(account->entry.statusWindow);
    return nullptr;
}

int CProtocolManager::AskForAuth(const zaqContactId* contact)
{
    // A null contact answers 1 without showing anything.
    if (contact == nullptr)
        return 1;
    // The authorization window is created once and kept until the manager is destroyed.
    if (m_pAuthorization == nullptr) {
        m_pAuthorization = std::make_unique<CWndAuthorization>(*this);
        m_pAuthorization->Create(CWndAuthorization::IDD, nullptr);
    }
    // The sound plays and the window appears only when it is hidden. Requests that arrive while it
    // is open are added silently.
    if (!m_pAuthorization->isVisible()) {
        FireSoundEvent(kSoundAuthorizationRequest, const_cast<zaqContactId*>(contact));
        // The window shows without taking focus from the user's current window.
        m_pAuthorization->setAttribute(Qt::WA_ShowWithoutActivating, true);
        m_pAuthorization->ShowWindow(SW_SHOW);
    }
    return m_pAuthorization->AddRequest(contact);
}

int CProtocolManager::RemoveModuleAccounts(const void* module)
{
    if (module == nullptr)
        return 0;
    std::vector<std::pair<QString, int32_t>> leaving;
    // An account belongs to the module when either of its callbacks lies in it. An account with no
    // callbacks never leaves this way.
    for (const auto& account : m_accounts)
        if (LiesIn(reinterpret_cast<const void*>(account->entry.authAnswer), module) ||
            LiesIn(reinterpret_cast<const void*>(account->entry.removeContact), module))
            leaving.emplace_back(account->NetClass(), account->entry.netId);
    int removed = 0;
    // Names are collected first because RemoveProtocol erases from m_accounts and its hooks may
    // remove more. An account already gone adds 0.
    for (const auto& [netClass, netId] : leaving)
        removed += RemoveProtocol(netClass, netId);
    return removed;
}
