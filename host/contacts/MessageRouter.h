#pragma once

#include "zaq/zaqContact.h"
#include "zaq/zaqMessage.h"

#include <QString>

class CContactRef;
class IContactListItem;

// The message router as the contacts, the menus and the main window reach it: incoming messages, typing notices,
// accounts going away, contact-list items changing or going away, and the user opening a conversation. The router
// sets g_pMessageRouter while it lives. User-interface thread only.
class IMessageRouter
{
public:
    virtual ~IMessageRouter() = default;

    virtual void ShowMessage(const zaqMessage* message) = 0;
    // The contact's conversation shows (1) or clears (0) that the peer is typing.
    virtual int SetTypingIndicator(const zaqContactId* contact, int typing) = 0;
    // The account's contacts leave every conversation; conversations left empty close.
    virtual int RemoveProtocolMembers(const QString& netClass, int32_t netId) = 0;
    // After an own status change.
    virtual void RefreshStatusViews() = 0;
    // An open conversation of the contact links its member to the item, which was just added or updated.
    virtual int BindContactItem(const zaqContactId& contact, IContactListItem* item) = 0;
    // Called before `item` is freed.
    virtual void DetachContactItem(IContactListItem* item) = 0;
    // The item's name, description or status changed; null does nothing.
    virtual void UpdateChatTitle(IContactListItem* item) = 0;
    virtual int OpenChat(const zaqContactId* contact, IContactListItem* item) = 0;
    virtual void OpenSendWindow(const zaqContactId* contact) = 0;
    virtual int AddToMetaChat(const CContactRef& contact, IContactListItem* item) = 0;
    // The chat-tab menu's commands.
    virtual int CloseMenuTab() = 0;
    virtual int CloseOtherTabs() = 0;
    virtual int CloseSelectedTab() = 0;
};

extern IMessageRouter* g_pMessageRouter;
