#pragma once

#include "zaq/zaqContact.h"
#include "zaq/zaqMessage.h"

#include <QString>

class CContactRef;
class IContactListItem;

// The tabbed chat window as the message router drives it: made on the desktop on demand, shown without taking the
// focus, and the operations the router forwards to it. User-interface thread only.
class IChatHostWindow
{
public:
    virtual ~IChatHostWindow() = default;

    virtual bool HasWindow() const = 0;
    // Makes the window as a top-level window that does not take the focus when it shows.
    virtual void CreateOnDesktop() = 0;
    virtual bool IsVisible() const = 0;
    // Shows the window without activating it, then restores it when minimised.
    virtual void ShowWithoutActivating() = 0;
    // Shows the window, brings it to the front and gives it the focus (restoring it when minimised).
    virtual void ShowAndFocus() = 0;

    virtual void ShowIncoming(const zaqMessage& message) = 0;
    // Finds or makes the contact's tab and selects it.
    virtual void OpenConversation(const zaqContactId& contact, IContactListItem* item) = 0;
    virtual int CloseMenuTab() = 0;
    virtual int CloseOtherTabs() = 0;
    virtual int CloseSelectedTab() = 0;
    virtual int SetTypingIndicator(const zaqContactId& contact, int typing) = 0;
    virtual int RemoveProtocolMembers(const QString& netClass, int32_t netId) = 0;
    virtual int BindContactItem(const zaqContactId& contact, IContactListItem* item) = 0;
    virtual int DetachContactItem(IContactListItem* item) = 0;
    virtual int UpdateChatTitle(IContactListItem* item) = 0;
    virtual int AddToMetaChat(const CContactRef& contact, IContactListItem* item) = 0;
    virtual int RefreshHeader() = 0;
};
