#pragma once

#include "4Starters.h"
#include "Avatars.h"
#include "JidParts.h"
#include "PictureTransfer.h"
#include "RosterStore.h"
#include "TlenSession.h"
#include "TlenTransfers.h"

#include "zaq/zaqHostTable.h"
#include "zaq/zaqMenu.h"
#include "zaq/zaqProtocol.h"
#include "zaq/zaqPlugin.h"
#include "zaq/zaqStringList.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The plug-in module: its information record, what it registers with the host at load and takes back at unload, and
// the state one account needs. One object per loaded module; a copy of the module file (corvet_work.plug) is a second
// module with an account of its own. User-interface thread only.
class CCorvetPlugin
{
public:
    // How a user-level message box is shown (title, text); tests script it.
    using MessageBoxProc = std::function<void(const QString& title, const QString& text)>;

    static const zaqPluginInfo* PluginInfo();
    static int32_t Load(const zaqHostTable* host);
    static int32_t Unload();
    // The running plug-in, or null outside load and unload.
    static CCorvetPlugin* Instance();
    static void SetMessageBoxProc(MessageBoxProc proc);
    // The options page's caption: the base text, and for a copy x_y.plug " - y".
    static QString BuildPageCaption(const QString& baseText, const QString& moduleFileName);

    CTlenSession& Session() { return *m_session; }
    CRosterStore& Roster() { return *m_roster; }
    CAvatars& Avatars() { return *m_avatars; }
    CPictureTransfer& Pictures() { return *m_pictures; }
    C4Starters& Starters() { return *m_starters; }
    int32_t NetId() const { return m_netId; }
    QString CacheFolder() const { return m_cacheFolder; }
    QString ProfileFolder() const { return m_profileFolder; }
    QString ServiceName(const QString& function) const;

    static constexpr int kKeepAliveMs = 45000;

private:
    CCorvetPlugin() = default;
    void InitSettings();
    void ReadAccount();
    void RegisterProtocol();
    void SetAccountInfo();
    void LoadStatusIcons();
    void FillStatusMenu();
    void AddOptionsPage();
    void PrepareStatusWindow();
    void CreateConnection();
    void RegisterServices();
    void StartServerDetection();
    void CreateKeepAliveTimer();
    void HookEvents();
    void AddPropertiesPage();
    void HookContactMenu();
    void SetMenuUnavailable();
    void CreateAvatarsAndPictures(const TlenConfig& config);
    void Start();
    void Stop();

    static intptr_t OnKeepAliveTimer(const zaqTimerEvent* event, intptr_t reserved);
    static int32_t OnHintRequest(zaqWParam wParam, zaqLParam lParam, void* reserved);
    static zaqResult OnStatusSet(zaqWParam wParam, zaqLParam lParam, void* owner);
    static zaqResult OnRawSend(zaqWParam wParam, zaqLParam lParam, void* owner);
    static zaqResult OnMessageSend(zaqWParam wParam, zaqLParam lParam, void* owner);
    static zaqResult OnTypingSend(zaqWParam wParam, zaqLParam lParam, void* owner);
    static zaqResult OnAlertSend(zaqWParam wParam, zaqLParam lParam, void* owner);
    static int32_t OnMenuRebuild(zaqWParam wParam, zaqLParam lParam, void* reserved);
    static zaqResult OnInitSendPicture(zaqWParam wParam, zaqLParam lParam, void* owner);
    static int32_t OnAvatarChanged(zaqWParam wParam, zaqLParam lParam, void* reserved);
    static zaqResult OnInitSendFile(zaqWParam wParam, zaqLParam lParam, void* owner);
    static int32_t OnStatusMenuItem(const zaqMenuItem* item, const zaqMenuContext* context, void* reserved);
    static int32_t OnDescriptionItem(const zaqMenuItem* item, const zaqMenuContext* context, void* reserved);
    static zaqResult OnStatusChoice(zaqStatusChoice* choice, zaqLParam reserved);
    static void OnAuthAnswer(zaqContactId* contact, int32_t answer);
    static void OnRemoveContact(zaqContactId* contact, int32_t reserved);
    static void OnSocketEvent(const zaqNetEvent* event, intptr_t argument);

    int32_t m_netId = 0;
    JidParts m_account;
    QString m_uuid;
    QString m_cacheFolder;
    QString m_profileFolder;
    QString m_rosterFile;
    QString m_socketId;
    QString m_timerId;
    zaqAppendLineProc m_appendLine = nullptr;
    zaqStringListAddProc m_stringListAdd = nullptr;
    int32_t m_connectionState = 0;
    std::vector<zaqServiceHandle> m_services;
    zaqHookHandle m_hintHook = 0;
    std::vector<zaqHookHandle> m_hooks; // the avatar hook, then the contact menu's
    std::unique_ptr<C4Starters> m_starters;
    std::unique_ptr<CRosterStore> m_roster;
    std::unique_ptr<CAvatars> m_avatars;
    std::unique_ptr<CPictureTransfer> m_pictures;
    std::unique_ptr<CTlenSession> m_session;
    std::unique_ptr<CTlenTransfers> m_transfers;
};
