/*
 * Keeps the roster in m_entries, keyed by lower-case bare identifier, and mirrors it into the
 * host's contact list. Entries come from the cache file (LoadRosterCache) or from the server's
 * roster items (OnRosterItem), and both paths add the contact with the TLEN icon; SaveRosterCache
 * writes the entries back. The Send methods build iq and presence packets through the session
 * callbacks and send nothing while not logged in. Host calls get UTF-16 pointers into QStrings
 * that must outlive each call.
 */
#include "RosterStore.h"

#include "WireText.h"

#include "PluginHost.h"
#include "PluginLog.h"
#include "PrivateFiles.h"
#include "SafeFile.h"
#include "XmlFile.h"
#include "mortar/XmlEscape.h"
#include "zaq/zaqContactList.h"

namespace {

constexpr char16_t kTag[] = u"TLEN";
constexpr char16_t kNetClass[] = u"TLEN";
constexpr int32_t kListStateUnavailable = 2;
constexpr int32_t kListStateWaiting = 8;
constexpr int32_t kListStateNoAuthorization = 32;
constexpr int32_t kOverlayNoAuthorization = 5;

// Valid only while the QString lives unchanged.
const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString Attribute(const CXmlElement& element, const char* name)
{
    return element.GetAttribute(QString::fromLatin1(name), QString());
}

QString Decoded(QString text)
{
    DecodeWireText(text);
    return text;
}

QString Encoded(QString text)
{
    EncodeWireText(text);
    return text;
}

} // namespace

CRosterStore::CRosterStore(int32_t netId, Session session) : m_netId(netId), m_session(std::move(session)) {}

RosterEntry& CRosterStore::Entry(const QString& identifier)
{
    // std::map::operator[] makes a default entry, with an empty identifier, when the key is
    // missing.
    return m_entries[identifier];
}

RosterEntry* CRosterStore::Find(const QString& identifier)
{
    const auto found = m_entries.find(identifier);
    return found != m_entries.end() ? &found->second : nullptr;
}

bool CRosterStore::SaveRosterCache(const QString& path) const
{
    QString elements;
    for (const auto& [key, entry] : m_entries) {
        // Entries made by Entry alone, with no identifier set, are not written.
        if (entry.identifier.isEmpty())
            continue;
        // The name falls back to the identifier; "auth" holds the subscription, which may be
        // "wait".
        elements += lutCP(QStringLiteral("element"), QString(),
                          {{QStringLiteral("name"), entry.name.isEmpty() ? entry.identifier : entry.name},
                           {QStringLiteral("jid"), entry.identifier},
                           {QStringLiteral("auth"), entry.subscription},
                           {QStringLiteral("group"), entry.group}});
    }
    QString error;
    if (WriteFileAtomically(path, lutCP(QStringLiteral("roster"), QString(), {}, elements).toUtf8(), &error))
        return true;
    PluginLog(kTag, QStringLiteral("ERROR: Roster cache (%1) could not be written: %2").arg(path, error), 0);
    return false;
}

void CRosterStore::LoadRosterCache(const QString& path)
{
    // The cache file exists from the first load on, empty until the first unload writes it.
    MakePrivateFile(path);
    // A missing or empty file gives a root with no children and so adds nothing.
    const CXmlElement root = LoadXmlFile(path, XmlBackup::None);
    for (const CXmlElement& child : root.children) {
        // Lower-cased like the server's items; an element without jid is skipped, and a repeated
        // jid overwrites the same entry and adds the contact again.
        const QString jid = Attribute(child, "jid").toLower();
        if (jid.isEmpty())
            continue;
        RosterEntry& entry = Entry(jid);
        entry.identifier = jid;
        entry.subscription = Attribute(child, "auth");
        entry.group = Attribute(child, "group");
        entry.name = Attribute(child, "name");
        AddCachedContact(entry);
    }
}

void CRosterStore::AddCachedContact(const RosterEntry& entry)
{
    zaqContact contact{};
    contact.size = sizeof(zaqContact);
    contact.contact.contactId = Utf16(entry.identifier);
    contact.contact.netClass = kNetClass;
    contact.contact.netId = m_netId;
    contact.displayName = Utf16(entry.name);
    contact.group = Utf16(entry.group);
    contact.kind = zaqItemContact;
    // Only an update: no list state is taken from the cache.
    contact.flags = zaqContactUpdate;
    CPluginHost::CallService(ZAQ_SERVICE_CTL_ADD_CONTACT, reinterpret_cast<zaqWParam>(&contact));
    zaqContactIcon icon{};
    icon.size = sizeof(zaqContactIcon);
    icon.iconSet = u"TLEN/Icon";
    icon.place = 1;
    icon.flags = zaqContactIconValid;
    CPluginHost::CallService(ZAQ_SERVICE_CTL_ADD_CONTACT_ICON, reinterpret_cast<zaqWParam>(contact.item),
                             reinterpret_cast<zaqLParam>(&icon));
}

