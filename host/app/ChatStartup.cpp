/*
 * Builds the message router for the conversation windows and hands it its neighbours as callbacks,
 * not pointers. Each callback reads a global (main window, protocol registry, theme parser,
 * archive) only when it is called, so a global that is still null, or null again, gives an empty
 * value or no action instead of a crash. The chat host gets contact look-ups and a reset of the
 * router's unread notice. The router gets tray icon operations, contact display names and a
 * refresh of the status box. A shared cell lets the chat host and the receive window reach the
 * router, which is made after them.
 */
#include "ChatStartup.h"

#include "ArchiveDatabase.h"
#include "ContactCtrl.h"
#include "MessageIO.h"
#include "MessageRecvWindow.h"
#include "ProtocolManager.h"
#include "ThemeParser.h"
#include "TrayManager.h"
#include "WndChatHost.h"
#include "ZAQDlg.h"

#include "ShellNotifyIcon.h"

#include <QDateTime>

namespace {

CContactCtrl* ContactList()
{
    return g_pMainWnd != nullptr ? &g_pMainWnd->ContactList() : nullptr;
}

// The account comes from the protocol registry's entry for this class and id. No registry or no
// entry gives nullopt.
std::optional<CChatConversation::OwnAccount> FindAccount(const QString& netClass, int32_t netId)
{
    const CProtocolEntry* entry = g_pProtocolManager != nullptr ? g_pProtocolManager->Find(netClass, netId) : nullptr;
    if (entry == nullptr)
        return std::nullopt;
    return CChatConversation::OwnAccount{FromUtf16(entry->accountName), FromUtf16(entry->displayName)};
}

CChatConversation::Sources ConversationSources()
{
    CChatConversation::Sources sources;
    // Without a theme parser every message formats to an empty text.
    sources.format = [](int kind, const zaqMessage& message, const zaqContactId* own, int escape) {
        return g_pThemeParser != nullptr ? g_pThemeParser->Format(kind, &message, own, escape) : QString();
    };
    sources.findAccount = FindAccount;
    sources.now = [] { return QDateTime::currentSecsSinceEpoch(); };
    sources.archive = [] { return g_pArchive; };
    return sources;
}

// NIM_ADD adds and NIM_MODIFY modifies; every other operation deletes. Without a tray manager
// nothing happens and 0 is returned.
int TrayIcon(DWORD operation, const CTrayIconInfo& info)
{
    CTrayManager* tray = g_pMainWnd != nullptr ? g_pMainWnd->TrayManager() : nullptr;
    if (tray == nullptr)
        return 0;
    switch (operation) {
    case NIM_ADD:
        return tray->AddIcon(&info);
    case NIM_MODIFY:
        return tray->ModifyIcon(&info);
    default:
        return tray->DeleteIcon(&info);
    }
}

} // namespace

CMessageIO* createMessageRouter()
{
    // The chat window resets the unread notice of the router that owns it, made after it.
    auto router = std::make_shared<CMessageIO*>(nullptr);
    CWndChatHost::Neighbours host;
    host.conversationSources = ConversationSources;
    host.findContact = [](const QString& contactId, const QString& netClass) -> CTreeNode* {
        CContactCtrl* list = ContactList();
        return list != nullptr ? list->FindContact(contactId, netClass) : nullptr;
    };
    host.findByKey = [](const QString& key) -> CTreeNode* {
        CContactCtrl* list = ContactList();
        return list != nullptr ? list->FindItemByKey(key) : nullptr;
    };
    // Until the router is stored in the cell, the reset does nothing.
    host.resetUnread = [router] {
        if (*router != nullptr)
            (*router)->ResetUnread();
    };

    CMessageIO::Neighbours neighbours;
    neighbours.trayIcon = TrayIcon;
    neighbours.displayName = [](const QString& contactId, const QString& netClass) {
        CContactCtrl* list = ContactList();
        const CTreeNode* item = list != nullptr ? list->FindContact(contactId, netClass) : nullptr;
        return item != nullptr ? item->displayName : QString();
    };
    neighbours.refreshStatusBox = [] {
        if (g_pMainWnd != nullptr)
            g_pMainWnd->StatusControl().Invalidate();
    };
    // The host is looked up in the cell on each call, so it is null if the window asks before the
    // router below is stored.
    auto receiveWindow = std::make_unique<CMessageRecvWindow>([router]() -> ISendWindowHost* { return *router; });
    *router = new CMessageIO(std::make_unique<CWndChatHost>(std::move(host)), std::move(receiveWindow),
                             std::move(neighbours));
    // The cell now holds this same pointer, so the lambdas above reach the router from here on.
    return *router;
}
