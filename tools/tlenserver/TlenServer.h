#pragma once

#include "FaultPlan.h"
#include "PacketElement.h"
#include "ServerKey.h"
#include "TlenAccounts.h"

#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <map>
#include <memory>

class AvatarHttpServer;
class DetectionHttpServer;
class PictureServer;
class ServerConnection;
class ServerRouter;

// A Tlen server of our own on 127.0.0.1, for the tests of the Tlen plug-in and for trying it by hand: the XML stream
// (stream opening, RSA key exchange, AES-128-CBC, login digest, roster, keep-alive, "tcfg", "</s>", and between the
// users presences, subscriptions, messages, typing notices, alerts and roster changes) on one port and
// the best-server detection ("4starters.php") and advert ("init_rotate.php") over HTTP on another, both chosen free
// unless given. It runs on the event loop of the thread that made it; every call belongs to that thread.
//
// The journal, one line per event, is how a test reads what happened. Stream lines begin with the connection's number:
//   N accept | N open TEXT | N recv TEXT | N send TEXT | N keepalive | N key ok | N key refused |
//   N key bad REASON | N login USER | N login refused USER REASON | N roster USER COUNT | N tcfg |
//   N fault NAME | N end | N error REASON | N close | N unrouted f TO | N route presence|message|m USER |
//   N roster set|remove USER JID | kept USER | N delivered USER COUNT
// ("recv" is a packet the client sent, as it wrote it; "send" one the server sent, before padding and encryption);
// HTTP lines are "http PATH?QUERY ANSWER".
class TlenServer
{
public:
    struct Options
    {
        int rsaBits = 1024;
        quint16 streamPort = 0;
        quint16 httpPort = 0;
        quint16 avatarPort = 0;
        quint16 picturePort = 0;
        QString pictureAuth = QStringLiteral("zelwok");
    };

    TlenServer(const TlenAccounts& accounts, const Options& options);
    ~TlenServer();

    TlenServer(const TlenServer&) = delete;
    TlenServer& operator=(const TlenServer&) = delete;

    // Listens on both ports; false with the reason when a port cannot be had.
    bool Start(QString* error);
    quint16 StreamPort() const { return m_stream.serverPort(); }
    quint16 HttpPort() const;
    quint16 AvatarPort() const;
    quint16 PicturePort() const;
    AvatarHttpServer& Avatars() { return *m_avatars; }
    PictureServer& Pictures() { return *m_pictures; }

    // What a user puts into [Tlen] of ~/.config/zaq/zaq.conf to reach this server.
    QString ConfigText() const;

    void SetJournal(std::function<void(const QString&)> journal) { m_journal = std::move(journal); }
    FaultPlan& Faults() { return m_faults; }

    // Runs one command; the answer is "ok" or "error: " with the reason. Commands (TARGET is an account's user name,
    // for every connection logged in as it, or "#N" for connection N):
    //   send TARGET TEXT   sends TEXT (the rest of the line) as one packet
    //   end TARGET         ends the stream: "</s>"
    //   close TARGET       closes the connection
    //   reset TARGET       resets the connection
    //   fault DESCRIPTION  adds a fault (FaultPlan::Help)
    //   clear              drops every fault
    //   avatar-answer KIND the avatar server's next answer (AvatarHttpServer::Script)
    //   picture-fault KIND the next picture connection's fault (PictureServer::Script)
    QString RunCommand(const QString& line);
    static const char* CommandHelp();

    // For the connections.
    const TlenAccounts& Accounts() const { return m_accounts; }
    TlenAccounts& MutableAccounts() { return m_accounts; }
    ServerRouter& Router() { return *m_router; }
    // The logged-in connections of a user.
    std::vector<ServerConnection*> ConnectionsOf(const QString& user) const;
    const ServerKey& Key() const { return m_key; }
    void Journal(const QString& line);
    void Forget(ServerConnection* connection);
    // A file-transfer element (`f`) from a logged-in user goes to every connection of the user its `t` names, with
    // `f` set to the sender (in the domain of `t`) in place of `t`; false when that user has no connection.
    bool RouteFilePacket(const PacketElement& packet, const QString& from);

private:
    void OnNewConnection();
    std::vector<ServerConnection*> Targets(const QString& target) const;

    TlenAccounts m_accounts;
    Options m_options;
    ServerKey m_key;
    FaultPlan m_faults;
    QTcpServer m_stream;
    std::unique_ptr<DetectionHttpServer> m_http;
    std::unique_ptr<AvatarHttpServer> m_avatars;
    std::unique_ptr<PictureServer> m_pictures;
    std::unique_ptr<ServerRouter> m_router;
    std::map<int, ServerConnection*> m_connections;
    int m_nextId = 1;
    std::function<void(const QString&)> m_journal;
    // Owns the connections, the closed ones still waiting for their deletion too; goes first.
    QObject m_connectionOwner;
};