void CRosterStore::OnRosterItem(const CXmlElement& item)
{
    const QString jid = Attribute(item, "jid").toLower();
    QString subscription = Attribute(item, "subscription");
    const QString ask = Attribute(item, "ask");
    const QString name = Decoded(Attribute(item, "name"));
    QString group = Decoded(item.GetChild(QStringLiteral("group")).text);
    // An item without a group goes to "Kontakty".
    if (group.isEmpty())
        group = QString::fromUtf16(kDefaultGroup);
    RosterEntry& entry = Entry(jid);
    entry.identifier = jid;
    entry.name = name;
    entry.group = group;

    zaqContact contact{};
    contact.size = sizeof(zaqContact);
    contact.contact.contactId = Utf16(jid);
    contact.contact.netClass = kNetClass;
    contact.contact.netId = m_netId;
    const QString displayName = name.isEmpty() ? jid : name;
    contact.displayName = Utf16(displayName);
    contact.group = Utf16(group);
    contact.kind = zaqItemContact;
    contact.flags = zaqContactUpdate;
    // On "remove" the contact is deleted from the host's list if found, and no state or icon is
    // set; the store's entry stays.
    if (subscription == u"remove") {
        const zaqResult found =
            CPluginHost::CallService(ZAQ_SERVICE_CTL_FND_CONTACT, reinterpret_cast<zaqWParam>(&contact.contact));
        if (found != 0)
            CPluginHost::CallService(ZAQ_SERVICE_CTL_DEL_CONTACT, static_cast<zaqWParam>(found));
        return;
    }
    if (subscription != u"none") {
        // State is taken only when a known earlier value (more than one character) changes. A
        // first "both" after an empty entry takes none, but "to" becoming "both" marks the contact
        // unavailable.
        if (entry.subscription != subscription && entry.subscription.size() > 1) {
            contact.flags |= zaqContactTakeState;
            contact.listState = kListStateUnavailable;
        }
    } else if (ask != u"subscribe") {
        contact.listState = kListStateNoAuthorization;
        contact.flags |= zaqContactTakeState;
    } else {
        contact.listState = kListStateWaiting;
        contact.flags |= zaqContactTakeState;
        // A pending ask is kept as "wait", so the overlay below is not set for it.
        subscription = QStringLiteral("wait");
    }
    entry.subscription = subscription;
    CPluginHost::CallService(ZAQ_SERVICE_CTL_ADD_CONTACT, reinterpret_cast<zaqWParam>(&contact));
    zaqContactIcon icon{};
    icon.size = sizeof(zaqContactIcon);
    icon.iconSet = u"TLEN/Icon";
    icon.place = 1;
    icon.flags = zaqContactIconValid;
    CPluginHost::CallService(ZAQ_SERVICE_CTL_ADD_CONTACT_ICON, reinterpret_cast<zaqWParam>(contact.item),
                             reinterpret_cast<zaqLParam>(&icon));
    // Only a "none" without a pending ask gets the no-authorization overlay.
    if (subscription == u"none")
        CPluginHost::CallService(ZAQ_SERVICE_CTL_SET_OVERLAY_STATE, kOverlayNoAuthorization,
                                 reinterpret_cast<zaqLParam>(contact.item));
}

int32_t CRosterStore::SendRosterSet(const QString& identifier, const QString& name, const QString& group)
{
    if (!m_session.loggedIn())
        return 0;
    // The name is encoded before the attribute is built; the group element is written by hand,
    // with its encoded text escaped here.
    const QString item = lutCP(QStringLiteral("item"), QString(),
                               {{QStringLiteral("jid"), identifier}, {QStringLiteral("name"), Encoded(name)}},
                               QStringLiteral("<group>") + lutXMLEscape(Encoded(group)) + QStringLiteral("</group>"));
    const QString query = lutCP(QStringLiteral("query"), QString(),
                                {{QStringLiteral("xmlns"), QStringLiteral("jabber:iq:roster")}}, item);
    m_session.sendText(lutCP(
        QStringLiteral("iq"), QString(),
        {{QStringLiteral("id"), m_session.nextPacketId()}, {QStringLiteral("type"), QStringLiteral("set")}}, query));
    return 1;
}

int32_t CRosterStore::SendRosterRemove(const QString& identifier)
{
    if (!m_session.loggedIn())
        return 0;
    const QString item =
        lutCP(QStringLiteral("item"), QString(),
              {{QStringLiteral("jid"), identifier}, {QStringLiteral("subscription"), QStringLiteral("remove")}});
    const QString query = lutCP(QStringLiteral("query"), QString(),
                                {{QStringLiteral("xmlns"), QStringLiteral("jabber:iq:roster")}}, item);
    m_session.sendText(lutCP(
        QStringLiteral("iq"), QString(),
        {{QStringLiteral("id"), m_session.nextPacketId()}, {QStringLiteral("type"), QStringLiteral("set")}}, query));
    return 1;
}

int32_t CRosterStore::SendPresenceTo(const QString& identifier, const QString& type)
{
    if (!m_session.loggedIn())
        return 0;
    m_session.sendText(lutCP(QStringLiteral("presence"), QString(),
                             {{QStringLiteral("to"), identifier}, {QStringLiteral("type"), type}}));
    return 1;
}

// Inverts the send result: 0 when the removal was sent, 1 while not logged in.
int32_t CRosterStore::OnRemoveContact(const QString& contactId)
{
    return SendRosterRemove(contactId) != 0 ? 0 : 1;
}
