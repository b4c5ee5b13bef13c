#pragma once

#include "MessageRouter.h"

#include "ContactRef.h"

#include <QStringList>

// A message router for tests: while it lives it is g_pMessageRouter and writes down each call as a line of words
// ("chat anna 1": OpenChat of anna with an item). Calls that answer give `answer`.
class RecordingRouter : public IMessageRouter
{
public:
    RecordingRouter() { g_pMessageRouter = this; }
    // The destructor sets the global to null rather than restoring what it held before, so only
    // one RecordingRouter should be alive at a time.
    ~RecordingRouter() override { g_pMessageRouter = nullptr; }
    // A copy's destructor would null the global as well, so copying is not allowed.
    RecordingRouter(const RecordingRouter&) = delete;
    RecordingRouter& operator=(const RecordingRouter&) = delete;

    void ShowMessage(const zaqMessage* message) override { calls << QStringLiteral("show ") + Text(message->text); }
    int SetTypingIndicator(const zaqContactId* contact, int typing) override
    {
        // For contact "anna" and typing 1 this records "typing anna 1"; a null contactId records
        // "typing  1", with an empty word between the spaces.
        calls << QStringLiteral("typing %1 %2").arg(Text(contact->contactId)).arg(typing);
        return answer;
    }
    int RemoveProtocolMembers(const QString& netClass, int32_t netId) override
    {
        calls << QStringLiteral("remove %1 %2").arg(netClass).arg(netId);
        return answer;
    }
    void RefreshStatusViews() override { calls << QStringLiteral("refresh"); }
    int BindContactItem(const zaqContactId& contact, IContactListItem* item) override
    {
        calls << QStringLiteral("bind ") + Text(contact.contactId);
        items.push_back(item);
        return answer;
    }
    void DetachContactItem(IContactListItem* item) override
    {
        calls << QStringLiteral("detach");
        items.push_back(item);
    }
    void UpdateChatTitle(IContactListItem* item) override
    {
        calls << QStringLiteral("title");
        items.push_back(item);
    }
    int OpenChat(const zaqContactId* contact, IContactListItem* item) override
    {
        // The second word is 1 or 0, depending on whether an item was given; the item itself is
        // still pushed, null included.
        calls << QStringLiteral("chat %1 %2").arg(Text(contact->contactId)).arg(item != nullptr);
        items.push_back(item);
        return answer;
    }
    void OpenSendWindow(const zaqContactId* contact) override
    {
        // A null contact pointer is recorded as the fixed words "send to nobody" instead of being
        // dereferenced.
        calls << (contact != nullptr ? QStringLiteral("send ") + Text(contact->contactId)
                                     : QStringLiteral("send to nobody"));
    }
    int AddToMetaChat(const CContactRef& contact, IContactListItem* item) override
    {
        calls << QStringLiteral("meta ") + contact.contactId;
        items.push_back(item);
        return answer;
    }
    int CloseMenuTab() override
    {
        calls << QStringLiteral("close menu tab");
        return answer;
    }
    int CloseOtherTabs() override
    {
        calls << QStringLiteral("close other tabs");
        return answer;
    }
    int CloseSelectedTab() override
    {
        calls << QStringLiteral("close selected tab");
        return answer;
    }

    QStringList calls;
    // The items of the calls that take one, in order.
    std::vector<IContactListItem*> items;
    // Defaults to 0, and is returned unchanged by every int-returning override.
    int answer = 0;

private:
    // A null pointer becomes an empty QString, so a missing contactId or text leaves an empty word
    // in the recorded line.
    static QString Text(const char16_t* text) { return text != nullptr ? QString::fromUtf16(text) : QString(); }
};
