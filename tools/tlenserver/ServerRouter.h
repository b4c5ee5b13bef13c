#pragma once

#include "PacketElement.h"
#include "TlenAccounts.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

class ServerConnection;
class TlenServer;

// What passes between the logged-in users of the server: presences fanned out to the users who have the sender on
// their roster (and the contacts' presences to a user who comes online), directed presences (subscription
// requests and answers, which also change the rosters), messages (kept for a user who is offline and delivered at the
// next login with a "jabber:x:delay" stamp), typing notices and alerts, and the changes users make to their rosters
// (kept in the accounts and pushed to every connection of the user). On the thread of the server's event loop.
class ServerRouter
{
public:
    explicit ServerRouter(TlenServer& server) : m_server(server) {}

    // A packet a logged-in connection sent; false when it is nothing to route.
    bool Route(ServerConnection& from, const PacketElement& packet);
    // The connection got its roster: messages kept for its user go out now.
    void OnRosterSent(ServerConnection& connection);
    // The user uploaded a new avatar: the contacts get the user's presence again, naming it (nothing while the user
    // has no presence out or is invisible).
    void OnAvatarChanged(const QString& user);
    // The connection is gone: its user's contacts see it unavailable unless another connection of the user remains.
    void OnClosed(ServerConnection& connection);

    static QString Domain() { return QStringLiteral("tlen.pl"); }
    // The user name of an identifier at the server's domain ("bob@tlen.pl/Dom" -> "bob"); empty for another domain.
    static QString UserOf(const QString& jid);

private:
    void OnPresence(ServerConnection& from, const PacketElement& presence);
    void OnDirectedPresence(ServerConnection& from, const PacketElement& presence);
    void OnMessage(ServerConnection& from, const PacketElement& message);
    void OnNotice(ServerConnection& from, const PacketElement& notice);
    void OnRosterSet(ServerConnection& from, const PacketElement& iq);
    void FanOut(const QString& user, const QByteArray& presence);
    void SendContactsPresences(ServerConnection& connection);
    // The presence as the user's contacts get it: naming the user's avatar, when there is one, as every presence
    // of the network's server does, so that contacts who log in after the upload fetch it too.
    QByteArray WithAvatar(const QString& user, PacketElement presence);
    // Every connection of the user; the packet is kept for the user when none is online and `keep` is set.
    void Deliver(const QString& user, const QByteArray& packet, bool keep);
    const TlenAccounts::RosterItem* FindItem(const QString& user, const QString& jid) const;
    static PacketElement ItemElement(const TlenAccounts::RosterItem& item);
    void UpdateSubscription(const QString& user, const QString& other, const QString& type);
    static bool Subscribed(const QString& item);

    TlenServer& m_server;
    std::map<QString, PacketElement> m_presences;      // user -> the presence the contacts see now
    std::map<QString, std::vector<QByteArray>> m_kept; // user -> packets kept while offline
};
