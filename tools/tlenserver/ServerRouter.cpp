/*
 * Routes the packets of logged-in connections between the server's users. Route picks a handler by
 * packet name; each handler rewrites the addressing and passes the packet to Deliver, which sends
 * it to every connection of the target user or stores it in m_kept for later. m_presences holds
 * the presence each online, visible user last broadcast. FanOut sends a user's presence changes to
 * accounts whose roster item for that user is subscribed, and a user's first presence also pulls
 * in the stored presences of that user's contacts. Roster edits and subscription answers are
 * written into the server's accounts and pushed back as roster "set" iq packets.
 */
#include "ServerRouter.h"

#include "AvatarHttpServer.h"
#include "ServerConnection.h"
#include "TlenServer.h"
#include "TlenWire.h"

#include <QDateTime>

namespace {

// Carries only the sender and the type, so nothing else from the user's own packet (its status
// text, for an invisible user) reaches the contacts.
QByteArray Unavailable(const QString& from)
{
    PacketElement presence;
    presence.name = QStringLiteral("presence");
    presence.SetAttribute(QStringLiteral("from"), from);
    presence.SetAttribute(QStringLiteral("type"), QStringLiteral("unavailable"));
    return presence.Text();
}

// The stamp is the UTC time at which the message is stored, not when it is read: eight date
// digits, a 'T', then HH:mm:ss, with no zone suffix.
PacketElement DelayStamp()
{
    PacketElement delay;
    delay.name = QStringLiteral("x");
    delay.SetAttribute(QStringLiteral("xmlns"), QStringLiteral("jabber:x:delay"));
    delay.SetAttribute(QStringLiteral("stamp"),
                       QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HH:mm:ss")));
    return delay;
}

} // namespace

// The resource is cut off and the whole bare id is lowercased before the domain is compared. A
// position of -1 (no '@') or 0 (empty user part) gives empty. For example, "Bob@<domain>/Home"
// gives "bob", and "@<domain>" gives empty.
QString ServerRouter::UserOf(const QString& jid)
{
    const QString bare = jid.section(QLatin1Char('/'), 0, 0).toLower();
    const qsizetype at = bare.indexOf(QLatin1Char('@'));
    if (at <= 0 || bare.mid(at + 1) != Domain())
        return {};
    return bare.left(at);
}

// Read from the roster owner's side: "to" or "both" means the owner receives the contact's
// presence, while "from" alone does not.
bool ServerRouter::Subscribed(const QString& subscription)
{
    return subscription == QLatin1String("both") || subscription == QLatin1String("to");
}

// Presence, message and "m" are matched by name alone. An iq counts only when it is a "set"
// holding a roster query. Anything else returns false and is left untouched.
bool ServerRouter::Route(ServerConnection& from, const PacketElement& packet)
{
    if (packet.name == QLatin1String("presence")) {
        if (packet.HasAttribute(QStringLiteral("to")))
            OnDirectedPresence(from, packet);
        else
            OnPresence(from, packet);
        return true;
    }
    if (packet.name == QLatin1String("message")) {
        OnMessage(from, packet);
        return true;
    }
    if (packet.name == QLatin1String("m")) {
        OnNotice(from, packet);
        return true;
    }
    // Looked up for every packet that reaches this point. Finding it here is what lets OnRosterSet
    // use Child("query") without checking it again.
    const PacketElement* query = packet.Child(QStringLiteral("query"));
    if (packet.name == QLatin1String("iq") && packet.Attribute(QStringLiteral("type")) == QLatin1String("set") &&
        query != nullptr && query->Attribute(QStringLiteral("xmlns")) == QLatin1String("jabber:iq:roster")) {
        OnRosterSet(from, packet);
        return true;
    }
    return false;
}

void ServerRouter::OnPresence(ServerConnection& from, const PacketElement& presence)
{
    // Read before SetPresenceSent marks the connection, so only the connection's first undirected
    // presence triggers SendContactsPresences.
    const bool first = !from.PresenceSent();
    from.SetPresenceSent();
    // The copy's "from" is overwritten with the connection's full jid, so whatever "from" the
    // client wrote is never forwarded.
    PacketElement seen = presence;
    seen.SetAttribute(QStringLiteral("from"), from.Jid());
    const QString type = presence.Attribute(QStringLiteral("type"));
    // Invisible is handled like unavailable. The stored presence is dropped, so later logins and
    // avatar uploads reveal nothing, and contacts get only the bare unavailable packet.
    if (type == QLatin1String("unavailable") || type == QLatin1String("invisible")) {
        m_presences.erase(from.User());
        FanOut(from.User(), Unavailable(from.Jid()));
    } else {
        // Stored without the avatar. WithAvatar adds it each time the presence is sent, so
        // OnAvatarChanged and SendContactsPresences always name the current avatar.
        m_presences[from.User()] = seen;
        FanOut(from.User(), WithAvatar(from.User(), seen));
    }
    if (first)
        SendContactsPresences(from);
}

// Scans every other account's roster. The first subscribed item that matches the sender's bare jid
// sends one copy, and the break keeps a duplicate item from sending a second. The packet is not
// kept, so offline contacts get nothing now; they receive the stored presence when they log in,
// through SendContactsPresences.
void ServerRouter::FanOut(const QString& user, const QByteArray& presence)
{
    const QString jid = user + QLatin1Char('@') + Domain();
    for (const auto& [name, account] : m_server.Accounts().All()) {
        if (name == user)
            continue;
        for (const TlenAccounts::RosterItem& item : account.roster) {
            if (item.jid == jid && Subscribed(item.subscription)) {
                Deliver(name, presence, false);
                break;
            }
        }
    }
}

// For each subscribed item in the user's own roster, sends the contact's stored presence. Contacts
// with nothing stored (offline, invisible or unavailable) are skipped.
void ServerRouter::SendContactsPresences(ServerConnection& connection)
{
    const TlenAccounts::Account* account = m_server.Accounts().Find(connection.User());
    if (account == nullptr)
        return;
    for (const TlenAccounts::RosterItem& item : account->roster) {
        const auto presence = m_presences.find(UserOf(item.jid));
        if (Subscribed(item.subscription) && presence != m_presences.end())
            connection.SendPacket(WithAvatar(presence->first, presence->second));
    }
}

// Nothing is sent while the user has no stored presence, so an upload made while invisible or
// offline stays unannounced.
void ServerRouter::OnAvatarChanged(const QString& user)
{
    const auto presence = m_presences.find(user);
    if (presence != m_presences.end())
        FanOut(user, WithAvatar(user, presence->second));
}

// Takes the presence by value, so appending the avatar never changes the copy kept in m_presences.
// A client-supplied avatar child is left alone. Otherwise a non-empty md5 appends <avatar><a
// type='0' md5='…'/></avatar>.
QByteArray ServerRouter::WithAvatar(const QString& user, PacketElement presence)
{
    const QString md5 = m_server.Avatars().AvatarMd5(user);
    if (!md5.isEmpty() && presence.Child(QStringLiteral("avatar")) == nullptr) {
        PacketElement picture;
        picture.name = QStringLiteral("a");
        picture.SetAttribute(QStringLiteral("type"), QStringLiteral("0"));
        picture.SetAttribute(QStringLiteral("md5"), md5);
        PacketElement avatar;
        avatar.name = QStringLiteral("avatar");
        avatar.children.push_back(picture);
        presence.children.push_back(avatar);
    }
    return presence.Text();
}

// The sender is named by bare user@domain with no resource, unlike OnPresence. The roster updates
// and their pushes happen before the presence is delivered. keep is true, so a subscription
// request waits for a recipient who is offline.
void ServerRouter::OnDirectedPresence(ServerConnection& from, const PacketElement& presence)
{
    const QString user = UserOf(presence.Attribute(QStringLiteral("to")));
    PacketElement routed = presence;
    routed.RemoveAttribute(QStringLiteral("to"));
    routed.SetAttribute(QStringLiteral("from"), from.User() + QLatin1Char('@') + Domain());
    m_server.Journal(QStringLiteral("%1 route presence %2").arg(from.Id()).arg(user));
    const QString type = presence.Attribute(QStringLiteral("type"));
    // Example: alice sends "subscribe" to bob, and alice's item for bob gets ask "subscribe". When
    // bob answers "subscribed", alice's item for bob becomes "to" (or "both" if it already had
    // "from"), and "granted" makes bob's item for alice "from" (or "both").
    if (type == QLatin1String("subscribe")) {
        UpdateSubscription(from.User(), user, type);
    } else if (type == QLatin1String("subscribed") || type == QLatin1String("unsubscribed")) {
        UpdateSubscription(user, from.User(), type);
        if (type == QLatin1String("subscribed"))
            UpdateSubscription(from.User(), user, QStringLiteral("granted"));
    }
    Deliver(user, routed.Text(), true);
}

void ServerRouter::OnMessage(ServerConnection& from, const PacketElement& message)
{
    const QString user = UserOf(message.Attribute(QStringLiteral("to")));
    PacketElement routed = message;
    routed.RemoveAttribute(QStringLiteral("to"));
    // Put first among the attributes as the sender's full jid.
    routed.attributes.prepend({QStringLiteral("from"), from.Jid()});
    m_server.Journal(QStringLiteral("%1 route message %2").arg(from.Id()).arg(user));
    // An online recipient gets the message unstamped and nothing is kept. Only a message to an
    // offline user gets the delay stamp and keep set, and Deliver drops even that one when no
    // account exists.
    if (!m_server.ConnectionsOf(user).empty()) {
        Deliver(user, routed.Text(), false);
        return;
    }
    routed.children.push_back(DelayStamp());
    Deliver(user, routed.Text(), true);
}

// The sender goes in attribute "f", not "from". Notices are never kept, so one sent to an offline
// user is lost.
void ServerRouter::OnNotice(ServerConnection& from, const PacketElement& notice)
{
    const QString user = UserOf(notice.Attribute(QStringLiteral("to")));
    PacketElement routed = notice;
    routed.RemoveAttribute(QStringLiteral("to"));
    routed.SetAttribute(QStringLiteral("f"), from.Jid());
    m_server.Journal(QStringLiteral("%1 route m %2").arg(from.Id()).arg(user));
    Deliver(user, routed.Text(), false);
}

void ServerRouter::OnRosterSet(ServerConnection& from, const PacketElement& iq)
{
    // Route only calls this for a query child that exists. Only the query's first item is handled.
    const PacketElement* item = iq.Child(QStringLiteral("query"))->Child(QStringLiteral("item"));
    if (item == nullptr)
        return;
    TlenAccounts::RosterItem entry;
    // Lowercased so it matches the lowercase jids that UserOf compares and FanOut builds.
    entry.jid = item->Attribute(QStringLiteral("jid")).toLower();
    const bool remove = item->Attribute(QStringLiteral("subscription")) == QLatin1String("remove");
    PacketElement pushed = *item;
    if (remove) {
        m_server.MutableAccounts().RemoveRosterItem(from.User(), entry.jid);
    } else {
        // Kept as plain text, as the accounts file holds it.
        entry.name = DecodeWireText(item->Attribute(QStringLiteral("name")));
        const PacketElement* group = item->Child(QStringLiteral("group"));
        entry.group = group != nullptr ? DecodeWireText(group->text) : QString();
        entry.subscription = QStringLiteral("none");
        // The client cannot set subscription or ask. They are copied from the existing item, or
        // "none" for a new contact, so subscription state changes only through directed presences.
        // The pointer is read before SetRosterItem, which may change the roster vector it points
        // into.
        if (const TlenAccounts::RosterItem* existing = FindItem(from.User(), entry.jid)) {
            entry.subscription = existing->subscription;
            entry.ask = existing->ask;
        }
        m_server.MutableAccounts().SetRosterItem(from.User(), entry);
        // The push carries the stored item, not the client's, so every connection sees the
        // server's subscription and ask. On remove, the push carries the client's own item with
        // subscription "remove".
        pushed = ItemElement(entry);
    }
    m_server.Journal(QStringLiteral("%1 roster %2 %3 %4")
                         .arg(from.Id())
                         .arg(remove ? QStringLiteral("remove") : QStringLiteral("set"), from.User(), entry.jid));
    // The result echoes the request's id and goes only to the asking connection. The push after it
    // goes to every connection of the user, the asking one included.
    PacketElement result;
    result.name = QStringLiteral("iq");
    result.SetAttribute(QStringLiteral("type"), QStringLiteral("result"));
    result.SetAttribute(QStringLiteral("id"), iq.Attribute(QStringLiteral("id")));
    from.SendPacket(result.Text());
    Deliver(from.User(), "<iq type='set'><query xmlns='jabber:iq:roster'>" + pushed.Text() + "</query></iq>", false);
}

// Points into the account's roster vector. Any SetRosterItem or RemoveRosterItem on that account
// can invalidate it, which is why callers copy or read it before writing.
const TlenAccounts::RosterItem* ServerRouter::FindItem(const QString& user, const QString& jid) const
{
    const TlenAccounts::Account* account = m_server.Accounts().Find(user);
    if (account == nullptr)
        return nullptr;
    for (const TlenAccounts::RosterItem& item : account->roster)
        if (item.jid == jid)
            return &item;
    return nullptr;
}

// Name and group are stored as plain text and encoded here for the wire. Subscription is always
// written, while ask and the group child appear only when non-empty.
PacketElement ServerRouter::ItemElement(const TlenAccounts::RosterItem& item)
{
    PacketElement element;
    element.name = QStringLiteral("item");
    element.SetAttribute(QStringLiteral("jid"), item.jid);
    if (!item.name.isEmpty())
        element.SetAttribute(QStringLiteral("name"), EncodeWireText(item.name));
    element.SetAttribute(QStringLiteral("subscription"), item.subscription);
    if (!item.ask.isEmpty())
        element.SetAttribute(QStringLiteral("ask"), item.ask);
    if (!item.group.isEmpty()) {
        PacketElement group;
        group.name = QStringLiteral("group");
        group.text = EncodeWireText(item.group);
        element.children.push_back(group);
    }
    return element;
}

// A subscription request or answer changes the item of the other side in the roster of `user`, when it has one,
// and the change is pushed to the user's connections.
void ServerRouter::UpdateSubscription(const QString& user, const QString& other, const QString& type)
{
    // When the user's roster has no item for the other side, nothing changes and nothing is
    // pushed. The caller still delivers the presence.
    const TlenAccounts::RosterItem* found = FindItem(user, other + QLatin1Char('@') + Domain());
    if (found == nullptr)
        return;
    TlenAccounts::RosterItem item = *found;
    // Both flags come from the subscription as it stood before this change. Examples: "from" plus
    // "subscribed" gives "both", "both" plus "unsubscribed" gives "from", and "none" plus
    // "granted" gives "from".
    const bool to = item.subscription == QLatin1String("to") || item.subscription == QLatin1String("both");
    const bool fromOther = item.subscription == QLatin1String("from") || item.subscription == QLatin1String("both");
    if (type == QLatin1String("subscribe")) { // `user` asks `other`
        item.ask = QStringLiteral("subscribe");
    } else if (type == QLatin1String("subscribed")) { // `other` granted `user`
        item.ask.clear();
        item.subscription = fromOther ? QStringLiteral("both") : QStringLiteral("to");
    } else if (type == QLatin1String("unsubscribed")) { // `other` refused or withdrew
        item.ask.clear();
        item.subscription = fromOther ? QStringLiteral("from") : QStringLiteral("none");
    } else if (type == QLatin1String("granted")) { // `user` granted `other`
        item.subscription = to ? QStringLiteral("both") : QStringLiteral("from");
    } else {
        // Any other type, "unsubscribe" among them, leaves the roster untouched and pushes
        // nothing.
        return;
    }
    m_server.MutableAccounts().SetRosterItem(user, item);
    Deliver(user, "<iq type='set'><query xmlns='jabber:iq:roster'>" + ItemElement(item).Text() + "</query></iq>",
            false);
}

void ServerRouter::OnRosterSent(ServerConnection& connection)
{
    const auto kept = m_kept.find(connection.User());
    if (kept == m_kept.end())
        return;
    // The packets are moved out and the entry erased before any is sent. Kept packets therefore go
    // only to this connection, the first one of the user to receive its roster.
    const std::vector<QByteArray> packets = std::move(kept->second);
    m_kept.erase(kept);
    m_server.Journal(
        QStringLiteral("%1 delivered %2 %3").arg(connection.Id()).arg(connection.User()).arg(packets.size()));
    for (const QByteArray& packet : packets)
        connection.SendPacket(packet);
}

void ServerRouter::OnClosed(ServerConnection& connection)
{
    // Only a connection that logged in and announced presence can make its user unavailable.
    if (connection.User().isEmpty() || !connection.PresenceSent())
        return;
    // Any other connection of the same user stops the announcement, even one that never sent
    // presence.
    for (ServerConnection* other : m_server.ConnectionsOf(connection.User()))
        if (other != &connection)
            return;
    // When the user had already gone unavailable or invisible, nothing is stored, so contacts are
    // not told twice.
    if (m_presences.erase(connection.User()) != 0)
        FanOut(connection.User(), Unavailable(connection.Jid()));
}

void ServerRouter::Deliver(const QString& user, const QByteArray& packet, bool keep)
{
    const std::vector<ServerConnection*> connections = m_server.ConnectionsOf(user);
    for (ServerConnection* connection : connections)
        connection->SendPacket(packet);
    // A packet is kept only when no connection received it, keep is set and the user has an
    // account. Packets for unknown users, or for an empty user from a foreign-domain jid, are
    // dropped.
    if (connections.empty() && keep && m_server.Accounts().Find(user) != nullptr) {
        m_kept[user].push_back(packet);
        m_server.Journal(QStringLiteral("kept %1").arg(user));
    }
}
