#pragma once

#include "XmlElement.h"

#include "zaq/zaqContact.h"
#include "zaq/zaqMenu.h"
#include "zaq/zaqMessage.h"
#include "zaq/zaqStringList.h"
#include "zaq/zaqTypes.h"

#include <QString>

class CTlenSession;

// The outgoing side of conversations: "PFMessageSend" (chat messages in pieces to the contact's last resource,
// normal messages whole), typing notices both ways, and the items the contact menu shows for the account's
// contacts. User-interface thread only.
class CMessageSender
{
public:
    explicit CMessageSender(CTlenSession& session) : m_session(session) {}

    // "PFMessageSend": 0 sent; 1 not sent (a null record, a veto, not logged in, not the user's own message).
    zaqResult MessageSend(const zaqMessage* message);
    int32_t SendChatMessage(const QString& contactId, const QString& text);
    int32_t SendNormalMessage(const QString& contactId, const QString& text, const QString& subject);
    // "PFTNSend": 0 in every case.
    zaqResult SendTypingNotice(const zaqContactId* contact, bool typing);
    void OnTypingNotice(const CXmlElement& notice);
    // The hook of "ZAQ/OnMenuRebuild"; `add` is the host's stringListAdd.
    void OnContactMenuRebuild(const zaqMenuRebuild* rebuild, zaqStringListAddProc add) const;

    // Chat text in pieces of at most this many UTF-16 units; a piece never ends inside a surrogate pair.
    static constexpr qsizetype kChatPieceLength = 1800;
    static std::vector<QString> ChatPieces(const QString& text);

private:
    CTlenSession& m_session;
};
