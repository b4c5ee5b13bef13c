/*
 * Drives one account's Tlen session through host service calls. ConnectSession asks the host's
 * connection service for a socket, and OnSocketEvent routes connect, drop and data events;
 * received bytes go to the stream object, which hands parsed elements back through Dispatch. On
 * the server's stream element, StartEncryption sends a wrapped session key. After the server
 * confirms it, SendAuth logs in, OnLoginAnswer requests the roster, and OnRosterItems sends the
 * first presence. The flags streamOpen, encryptionOn, loggedIn and rosterReceived follow that
 * sequence and are reset together on connect and on drop. Status changes go through SetStatus,
 * while OnDrop and a one-shot host timer bring back the status held before a drop.
 */
#include "TlenSession.h"

#include "4Starters.h"
#include "BigNumber.h"
#include "JidParts.h"
#include "MessageHandler.h"
#include "MessageSender.h"
#include "PacketDispatcher.h"
#include "PresenceHandler.h"
#include "RosterStore.h"
#include "TlenConfig.h"
#include "TlenHash.h"
#include "WireText.h"

#include "PluginHost.h"
#include "PluginLog.h"
#include "PluginSettings.h"
#include "mortar/XmlEscape.h"
#include "zaq/zaqContactList.h"
#include "zaq/zaqMenu.h"
#include "zaq/zaqProtocol.h"
#include "zaq/zaqServiceNames.h"

#include <cstring>

