#pragma once

#include "BaseManager.h"
#include "MessageRouter.h"
#include "SendWindowHost.h"

#include "zaq/zaqContact.h"
#include "zaq/zaqMessage.h"
#include "zaq/zaqTypes.h"

#include "WinDef.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CWndMessageSend;
class IChatHostWindow;
class IReceiveWindow;
struct CTrayIconInfo;
struct TrayIconNotify;

// The message router ("MsgIO  "): the one way a message for the user enters the conversation windows. A chat message
// goes to the tabbed chat window, anything else to the single-message receive window; both are made on demand. While
// the chat window stays hidden ("IF/CH/NoPopup") the router counts unread lines in the tray icon "ZAQ/NewEvents".
// User-interface thread only; a plug-in calls "ZAQ/PFShowMessage" from that thread.
class CMessageIO : public CBaseManager, public IMessageRouter, public ISendWindowHost
{
public:
    // What the router needs of its neighbours; any of them may be missing.
    struct Neighbours
    {
        // The main window's tray icons: NIM_ADD, NIM_MODIFY or NIM_DELETE with the icon's record.
        std::function<int(DWORD operation, const CTrayIconInfo& info)> trayIcon;
        // The display name of the contact's list item; empty when the list has no such item.
        std::function<QString(const QString& contactId, const QString& netClass)> displayName;
        // Repaints the main window's status box.
        std::function<void()> refreshStatusBox;
    };

    static constexpr int kSoundSingleMessage = 15;

    // Registers "ZAQ/PFShowMessage" with itself as owner and becomes g_pMessageRouter.
    CMessageIO(std::unique_ptr<IChatHostWindow> chatHost, std::unique_ptr<IReceiveWindow> receiveWindow,
               Neighbours neighbours);
    ~CMessageIO() override;
    CMessageIO(const CMessageIO&) = delete;
    CMessageIO& operator=(const CMessageIO&) = delete;

    void ShowMessage(const zaqMessage* message) override;

    IChatHostWindow* GetChatHost() const { return m_pChatHost.get(); }
    IReceiveWindow* GetReceiveWindow() const { return m_pReceiveWindow.get(); }
    int OpenChat(const zaqContactId* contact, IContactListItem* item) override;
    // A send window addressed to the contact (or to nobody for null), shown and kept.
    void OpenSendWindow(const zaqContactId* contact) override;
    // Deletes the object of a send window of the router's.
    void RemoveSendWindow(CWndMessageSend* window) override;
    void ResetUnread();
    void RefreshStatusViews() override;
    int CloseMenuTab() override;
    int CloseOtherTabs() override;
    int CloseSelectedTab() override;
    int SetTypingIndicator(const zaqContactId* contact, int typing) override;
    int RemoveProtocolMembers(const QString& netClass, int32_t netId) override;
    int BindContactItem(const zaqContactId& contact, IContactListItem* item) override;
    void DetachContactItem(IContactListItem* item) override;
    void UpdateChatTitle(IContactListItem* item) override;
    int AddToMetaChat(const CContactRef& contact, IContactListItem* item) override;

    int UnreadCount() const { return m_nUnread; }
    size_t SendWindowCount() const { return m_sendWindows.size(); }

    // The tray icon's click procedure.
    static int OnUnreadIconClick(TrayIconNotify* notify, intptr_t reserved);

private:
    static zaqResult ShowMessageService(zaqWParam wParam, zaqLParam lParam, void* owner);
    void ShowSingleMessage(const zaqMessage& message, bool statusLine);
    void ShowChatMessage(const zaqMessage& message, bool statusLine);
    void CountUnread(const zaqMessage& message);
    QString SenderText() const;
    void UpdateUnreadIcon();
    int TrayIcon(DWORD operation, const CTrayIconInfo& info) const;

    std::unique_ptr<IReceiveWindow> m_pReceiveWindow;
    std::unique_ptr<IChatHostWindow> m_pChatHost;
    std::vector<std::unique_ptr<CWndMessageSend>> m_sendWindows;
    int32_t m_nUnread = 0;
    std::map<QString, QString> m_unreadSenders;
    Neighbours m_neighbours;
    zaqServiceHandle m_hShowMessage = 0;
};

// Fires "ZAQ/OnSoundEvent" with a sound record of `kind` for the contact; the hooks' results are not used.
void fireSoundEvent(int32_t kind, zaqContactId* contact);
