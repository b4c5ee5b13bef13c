#pragma once

#include "XmlElement.h"
#include "zaq/zaqTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>

// One contact of the account's roster as the plug-in keeps it.
struct RosterEntry
{
    QString identifier;   // the bare identifier, lower-case; empty in an entry made by a lookup alone
    QString subscription; // "none", "to", "from", "both", or "wait" while the user's request is pending
    QString group;
    QString name; // empty when the roster names none
    QString hidden;
};

// The plug-in's copy of the account's roster (the server-side contact list): filled from the server's roster
// answers into the host's contact list, and the packets that change the roster on the server. User-interface thread
// only.
class CRosterStore
{
public:
    // What the store needs of the session: whether it is logged in, the packet ids and the sending.
    struct Session
    {
        std::function<bool()> loggedIn; // streamOpen and loggedIn
        std::function<QString()> nextPacketId;
        std::function<zaqResult(const QString&)> sendText;
    };

    CRosterStore(int32_t netId, Session session);

    // The entry of an identifier, made when missing: for the roster and the cache file only.
    RosterEntry& Entry(const QString& identifier);
    // The entry of an identifier, or null; a lookup adds nothing, so strangers never grow the store.
    RosterEntry* Find(const QString& identifier);
    const std::map<QString, RosterEntry>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }

    // One child of a roster answer's query: the store and the host's contact list follow it.
    void OnRosterItem(const CXmlElement& item);

    // 1 when sent, 0 without sending while not logged in.
    int32_t SendRosterSet(const QString& identifier, const QString& name, const QString& group);
    int32_t SendRosterRemove(const QString& identifier);
    int32_t SendPresenceTo(const QString& identifier, const QString& type);
    // The protocol record's remove-contact callback: 0 when the removal was sent, 1 while not logged in.
    int32_t OnRemoveContact(const QString& contactId);

    // The cache file (UTF-8 XML: `roster` holding one `element` per entry with "name", "jid", "auth" and "group"):
    // written through a temporary file renamed over the old one, a failure logged with the old file kept; read into
    // the store and the host's contact list, a damaged file kept aside. Loading makes a missing file empty; made
    // or written, the file is the owner's only (0600).
    bool SaveRosterCache(const QString& path) const;
    void LoadRosterCache(const QString& path);

    static constexpr char16_t kDefaultGroup[] = u"Kontakty";

private:
    void AddCachedContact(const RosterEntry& entry);

    int32_t m_netId;
    Session m_session;
    std::map<QString, RosterEntry> m_entries;
};