namespace {

constexpr char16_t kTagTlen[] = u"TLEN";
constexpr char16_t kTagStream[] = u"TLSC";
constexpr char16_t kNetClass[] = u"TLEN";
constexpr int kOwnServerPort = 5222;
// Both IVs are one cipher block of 16 bytes, the size ReceiveIv pads to and the copy in
// StartEncryption relies on.
constexpr qsizetype kIvBytes = 16;
constexpr int kDefaultProxyPort = 8080;
constexpr int32_t kStatusUnavailable = 7;
constexpr int32_t kStatusInvisible = 6;
constexpr int32_t kKeyConfirmedBit = 2;

// Sent in clear as the first bytes of every new connection, before any key exchange.
const QByteArray kStreamOpening = QByteArrayLiteral("<s s='1' v='10' t='06060606'>");

// Turns GetSettingString's out-parameter form into a return value; defaultText is handed through
// unchanged.
QString Setting(const char16_t* key, const QString& defaultText = QString())
{
    QString value;
    GetSettingString(key, defaultText, value);
    return value;
}

// The pointer borrows the QString's own buffer, so the QString has to outlive the host call that
// reads it; callers keep their texts in named locals for that reason.
const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// Upper-cases only the first character, e.g. "abc" gives "Abc"; empty text comes back unchanged.
QString CapitalFirst(const QString& text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// The receive IV's 16 bytes, from "k3": a number in hexadecimal, whose leading zero bytes the server may write or
// leave out, as this side leaves them out of its own IV. Empty when there is none or it needs more than 16 bytes.
QByteArray ReceiveIv(const QByteArray& text)
{
    // No "k3" attribute gives empty text here, and the empty result makes StartEncryption abort
    // with a reset.
    if (text.isEmpty())
        return {};
    BigNumber iv{};
    BigFromHex(iv, text.constData());
    const QByteArray bytes = BigToBytes(iv);
    if (bytes.size() > kIvBytes)
        return {};
    // Left-pads with zero bytes to exactly 16, e.g. a 14-byte value gets two zero bytes in front,
    // so the caller can copy 16 bytes without checking.
    return QByteArray(kIvBytes - bytes.size(), '\0') + bytes;
}

} // namespace

// Each helper object keeps a reference to this session, which is why copying is deleted and the
// session must stay where it was built.
CTlenSession::CTlenSession(Environment environment)
    : m_environment(std::move(environment)), m_stream(*this), m_dispatcher(std::make_unique<CPacketDispatcher>(*this)),
      m_presence(std::make_unique<CPresenceHandler>(*this)), m_messages(std::make_unique<CMessageHandler>(*this)),
      m_sender(std::make_unique<CMessageSender>(*this))
{
    // Without a supplied clock, wall-clock seconds are used, so Now() can be called
    // unconditionally.
    if (!m_environment.clock)
        m_environment.clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

CTlenSession::~CTlenSession() = default;

QString CTlenSession::AccountId() const
{
    return SplitJid(Setting(u"Tlen/User")).bare;
}

zaqResult CTlenSession::ReportEvent(int32_t type, int32_t phase, zaqLParam data, zaqContactId* contact)
{
    // The event names this account's net class and net id so hooks can tell accounts apart; the
    // result goes back to callers, which treat a nonzero answer in the before phase as a veto.
    zaqProtocolEvent event{sizeof(zaqProtocolEvent), kNetClass, m_environment.netId, type, phase, contact};
    return CPluginHost::CallService(ZAQ_SERVICE_CALL_PROTOCOL_HOOKS, reinterpret_cast<zaqWParam>(&event), data);
}

void CTlenSession::Dispatch(const std::vector<CXmlElement>& elements)
{
    m_dispatcher->DispatchPacket(elements);
}

QString CTlenSession::NextPacketId()
{
    // Pre-incremented, so the first id is "1"; connect and drop do not reset the counter, so ids
    // keep growing across reconnects.
    return QString::number(++m_packetCounter);
}

void CTlenSession::ConnectSession()
{
    // Clears the flag that SetStatus sets on entry, so a drop during this connection attempt
    // schedules a reconnect.
    noReconnectOnClose = false;
    const QString user = Setting(u"Tlen/User");
    const QString password = Setting(u"Tlen/Pass");
    // Without both user and password, no connection is attempted and no session flag changes; the
    // user sees a message only if the environment supplies a message box.
    if (user.isEmpty() || password.isEmpty()) {
        if (m_environment.messageBox)
            m_environment.messageBox(QStringLiteral("Błąd"),
                                     QStringLiteral("Nie ustawiłeś nazwy użykownika lub hasła w protokole ") +
                                         CapitalFirst(m_environment.domain) + u'!');
        return;
    }
    const TlenConfig config = TlenConfig::Read();
    // A server picked by the starters object replaces the configured one; an enabled own-server
    // setting below overrides both.
    QString host = m_environment.starters != nullptr ? m_environment.starters->PickServer(user) : config.server;
    int port = config.port;
    QString proxyHost;
    QString proxyUser;
    QString proxyPassword;
    zaqNetConnect connect{};
    connect.size = sizeof(zaqNetConnect);

    const bool proxyEnabled = GetSettingInt(u"Tlen/Proxy/Enable", 0) != 0;
    const bool ownServer = GetSettingInt(u"Tlen/Serv/Enable", 0) != 0;
    const bool proxyAuth = GetSettingInt(u"Tlen/Proxy/Auth", 0) != 0;
    // The host-wide proxy choice defaults to on and wins outright: while it is set, the plug-in's
    // own proxy settings are ignored even with Tlen/Proxy/Enable on, and a disabled host proxy
    // means a direct connection.
    const bool hostProxy = GetSettingInt(u"Tlen/Proxy/ZAQ", 1) != 0;
    if (hostProxy) {
        zaqProxySettings defaults{};
        defaults.size = sizeof(zaqProxySettings);
        CPluginHost::CallService(ZAQ_SERVICE_NL_GET_DEFAULT_SETTINGS, reinterpret_cast<zaqWParam>(&defaults));
        if (defaults.enabled != 0) {
            connect.flags |= ZAQ_NET_USE_PROXY;
            proxyHost = QString::fromUtf16(defaults.host);
            connect.proxyPort = defaults.port;
            connect.proxyType = defaults.type;
            if (defaults.needsAuth != 0) {
                proxyUser = QString::fromUtf16(defaults.user);
                proxyPassword = QString::fromUtf16(defaults.password);
            }
        }
    } else if (proxyEnabled) {
        connect.flags |= ZAQ_NET_USE_PROXY;
        proxyHost = Setting(u"Tlen/Proxy/Host", config.proxy);
        // Port text that is missing falls back to 8080.
        connect.proxyPort = Setting(u"Tlen/Proxy/Port", QString::number(kDefaultProxyPort)).toInt();
        if (proxyAuth) {
            proxyUser = Setting(u"Tlen/Proxy/User");
            proxyPassword = Setting(u"Tlen/Proxy/Pass");
        }
        // The stored type is shifted by one into the host's numbering; with nothing stored, 3
        // becomes type 4.
        connect.proxyType = GetSettingInt(u"Tlen/Proxy/Type", 3) + 1;
    }
    if (ownServer) {
        const QString server = Setting(u"Tlen/Serv/Host");
        const qsizetype colon = server.indexOf(u':');
        // The value splits at the first colon, e.g. "example.org:5223" gives host "example.org"
        // and port 5223; without a colon the whole text is the host and 5222 the port.
        host = colon >= 0 ? server.left(colon) : server;
        port = colon >= 0 ? server.mid(colon + 1).toInt() : kOwnServerPort;
    }
    // These pointers borrow host, proxyHost, proxyUser, proxyPassword and the environment's
    // socketId, all of which live until the connect call below returns.
    connect.host = Utf16(host);
    connect.port = port;
    connect.id = Utf16(m_environment.socketId);
    if (connect.flags & ZAQ_NET_USE_PROXY) {
        connect.proxyHost = Utf16(proxyHost);
        // Proxy credentials are passed only when user or password is non-empty, and the password
        // pointer is set only alongside the user pointer.
        connect.proxyUser = proxyUser.isEmpty() && proxyPassword.isEmpty() ? nullptr : Utf16(proxyUser);
        connect.proxyPassword = connect.proxyUser != nullptr ? Utf16(proxyPassword) : nullptr;
    }
    // The call's result is not used; the outcome reaches this session later as a connect or
    // connect-failed event in OnSocketEvent.
    CPluginHost::CallService(ZAQ_SERVICE_NETLIB_CONNECT, reinterpret_cast<zaqWParam>(&connect));
}

void CTlenSession::OnSocketEvent(const zaqNetEvent* event, intptr_t argument)
{
    switch (event->code) {
    case zaqNetConnected:
        OnConnected();
        break;
    case zaqNetConnectFailed:
    case zaqNetClosed:
        // A failed connect and a closed socket take the same path; argument becomes the error code
        // that decides in OnDrop whether a reconnect is scheduled.
        OnDrop(argument);
        break;
    case zaqNetDataReceived: {
        // For data events the argument points to the received block; a null pointer is skipped.
        const auto* data = reinterpret_cast<const zaqNetData*>(argument);
        if (data != nullptr)
            m_stream.OnData(data->data, data->length);
        break;
    }
    case zaqNetLayerNoticeEvent:
        PluginLog(kTagStream, QStringLiteral("Socket SSL?"), 5);
        break;
    default:
        break;
    }
}

void CTlenSession::OnConnected()
{
    PluginLog(kTagStream, QStringLiteral("Socket connected"), 5);
    encryptionOn = false;
    loggedIn = false;
    rosterReceived = false;
    // The stream's parse state is cleared before the opening goes out, so text left from an
    // earlier connection is not joined to the new stream.
    m_stream.Clear();
    // Goes out in clear, because encryptionOn was just cleared; encryption starts only in
    // SendAuth.
    m_stream.SendRaw(kStreamOpening, false);
    streamOpen = true;
    // A successful connect resets the retry count, so the next drop starts again with short
    // retries; invalidSince 0 means no invalid XML is being waited on.
    reconnectCount = 0;
    invalidSince = 0;
    if (m_environment.roster != nullptr)
        m_environment.roster->Clear();
    if (m_environment.accountInfoChanged)
        m_environment.accountInfoChanged();
}

void CTlenSession::OnDrop(intptr_t errorCode)
{
    PluginLog(kTagStream, QStringLiteral("Socket disconnected"), 5);
    streamOpen = false;
    encryptionOn = false;
    loggedIn = false;
    rosterReceived = false;
    m_stream.Clear();
    // A reset disconnect has stored its status in m_restoreStatus; otherwise the status current at
    // the drop is kept, and OnReconnectTimer later passes it to SetStatus.
    statusBeforeDrop = m_restoreStatus != 0 ? m_restoreStatus : currentStatus;
    m_restoreStatus = 0;
    currentStatus = kStatusUnavailable;
    // Both phases are reported directly, because SendPresence returns early once the stream is
    // closed.
    SendPresenceReport(kStatusUnavailable, description, zaqPhaseBefore);
    SendPresenceReport(kStatusUnavailable, description, zaqPhaseAfter);
    const std::u16string netClass(kNetClass);
    CPluginHost::CallService(ZAQ_SERVICE_CTL_SET_ALL_OFFLINE, reinterpret_cast<zaqWParam>(netClass.c_str()),
                             static_cast<zaqLParam>(m_environment.netId));
    SetMenuStatusIcon(kStatusUnavailable);
    // A reconnect is scheduled when the socket reported an error or the close was not marked as
    // intended. Scheduled drops 1 to 10 each wait 3 s and count up; once the count reaches 10,
    // every drop starts a 30 s retry whether scheduled or not, until a successful connect resets
    // the count.
    const bool scheduled = errorCode != 0 || !noReconnectOnClose;
    if (scheduled && reconnectCount < kShortReconnects) {
        PluginLog(kTagStream, QStringLiteral("\tConnection error, reconnecting in 3s..."), 2);
        ++reconnectCount;
        StartReconnectTimer(kReconnectShortMs);
    } else if (reconnectCount >= kShortReconnects) {
        PluginLog(kTagStream, QStringLiteral("\tConnection error, reconnecting in 30s..."), 2);
        StartReconnectTimer(kReconnectLongMs);
    }
    // Releases the receive buffer's memory; Clear above leaves m_received alone.
    m_stream.FreeReceiveBuffer();
}

void CTlenSession::SendPresenceReport(int32_t status, const QString& text, int32_t phase)
{
    // This UTF-16 copy must outlive the ReportEvent call that reads presence.description.
    const std::u16string description = text.toStdU16String();
    zaqPresence presence{};
    presence.size = sizeof(zaqPresence);
    presence.status = status;
    presence.description = description.c_str();
    presence.time = Now();
    ReportEvent(zaqEventOwnStatus, phase, reinterpret_cast<zaqLParam>(&presence));
}

QString CTlenSession::ReconnectTimerId() const
{
    // The net id in the name gives each account its own timer; start and cancel build the same id
    // to address that one timer.
    return QStringLiteral("TLEN/%1/Reconn").arg(m_environment.netId);
}

namespace {

// ReconnectTimerProc ignores its second argument and reaches the session only through this
// pointer, which the latest StartReconnectTimer call sets.
CTlenSession* g_timerSession = nullptr;

intptr_t ReconnectTimerProc(const zaqTimerEvent* event, intptr_t)
{
    if (event != nullptr && event->event == zaqTimerTick && g_timerSession != nullptr)
        g_timerSession->OnReconnectTimer();
    return 1;
}

} // namespace

void CTlenSession::StartReconnectTimer(int delayMs)
{
    g_timerSession = this;
    const QString id = ReconnectTimerId();
    // One-shot, so each scheduled drop gives a single status restore.
    zaqTimerInfo timer{sizeof(zaqTimerInfo), Utf16(id), static_cast<uint32_t>(delayMs), &ReconnectTimerProc,
                       ZAQ_TIMER_ONE_SHOT};
    CPluginHost::CallService(ZAQ_SERVICE_TIMER_CREATE, reinterpret_cast<zaqWParam>(&timer));
}

void CTlenSession::OnReconnectTimer()
{
    // With the stream closed, any status other than unavailable makes SetStatus reconnect; if
    // statusBeforeDrop is 7 (unavailable), SetStatus only cancels the timer because currentStatus
    // is already 7 after the drop.
    SetStatus(statusBeforeDrop, description);
}

void CTlenSession::CancelReconnectTimer()
{
    const QString id = ReconnectTimerId();
    CPluginHost::CallService(ZAQ_SERVICE_TIMER_DESTROY, reinterpret_cast<zaqWParam>(Utf16(id)));
}

zaqResult CTlenSession::Disconnect(DisconnectReason reason)
{
    // Cancelling first keeps a pending retry from following an explicit disconnect. A reset leaves
    // noReconnectOnClose false, so OnDrop schedules a new retry if the socket reports the close.
    CancelReconnectTimer();
    lastResources.clear();
    if (m_environment.connectionState != nullptr)
        *m_environment.connectionState = 0;
    // With no open stream, nothing is sent or closed and 0 is returned, but the timer, the reply
    // resources and the connection-state word are still cleared.
    if (!streamOpen)
        return 0;
    if (reason == DisconnectReason::Reset) {
        // Storing the current status here makes OnDrop restore it instead of the unavailable
        // status set below.
        m_restoreStatus = currentStatus;
        noReconnectOnClose = false;
    }
    // The closing tag takes the normal send path, so it is encrypted when encryption is on.
    m_stream.SendText(QStringLiteral("</s>"));
    currentStatus = kStatusUnavailable;
    m_stream.Clear();
    ReportEvent(zaqEventDisconnected, zaqPhaseNotice, 0);
    const std::u16string id = m_environment.socketId.toStdU16String();
    // The socket id is kept in a local so its pointer stays valid during the close call.
    return CPluginHost::CallService(ZAQ_SERVICE_NETLIB_CLOSE, reinterpret_cast<zaqWParam>(id.c_str()));
}

void CTlenSession::StartEncryption(const CXmlElement& stream)
{
    PluginLog(kTagTlen, QStringLiteral("Initializing session"), 5);
    // The "k1" and "k2" hexadecimal texts feed ModExp below, "k3" becomes the receive IV, and "i"
    // becomes the session id that the login digest and the auth iq use.
    const QByteArray exponentText = stream.GetAttribute(QStringLiteral("k1"), QString()).toLatin1();
    const QByteArray modulusText = stream.GetAttribute(QStringLiteral("k2"), QString()).toLatin1();
    const QByteArray ivText = stream.GetAttribute(QStringLiteral("k3"), QString()).toLatin1();
    sessionId = stream.GetAttribute(QStringLiteral("i"), QString());

    const QByteArray ivBytes = ReceiveIv(ivText);
    TlenCipherState& cipher = m_stream.Cipher();
    // An empty or oversized IV, or a failed random fill, aborts with a reset so the session comes
    // back with its status; the fills are skipped once the IV check fails.
    if (ivBytes.isEmpty() || !TlenCipherState::FillRandom16(cipher.sessionKey.data()) ||
        !TlenCipherState::FillRandom16(cipher.sendChain.data())) {
        PluginLog(kTagTlen, QStringLiteral("Cant start crypto, IV error"), 0);
        Disconnect(DisconnectReason::Reset);
        return;
    }
    // A non-empty ReceiveIv result is exactly 16 bytes, so this copy stays within both buffers.
    std::memcpy(cipher.receiveChain.data(), ivBytes.constData(), 16);
    cipher.AesSetKey();

    BigNumber exponent{};
    BigNumber modulus{};
    BigFromHex(exponent, exponentText.constData());
    BigFromHex(modulus, modulusText.constData());
    BigNumber key{};
    BigFromBytes16(key, cipher.sessionKey.data());
    BigNumber wrapped{};
    // The random session key is wrapped by modular exponentiation with the server's numbers. Only
    // the wrapped key and the send IV leave this side, both as hexadecimal text.
    ModExp(key, exponent, wrapped, modulus);
    BigNumber sendIv{};
    BigFromBytes16(sendIv, cipher.sendChain.data());
    const QByteArray packet = "<cipher k1='" + QByteArray::fromStdString(BigToHex(wrapped)) + "' k2='" +
                              QByteArray::fromStdString(BigToHex(sendIv)) + "'/>";
    // Sent in clear: encryptionOn stays false until the server confirms the keys and SendAuth
    // runs.
    m_stream.SendRaw(packet, false);
}

void CTlenSession::OnKeyConfirmed()
{
    // The connection-state word gets its bit only after the auth request has been sent.
    SendAuth();
    if (m_environment.connectionState != nullptr)
        *m_environment.connectionState |= kKeyConfirmedBit;
}

void CTlenSession::OnEncryptionError()
{
    const QString account = AccountId();
    PluginLog(kTagTlen, QStringLiteral("Encryption error (") + account + u')', 0);
    ShowWarning(QStringLiteral("Błąd szyfrowania połączenia, zostanie zamknięte (konto: ") + account +
                QStringLiteral(")."));
    // A reset, so the session reconnects with its current status.
    Disconnect(DisconnectReason::Reset);
}

void CTlenSession::SendAuth()
{
    PluginLog(kTagTlen, QStringLiteral("Server confirmed our keys, encryption established"), 5);
    // Set before the first send here, so the "cipher ok" confirmation and everything after it go
    // out encrypted.
    encryptionOn = true;
    m_stream.SendText(lutCP(QStringLiteral("cipher"), QString(), {{QStringLiteral("type"), QStringLiteral("ok")}}));
    const QString user = Setting(u"Tlen/User");
    const QString password = Setting(u"Tlen/Pass");
    const JidParts parts = SplitJid(user);
    // Password and session id are converted to their wire bytes before hashing, because the digest
    // is defined over those 8-bit texts.
    const QString digest = QString::fromLatin1(AuthDigest(ToWire(password), ToWire(sessionId)));
    // "Tlen" is sent only when the user setting has no resource part; the warning below tests the
    // resource text itself, not hasResource.
    const QString resource = parts.hasResource ? parts.resource : QStringLiteral("Tlen");
    const QString children = lutCP(QStringLiteral("resource"), resource) + lutCP(QStringLiteral("digest"), digest) +
                             lutCP(QStringLiteral("username"), parts.user);
    const QString query = lutCP(QStringLiteral("query"), QString(),
                                {{QStringLiteral("xmlns"), QStringLiteral("jabber:iq:auth")}}, children);
    const QString iq =
        lutCP(QStringLiteral("iq"), QString(),
              {{QStringLiteral("type"), QStringLiteral("set")}, {QStringLiteral("id"), sessionId}}, query);
    PluginLog(kTagTlen, QStringLiteral("Authorizing..."), 5);
    if (parts.resource.isEmpty())
        PluginLog(kTagTlen, QStringLiteral("WARNING: No Resource Set (") + parts.bare + u')', 0);
    m_stream.SendText(iq);
}

void CTlenSession::OnLoginAnswer(const CXmlElement& iq)
{
    const QString account = AccountId();
    // Any type other than "result" counts as refused; noReconnectOnClose keeps the close from
    // retrying with the same credentials.
    if (iq.GetAttribute(QStringLiteral("type"), QString()) != QStringLiteral("result")) {
        PluginLog(kTagTlen, QStringLiteral("Authorization ERROR (") + account + u')', 0);
        ShowWarning(QStringLiteral("Błąd autoryzacji na koncie: ") + account +
                    QStringLiteral(", sprawdź użytkownika i hasło, dwa razy."));
        noReconnectOnClose = true;
        Disconnect();
        return;
    }
    // rosterReceived stays false until OnRosterItems runs, so SetStatus still holds back presence
    // after login.
    loggedIn = true;
    PluginLog(kTagTlen, QStringLiteral("Authorization OK (") + account + u')', 1);
    const QString query =
        lutCP(QStringLiteral("query"), QString(), {{QStringLiteral("xmlns"), QStringLiteral("jabber:iq:roster")}});
    m_stream.SendText(lutCP(QStringLiteral("iq"), QString(),
                            {{QStringLiteral("type"), QStringLiteral("get")}, {QStringLiteral("id"), NextPacketId()}},
                            query));
    ReportEvent(zaqEventLoggedIn, zaqPhaseNotice, 0);
}

void CTlenSession::OnRosterItems(const CXmlElement& query)
{
    PluginLog(kTagTlen, QStringLiteral("Roster element(s) arrived"), 5);
    const std::u16string netClass(kNetClass);
    const auto netClassParam = reinterpret_cast<zaqWParam>(netClass.c_str());
    // Only the first roster packet of a connection wipes this account's contacts; later roster
    // packets add to the list.
    if (!rosterReceived)
        CPluginHost::CallService(ZAQ_SERVICE_CTL_DELETE_ALL, netClassParam,
                                 static_cast<zaqLParam>(m_environment.netId));
    // Drawing is switched off around the loop so the contact list is not redrawn once per item.
    CPluginHost::CallService(ZAQ_SERVICE_CTL_ENABLE_DRAWING, 0);
    if (m_environment.roster != nullptr)
        for (const CXmlElement& item : query.children)
            m_environment.roster->OnRosterItem(item);
    CPluginHost::CallService(ZAQ_SERVICE_CTL_ENABLE_DRAWING, 1);
    if (!rosterReceived) {
        ReportEvent(zaqEventContactList, zaqPhaseNotice, 0);
        // The first presence goes out once the roster is in, carrying the status chosen before
        // login.
        SendPresence(currentStatus, description);
    }
    rosterReceived = true;
}

void CTlenSession::OnKeepAliveTimer()
{
    // Checked on every tick, so a stream waiting on invalid XML is reset even when no further data
    // arrives to trigger the check.
    m_stream.CheckWaitingText();
    if (rosterReceived && streamOpen && loggedIn) {
        PluginLog(kTagTlen, QStringLiteral("ping <-> pong"), 6);
        // The keep-alive is a single space, sent only once the session is fully up.
        m_stream.SendText(QStringLiteral(" "));
    }
    // lastValidReceive changes only when the stream gets complete XML, so silence means no
    // complete packet, not no bytes.
    const int64_t silent = Now() - lastValidReceive;
    // After 1200 s (20 min) of such silence while online, SetStatus is called with unavailable and
    // then with the earlier status.
    if (silent > kWatchdogSeconds && currentStatus != kStatusUnavailable && loggedIn) {
        PluginLog(kTagTlen, QStringLiteral("WARNING: No _recv performed for 20m, resetting connection;"), 0);
        const int32_t status = currentStatus;
        SetStatus(kStatusUnavailable, description);
        SetStatus(status, description);
        return;
    }
    // After 900 s of silence, one "tcfg" request is sent; the next complete receive clears
    // configRequested, so each silent spell gets one request.
    if (silent > kConfigRequestSeconds && currentStatus != kStatusUnavailable && loggedIn && !configRequested) {
        m_stream.SendText(lutCP(QStringLiteral("iq"), QString(),
                                {{QStringLiteral("to"), QStringLiteral("tcfg")},
                                 {QStringLiteral("id"), NextPacketId()},
                                 {QStringLiteral("type"), QStringLiteral("get")}}));
        configRequested = true;
    }
}

QString CTlenSession::StatusName(int32_t status)
{
    // Numbers outside 2 to 7, including 1, give "available".
    switch (status) {
    case 2:
        return QStringLiteral("chat");
    case 3:
        return QStringLiteral("dnd");
    case 4:
        return QStringLiteral("away");
    case 5:
        return QStringLiteral("xa");
    case 6:
        return QStringLiteral("invisible");
    case 7:
        return QStringLiteral("unavailable");
    default:
        return QStringLiteral("available");
    }
}

int32_t CTlenSession::StatusFromWord(const QString& word)
{
    // "error" maps to 8, which StatusName turns back into "available".
    static const std::pair<const char16_t*, int32_t> kNumbers[] = {{u"available", 1}, {u"unavailable", 7}, {u"chat", 2},
                                                                   {u"away", 4},      {u"xa", 5},          {u"dnd", 3},
                                                                   {u"invisible", 6}, {u"error", 8}};
    const QString lower = word.toLower();
    for (const auto& [text, number] : kNumbers)
        if (lower == QStringView(text))
            return number;
    return 1;
}

int32_t CTlenSession::SetStatus(int32_t status, const QString& text)
{
    // Set on entry so that a close this call causes is not retried; ConnectSession clears it again
    // when a connection is started.
    noReconnectOnClose = true;
    if (streamOpen) {
        // Presence goes out only after login and roster; before that, a status on an open stream
        // is only stored below, and OnRosterItems sends it.
        if (loggedIn && rosterReceived) {
            SendPresence(status, text);
            if (status == kStatusUnavailable) {
                // Going unavailable sends the unavailable presence first, then closes and drops
                // any pending retry.
                Disconnect();
                CancelReconnectTimer();
            }
        } else if (status == kStatusUnavailable) {
            if (currentStatus != kStatusUnavailable)
                Disconnect();
            CancelReconnectTimer();
        }
    } else if (status != kStatusUnavailable) {
        // A closed stream with any status but unavailable starts a connection; the status is
        // stored below and sent once the roster arrives.
        ConnectSession();
    } else {
        if (currentStatus != kStatusUnavailable)
            Disconnect();
        CancelReconnectTimer();
    }
    // Updated only after the branches, so the checks above see the old value; e.g. SetStatus(7) on
    // a closed stream while already at 7 skips Disconnect and only cancels the timer.
    currentStatus = status;
    description = text;
    return 1;
}

zaqResult CTlenSession::SendPresence(int32_t status, const QString& text)
{
    noReconnectOnClose = true;
    QString statusElement;
    // The description is wire-encoded and wrapped in a status element only when it is non-empty.
    if (!text.isEmpty()) {
        QString encoded = text;
        EncodeWireText(encoded);
        statusElement = lutCP(QStringLiteral("status"), encoded);
    }
    QString presence;
    // Unavailable and invisible go in the type attribute; every other status becomes a show child,
    // e.g. status 4 gives a show element with text "away".
    if (status == kStatusUnavailable || status == kStatusInvisible)
        presence =
            lutCP(QStringLiteral("presence"), QString(), {{QStringLiteral("type"), StatusName(status)}}, statusElement);
    else
        presence = lutCP(QStringLiteral("presence"), QString(), {},
                         statusElement + lutCP(QStringLiteral("show"), StatusName(status)));
    // The element is built before this check, but with the stream closed or not logged in nothing
    // is reported or sent and 0 is returned.
    if (!streamOpen || !loggedIn)
        return 0;
    const std::u16string description = text.toStdU16String();
    zaqPresence report{};
    report.size = sizeof(zaqPresence);
    report.status = status;
    report.description = description.c_str();
    report.time = Now();
    // A nonzero answer from a hook in the before phase cancels the presence: nothing is sent and
    // the menu icon stays as it was.
    if (ReportEvent(zaqEventOwnStatus, zaqPhaseBefore, reinterpret_cast<zaqLParam>(&report)) != 0)
        return 0;
    ReportEvent(zaqEventOwnStatus, zaqPhaseAfter, reinterpret_cast<zaqLParam>(&report));
    SetMenuStatusIcon(status);
    return m_stream.SendText(presence);
}

void CTlenSession::SetMenuStatusIcon(int32_t status)
{
    // Item id and icon id are named locals because the menu item only points into them during the
    // call.
    const QString itemId = QStringLiteral("TLEN/%1/Menu").arg(m_environment.netId);
    const QString icon = QStringLiteral("TLEN/Icon/") + StatusName(status);
    zaqMenuItem item{};
    item.size = sizeof(zaqMenuItem);
    item.itemId = Utf16(itemId);
    item.menuPath = u"ZAQ/Menu/Main/States";
    item.flags = zaqMenuModifyImage;
    item.iconId = Utf16(icon);
    CPluginHost::CallService(ZAQ_SERVICE_MENU_MODIFY, reinterpret_cast<zaqWParam>(&item));
}

void CTlenSession::OnStatusMenuItem(const QString& itemId)
{
    reconnectCount = 0;
    // The part after the last '/' is the status word, e.g. an id ending in "/away" gives 4; an id
    // with no '/' is used whole. A choice from the menu restarts the short-retry count.
    SetStatus(StatusFromWord(itemId.mid(itemId.lastIndexOf(u'/') + 1)), description);
}

void CTlenSession::OnStatusChoice(int32_t status, const QString& text, bool protect)
{
    // The protect choice is kept both in the session and in the "desc/Protect" setting.
    descProtect = protect ? 1 : 0;
    SetSettingInt(u"desc/Protect", descProtect);
    reconnectCount = 0;
    SetStatus(status, text);
}

void CTlenSession::OnStatusSetService(int32_t status, const QString& text)
{
    // While protection is on, the stored description replaces the text passed to this service, so
    // only the status changes.
    SetStatus(status, descProtect != 0 ? description : text);
}

void CTlenSession::ShowStatusWindow()
{
    const std::u16string text = description.toStdU16String();
    zaqStatusWindowShow show{
        sizeof(zaqStatusWindowShow), text.c_str(), currentStatus, kNetClass, m_environment.netId, 1, descProtect};
    CPluginHost::CallService(ZAQ_SERVICE_STATUS_WINDOW_SHOW, reinterpret_cast<zaqWParam>(&show));
}

int32_t CTlenSession::OnAuthAnswer(const QString& contactId, int32_t answer)
{
    // Returns 1 and sends nothing when not logged in, the stream is closed or there is no roster
    // store.
    if (!loggedIn || !streamOpen || m_environment.roster == nullptr)
        return 1;
    CRosterStore& roster = *m_environment.roster;
    // Only the host's own answers count: any other value (a window that ended without one) grants and denies nothing.
    if (answer == zaqAuthGrant || answer == zaqAuthGrantAndAdd) {
        roster.SendPresenceTo(contactId, QStringLiteral("subscribed"));
        if (answer == zaqAuthGrantAndAdd) {
            const RosterEntry* entry = roster.Find(contactId);
            // A contact missing from the roster cache is added with an empty name and group.
            roster.SendRosterSet(contactId, entry != nullptr ? entry->name : QString(),
                                 entry != nullptr ? entry->group : QString());
            roster.SendPresenceTo(contactId, QStringLiteral("subscribe"));
        }
    } else if (answer == zaqAuthDeny) {
        roster.SendPresenceTo(contactId, QStringLiteral("unsubscribed"));
    }
    return 0;
}
