#pragma once

#include "TlenStream.h"

#include "XmlElement.h"
#include "zaq/zaqContact.h"
#include "zaq/zaqNet.h"
#include "zaq/zaqTimer.h"
#include "zaq/zaqTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class C4Starters;
class CAvatars;
class CMessageHandler;
class CMessageSender;
class CPictureTransfer;
class CPacketDispatcher;
class CPresenceHandler;
class CRosterStore;

// One Tlen session of the plug-in's account: the connection through the host's connection service, the stream
// opening and key exchange, the login, the first roster, keep-alive and the receive watchdog, reconnects after drops,
// the own status and presence, and the end of the session. Everything runs on the user-interface thread.
class CTlenSession
{
public:
    // What the session needs of the plug-in around it.
    struct Environment
    {
        int32_t netId = 0;
        QString socketId;                   // "Tlen/Socket/%d"
        QString domain;                     // the network's domain, for the user's texts
        C4Starters* starters = nullptr;     // the server to connect to
        CRosterStore* roster = nullptr;     // the roster cache
        int32_t* connectionState = nullptr; // the word the protocol record points to
        std::function<int64_t()> clock;     // seconds since 1970
        std::function<void(const QString& title, const QString& text)> messageBox;
        std::function<void()> accountInfoChanged;           // "ZAQ/PFSetInfo" again
        CAvatars* avatars = nullptr;                        // the avatar token and the contacts' avatars
        CPictureTransfer* pictures = nullptr;               // the picture server's notices
        std::function<void(const CXmlElement&)> filePacket; // the file-transfer negotiation (`f`)
        std::function<void()> readDispatched;               // after the elements of one read
    };

    explicit CTlenSession(Environment environment);
    ~CTlenSession();

    CTlenSession(const CTlenSession&) = delete;
    CTlenSession& operator=(const CTlenSession&) = delete;

    // Connection and session life.
    void ConnectSession();
    // The reason decides what the close that follows does: an ordinary end schedules no reconnect; a reset (30 s of
    // invalid XML, a bad server IV, a refused key) reconnects with the status the session had.
    enum class DisconnectReason
    {
        Ordinary,
        Reset
    };
    zaqResult Disconnect(DisconnectReason reason = DisconnectReason::Ordinary);
    void StartEncryption(const CXmlElement& stream);
    void SendAuth();
    void OnRosterItems(const CXmlElement& query);
    void OnSocketEvent(const zaqNetEvent* event, intptr_t argument);
    void OnKeepAliveTimer();
    void OnReconnectTimer();
    void CancelReconnectTimer();
    QString NextPacketId();

    // Status and presence.
    int32_t SetStatus(int32_t status, const QString& description);
    zaqResult SendPresence(int32_t status, const QString& description);
    void SetMenuStatusIcon(int32_t status);
    static QString StatusName(int32_t status);
    // A status word of the wire as a status number, whatever its case; an unknown word is "available".
    static int32_t StatusFromWord(const QString& word);
    // The status menu's items, the set-status window's answer and "PFStatusSet".
    void OnStatusMenuItem(const QString& itemId);
    void OnStatusChoice(int32_t status, const QString& description, bool protect);
    void OnStatusSetService(int32_t status, const QString& description);
    void ShowStatusWindow();
    // The host's authorization window: 0 when answered, 1 when not logged in.
    int32_t OnAuthAnswer(const QString& contactId, int32_t answer);

    // The packets of a logged-in session.
    void OnLoginAnswer(const CXmlElement& iq);
    void OnKeyConfirmed();
    void OnEncryptionError();

    CTlenStream& Stream() { return m_stream; }
    CPresenceHandler& Presence() { return *m_presence; }
    CMessageHandler& Messages() { return *m_messages; }
    CMessageSender& Sender() { return *m_sender; }
    const Environment& Env() const { return m_environment; }
    int64_t Now() const { return m_environment.clock(); }
    void Dispatch(const std::vector<CXmlElement>& elements);
    // "ZAQ/CallProtolHooks" for this account; the first nonzero hook answer.
    zaqResult ReportEvent(int32_t type, int32_t phase, zaqLParam data, zaqContactId* contact = nullptr);

    // The account's identifier (bare form of "Tlen/User").
    QString AccountId() const;

    bool streamOpen = false;
    bool encryptionOn = false;
    bool loggedIn = false;
    bool rosterReceived = false;
    bool noReconnectOnClose = false;
    int32_t reconnectCount = 0;
    int32_t currentStatus = 7;
    int32_t statusBeforeDrop = 7;
    QString description;
    int32_t descProtect = 0;
    int64_t lastValidReceive = 0;
    int64_t invalidSince = 0;
    bool configRequested = false;
    QString sessionId;
    // The resource of each contact's last message (bare identifier -> resource), where replies go; emptied by
    // Disconnect, kept over a drop the socket reports.
    std::map<QString, QString> lastResources;

    static constexpr int kReconnectShortMs = 3000;
    static constexpr int kReconnectLongMs = 30000;
    static constexpr int kShortReconnects = 10;
    static constexpr int64_t kWatchdogSeconds = 1200;
    static constexpr int64_t kConfigRequestSeconds = 900;

private:
    void OnConnected();
    void OnDrop(intptr_t errorCode);
    void StartReconnectTimer(int delayMs);
    QString ReconnectTimerId() const;
    void SendPresenceReport(int32_t status, const QString& description, int32_t phase);

    Environment m_environment;
    CTlenStream m_stream;
    std::unique_ptr<CPacketDispatcher> m_dispatcher;
    std::unique_ptr<CPresenceHandler> m_presence;
    std::unique_ptr<CMessageHandler> m_messages;
    std::unique_ptr<CMessageSender> m_sender;
    uint32_t m_packetCounter = 0;
    // The status a reset session comes back with; 0 when the next drop takes the current one.
    int32_t m_restoreStatus = 0;
};
