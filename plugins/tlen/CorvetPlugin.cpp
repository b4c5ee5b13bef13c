/*
 * Ties the plug-in module to its host. Load attaches the host table and builds the single instance
 * held in g_plugin. Its Start registers the protocol, icons, menus, pages, services, socket, timer
 * and hooks, in an order where each step uses ids made by earlier ones. Unload runs Stop, which
 * writes settings and takes those registrations back. The host calls the static On... callbacks,
 * which reach the instance through g_plugin, do nothing when it is gone, and forward to the
 * session, roster, transfers, pictures or avatars objects. Those objects get lambdas capturing
 * this, so they share the session's stream and packet ids, and the m_connectionState that the host
 * also sees through the protocol record.
 */
#include "CorvetPlugin.h"

#include "MessageHandler.h"
#include "MessageSender.h"
#include "TlenConfig.h"
#include "pages/WndOptions.h"
#include "pages/WndProperties.h"

#include "PluginHost.h"
#include "PluginLog.h"
#include "PluginSettings.h"
#include "mortar/TextConvert.h"
#include "mortar/Uuid.h"
#include "sys/Module.h"
#include "zaq/zaqConference.h"
#include "zaq/zaqContactList.h"
#include "zaq/zaqImages.h"
#include "zaq/zaqLog.h"
#include "zaq/zaqMenu.h"
#include "zaq/zaqNet.h"
#include "zaq/zaqOptions.h"
#include "zaq/zaqProperties.h"
#include "zaq/zaqProtocol.h"
#include "zaq/zaqServiceNames.h"
#include "zaq/zaqSettings.h"
#include "zaq/zaqTimer.h"
#include "zaq/zaqTlen.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>

#include <vector>

namespace {

constexpr char16_t kTag[] = u"TLEN";
constexpr char16_t kNetClass[] = u"TLEN";
// Paths of any length the file system allows.
constexpr int32_t kPathChars = 4096;
// Passed to the status window as its description limit.
constexpr int32_t kDescriptionLimit = 150;

// The one running instance: set in Load, cleared in Unload, and tested by every static callback
// below before use.
std::unique_ptr<CCorvetPlugin> g_plugin;
// Empty until SetMessageBoxProc is called; while empty, session message boxes go to
// DefaultMessageBox.
CCorvetPlugin::MessageBoxProc g_messageBox;

const char16_t* Utf16(const QString& text)
{
    // Reinterprets Qt's own UTF-16 buffer in place, so the pointer is valid only while the QString
    // lives unchanged; host records built from it must be used before the string goes.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString Domain()
{
    return QString::fromUtf16(ZAQ_TLEN_DOMAIN);
}

// A path service's answer ("ZAQ/Settings/GetMyConfigFile", "ZAQ/Info/Get...Dir"); empty when it gave none.
QString AskPath(const char16_t* service, const char16_t* suffix, zaqLParam lParam)
{
    // Zero-filled, so the text read back with fromUtf16 stops at the first zero character the
    // service leaves.
    std::vector<char16_t> buffer(kPathChars, u'\0');
    zaqPathRequest request{sizeof(zaqPathRequest), buffer.data(), kPathChars, suffix};
    const zaqResult answer = CPluginHost::CallService(service, reinterpret_cast<zaqWParam>(&request), lParam);
    // Only a positive answer counts; zero or a negative answer gives an empty string, which Start
    // and Stop treat as no roster file.
    return answer > 0 ? QString::fromUtf16(buffer.data()) : QString();
}

QString Setting(const char16_t* key)
{
    QString value;
    // An absent key leaves the empty default.
    GetSettingString(key, QString(), value);
    return value;
}

// A warning box without owner window; without a user interface (a program with no QApplication) the text goes to the
// host's warnings.
void DefaultMessageBox(const QString& title, const QString& text)
{
    // The cast fails both when there is no application object and when it is only a
    // QCoreApplication or QGuiApplication, since a message box needs a QApplication.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        PluginLog(kTag, title + QStringLiteral(": ") + text, -2);
        return;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    // Plain text, so any markup inside the text is shown literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

const zaqPluginInfo* CCorvetPlugin::PluginInfo()
{
    // The statics are built on the first call and live until the process ends, so the pointers
    // stored in info stay valid; the configuration is read only that once.
    static const std::u16string name = u"Protokół " + std::u16string(ZAQ_TLEN_DOMAIN);
    static const std::u16string update = TlenConfig::Read().updateUrl.toStdU16String();
    static const zaqPluginInfo info{sizeof(zaqPluginInfo),
                                    name.c_str(),
                                    u"Obsługa protokołu Tlen dla komunikatora zaq.",
                                    u"Copyright (c) zaq",
                                    u"zaq",
                                    u"zaq@zaq.invalid",
                                    u"https://zaq.invalid/",
                                    update.c_str(),
                                    ZAQ_MAKE_VERSION(1, 0, 0, 1100),
                                    ZAQ_MAKE_VERSION(0, 3, 25, 318),
                                    zaqPluginProtocol,
                                    nullptr,
                                    {}};
    return &info;
}

CCorvetPlugin* CCorvetPlugin::Instance()
{
    return g_plugin.get();
}

void CCorvetPlugin::SetMessageBoxProc(MessageBoxProc proc)
{
    g_messageBox = std::move(proc);
}

QString CCorvetPlugin::BuildPageCaption(const QString& baseText, const QString& moduleFileName)
{
    // Example: "/plugins/corvet_work.plug" gives "corvet_work.plug", then "work.plug" after the
    // first underscore, then "work", so the caption is "<base> - work"; "corvet.plug" has no
    // underscore and keeps the base text. Only '/' counts as a directory separator.
    QString name = moduleFileName.mid(moduleFileName.lastIndexOf(u'/') + 1);
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore >= 0)
        name = name.mid(underscore + 1);
    const qsizetype point = name.lastIndexOf(u'.');
    if (point >= 0)
        name.truncate(point);
    // A name left empty after cutting, as in "x_.plug", also keeps the base text.
    return underscore >= 0 && !name.isEmpty() ? QStringLiteral("%1 - %2").arg(baseText, name) : baseText;
}

QString CCorvetPlugin::ServiceName(const QString& function) const
{
    // Example: net id 3 and "PFStatusSet" give "TLEN/3/PFStatusSet"; m_netId is only known after
    // RegisterProtocol, so names built before it would carry 0.
    return QStringLiteral("%1/%2/%3").arg(QString::fromUtf16(kNetClass)).arg(m_netId).arg(function);
}

int32_t CCorvetPlugin::Load(const zaqHostTable* host)
{
    // The host table is attached first, because everything Start does goes through CPluginHost
    // services.
    CPluginHost::Attach(host);
    PluginLog(kTag, QStringLiteral("Tlen protocol plugin starting up..."), 1);
    g_plugin.reset(new CCorvetPlugin());
    g_plugin->Start();
    // Always reports 0.
    return 0;
}

int32_t CCorvetPlugin::Unload()
{
    if (g_plugin) {
        // Stop runs while the instance is still in g_plugin and before the host is detached, since
        // it calls host services.
        g_plugin->Stop();
        g_plugin.reset();
    }
    CPluginHost::Detach();
    return 0;
}

void CCorvetPlugin::Start()
{
    // Order matters: settings must be open before the account and UUID are read, RegisterProtocol
    // needs the UUID and yields m_netId, and every id, page and service registered below embeds
    // that net id.
    InitSettings();
    ReadAccount();
    const TlenConfig config = TlenConfig::Read();
    m_starters = std::make_unique<C4Starters>(config);
    RegisterProtocol();
    // These callbacks dereference m_session, which is only created further down, so the roster may
    // use them only once Start has built the session.
    m_roster = std::make_unique<CRosterStore>(
        m_netId, CRosterStore::Session{[this] { return m_session->streamOpen && m_session->loggedIn; },
                                       [this] { return m_session->NextPacketId(); },
                                       [this](const QString& text) { return m_session->Stream().SendText(text); }});
    m_socketId = QStringLiteral("Tlen/Socket/%1").arg(m_netId);
    m_timerId = QStringLiteral("Tlen/Timer/%1").arg(m_netId);
    CTlenSession::Environment environment;
    environment.netId = m_netId;
    environment.socketId = m_socketId;
    environment.domain = Domain();
    environment.starters = m_starters.get();
    environment.roster = m_roster.get();
    environment.connectionState = &m_connectionState;
    // g_messageBox is looked up on each call, so a proc set after Start still takes effect.
    environment.messageBox = [](const QString& title, const QString& text) {
        (g_messageBox ? g_messageBox : DefaultMessageBox)(title, text);
    };
    environment.accountInfoChanged = [this] { SetAccountInfo(); };
    CreateAvatarsAndPictures(config);
    environment.avatars = m_avatars.get();
    environment.pictures = m_pictures.get();
    // These forward to m_transfers, which exists only after the session has been built, so the
    // session may fire them only from then on.
    environment.filePacket = [this](const CXmlElement& element) { m_transfers->OnFilePacket(element); };
    environment.readDispatched = [this] { m_transfers->OnReadDispatched(); };
    m_session = std::make_unique<CTlenSession>(std::move(environment));
    CTlenTransfers::Environment transfers;
    transfers.netId = m_netId;
    transfers.sendText = [this](const QString& text) { m_session->Stream().SendText(text); };
    transfers.detectedAddress = [this] { return m_starters->GetOwnAddress(); };
    m_transfers = std::make_unique<CTlenTransfers>(std::move(transfers));
    // Restores the description and its protect flag kept by an earlier Stop; the flag is 0 when
    // unset.
    m_session->descProtect = GetSettingInt(u"desc/Protect", 0);
    m_session->description = Setting(u"desc/String");
    SetAccountInfo();
    LoadStatusIcons();
    FillStatusMenu();
    AddOptionsPage();
    PrepareStatusWindow();
    CreateConnection();
    RegisterServices();
    StartServerDetection();
    CreateKeepAliveTimer();
    HookEvents();
    HookContactMenu();
    m_session->SetMenuStatusIcon(7);
    // Without a roster file path the cache is neither loaded here nor saved in Stop.
    if (!m_rosterFile.isEmpty())
        m_roster->LoadRosterCache(m_rosterFile);
}

// Detection runs on its own worker from load on, so that the options page and file offers have the external address
// before the first connection; the server picked now is not used.
void CCorvetPlugin::StartServerDetection()
{
    m_starters->PickServer(Setting(u"Tlen/User"));
}

void CCorvetPlugin::CreateAvatarsAndPictures(const TlenConfig& config)
{
    CAvatars::Environment avatars;
    avatars.netId = m_netId;
    avatars.cacheFolder = m_cacheFolder;
    avatars.avatarUrl = config.avatarUrl;
    avatars.domain = Domain();
    avatars.fullyLoggedIn = [this] {
        // Avatars treat the account as logged in only when the stream is open, login is done and
        // the roster has arrived.
        return m_session->streamOpen && m_session->loggedIn && m_session->rosterReceived;
    };
    m_avatars = std::make_unique<CAvatars>(std::move(avatars));
    CPictureTransfer::Environment pictures;
    pictures.netId = m_netId;
    pictures.server = config.pictureServer;
    pictures.port = config.picturePort;
    pictures.auth = config.pictureAuth;
    pictures.nextPacketId = [this] { return m_session->NextPacketId(); };
    pictures.sendText = [this](const QString& text) { return m_session->Stream().SendText(text); };
    // Wraps a protocol hook call: the event names this net class and net id, and data is passed
    // through as the lParam.
    pictures.reportEvent = [this](int32_t type, int32_t phase, zaqContactId* contact, zaqLParam data) {
        zaqProtocolEvent event{sizeof(zaqProtocolEvent), kNetClass, m_netId, type, phase, contact};
        return CPluginHost::CallService(ZAQ_SERVICE_CALL_PROTOCOL_HOOKS, reinterpret_cast<zaqWParam>(&event), data);
    };
    // Picture timing takes its time from the session's Now.
    pictures.clock = [this] { return m_session->Now(); };
    m_pictures = std::make_unique<CPictureTransfer>(std::move(pictures));
}

void CCorvetPlugin::InitSettings()
{
    // The module handle identifies this module to the settings services.
    const auto module = reinterpret_cast<zaqLParam>(CPluginHost::Module());
    const QString configFile = AskPath(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, nullptr, module);
    const auto store = reinterpret_cast<zaqSettingsStore>(
        CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_INIT, reinterpret_cast<zaqWParam>(Utf16(configFile)), module));
    CPluginHost::SetSettingsStore(store);
    CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_READ, reinterpret_cast<zaqWParam>(store));
    m_cacheFolder = AskPath(ZAQ_SERVICE_INFO_GET_CACHE_DIR, nullptr, 0);
    m_profileFolder = AskPath(ZAQ_SERVICE_INFO_GET_PROFILE_DIR, nullptr, 0);
    // The same service with the suffix "roster" gives the path of the roster cache file.
    m_rosterFile = AskPath(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, u"roster", module);
    // Either proc may come back null; OnHintRequest then does nothing, and OnMenuRebuild falls
    // back to the rebuild record's own proc.
    m_appendLine =
        reinterpret_cast<zaqAppendLineProc>(CPluginHost::CallService(ZAQ_SERVICE_GET_PROC_ADDR, zaqProcAppendLine));
    m_stringListAdd = reinterpret_cast<zaqStringListAddProc>(
        CPluginHost::CallService(ZAQ_SERVICE_GET_PROC_ADDR, zaqProcStringListAdd));
}

void CCorvetPlugin::ReadAccount()
{
    m_account = SplitJid(Setting(u"Tlen/User"));
    m_uuid = Setting(u"protoUUID");
    // A missing UUID is generated once and stored, so later loads register with the same one.
    if (m_uuid.isEmpty()) {
        m_uuid = lutGenerateUUID();
        SetSettingString(u"protoUUID", m_uuid);
    }
}

void CCorvetPlugin::RegisterProtocol()
{
    const QString name = Domain();
    const QString description = QStringLiteral("Protokół ") + name;
    zaqProtocol protocol{};
    protocol.size = sizeof(zaqProtocol);
    protocol.netClass = kNetClass;
    // Name, description and UUID are borrowed pointers into QStrings that live only until this
    // function returns.
    protocol.name = Utf16(name);
    protocol.description = Utf16(description);
    protocol.uuid = Utf16(m_uuid);
    protocol.value1 = -1;
    protocol.authAnswer = &CCorvetPlugin::OnAuthAnswer;
    protocol.removeContact = &CCorvetPlugin::OnRemoveContact;
    // The host gets a pointer to m_connectionState, the same int the session reaches through its
    // environment.
    protocol.ownerData = &m_connectionState;
    CPluginHost::CallService(ZAQ_SERVICE_PROTOCOL_ADD, reinterpret_cast<zaqWParam>(&protocol));
    // The host fills netId during the add call.
    m_netId = protocol.netId;
}

void CCorvetPlugin::SetAccountInfo()
{
    m_account = SplitJid(Setting(u"Tlen/User"));
    zaqAccountInfo info{sizeof(zaqAccountInfo), Utf16(m_account.bare), Utf16(m_account.user), kNetClass, m_netId};
    CPluginHost::CallService(ZAQ_SERVICE_SET_INFO, reinterpret_cast<zaqWParam>(&info));
}

void CCorvetPlugin::LoadStatusIcons()
{
    // statusCount and overlayCount below must match these arrays' lengths, 7 and 2.
    static const int32_t kStatuses[] = {7, 2, 3, 4, 5, 6, 1};
    static const int32_t kOverlays[] = {5, 1};
    zaqIconSetLoad set{};
    set.size = sizeof(zaqIconSetLoad);
    set.flags = zaqIconSetFromTheme;
    set.statuses = kStatuses;
    set.statusCount = 7;
    set.overlays = kOverlays;
    set.overlayCount = 2;
    set.placement = 1;
    set.setId = u"TLEN/Icon";
    set.prefix = kNetClass;
    CPluginHost::CallService(ZAQ_SERVICE_GRAPH_LOAD_IS, reinterpret_cast<zaqWParam>(&set));
}

void CCorvetPlugin::FillStatusMenu()
{
    struct Item
    {
        const char16_t* function;
        const char16_t* caption;
        int32_t order;
        const char16_t* icon;
    };
    // Orders run from 1010 down to 1004, then 1003 for the separator and 1002 for the description
    // item; a new item needs an order that keeps this sequence.
    static const Item kItems[] = {
        {u"Presence/Available", u"Dostępny", 1010, u"TLEN/Icon/available"},
        {u"Presence/Chat", u"Porozmawiajmy", 1009, u"TLEN/Icon/chat"},
        {u"Presence/DND", u"Jestem zajęty", 1008, u"TLEN/Icon/dnd"},
        {u"Presence/Away", u"Zaraz wracam", 1007, u"TLEN/Icon/away"},
        {u"Presence/XA", u"Wrócę później", 1006, u"TLEN/Icon/xa"},
        {u"Presence/Invisible", u"Niewidoczny", 1005, u"TLEN/Icon/invisible"},
        {u"Presence/Unavailable", u"Niedostępny", 1004, u"TLEN/Icon/unavailable"},
    };
    const QString menu = QStringLiteral("TLEN/%1/Menu").arg(m_netId);
    // The item holds pointers into id and menu, which are valid only for the duration of the
    // MENU_ADD call.
    const auto add = [&menu](const QString& id, const char16_t* caption, int32_t order, const char16_t* icon,
                             uint32_t flags, zaqMenuProc proc) {
        zaqMenuItem item{};
        item.size = sizeof(zaqMenuItem);
        item.itemId = Utf16(id);
        item.menuPath = Utf16(menu);
        item.caption = caption;
        item.flags = flags;
        item.order = order;
        item.iconId = icon;
        item.proc = proc;
        item.module = const_cast<void*>(CPluginHost::Module());
        CPluginHost::CallService(ZAQ_SERVICE_MENU_ADD, reinterpret_cast<zaqWParam>(&item));
    };
    // Item ids take the form "TLEN/<netId>/Presence/...", the text that OnStatusMenuItem hands to
    // the session.
    for (const Item& item : kItems)
        add(QStringLiteral("TLEN/%1/").arg(m_netId) + QString::fromUtf16(item.function), item.caption, item.order,
            item.icon, 0, &CCorvetPlugin::OnStatusMenuItem);
    add(QStringLiteral("SEPARATOR"), nullptr, 1003, nullptr, zaqMenuItemSeparator, nullptr);
    add(QStringLiteral("TLEN/%1/Presence/Descr").arg(m_netId), u"Opis...", 1002, nullptr, 0,
        &CCorvetPlugin::OnDescriptionItem);
}

void CCorvetPlugin::AddOptionsPage()
{
    const QString id = QStringLiteral("Tlen/Options/%1").arg(m_netId);
    const QString caption = BuildPageCaption(Domain(), GetModuleFileName(CPluginHost::Module()));
    // Pictures need a graphical application; a program without one gets the page without its icon.
    std::unique_ptr<QIcon> icon;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        icon = std::make_unique<QIcon>(QIcon(QStringLiteral(":/corvet/PNG/100")).pixmap(16, 16));
    zaqOptionsPage page{};
    page.size = sizeof(zaqOptionsPage);
    page.id = Utf16(id);
    page.parent = u"ZAQ/Group/Network";
    page.caption = Utf16(caption);
    // Null when no icon was made; the QIcon itself is destroyed when this function returns.
    page.iconHandle = icon.get();
    page.proc = &corvet::OptionsPageProc;
    CPluginHost::CallService(ZAQ_SERVICE_ADD_OPTIONS_PAGE, reinterpret_cast<zaqWParam>(CPluginHost::Module()),
                             reinterpret_cast<zaqLParam>(&page));
}

void CCorvetPlugin::PrepareStatusWindow()
{
    // Seven statuses, matching the count 7 passed beside them.
    static const int32_t kStatuses[] = {1, 2, 3, 4, 5, 6, 7};
    const QString caption = Domain() + QStringLiteral(" / ustaw status...");
    zaqStatusWindow window{sizeof(zaqStatusWindow), Utf16(caption), kStatuses, 7,
                           kDescriptionLimit,       kNetClass,      m_netId,   &CCorvetPlugin::OnStatusChoice};
    CPluginHost::CallService(ZAQ_SERVICE_STATUS_WINDOW_PREPARE, reinterpret_cast<zaqWParam>(&window));
}

void CCorvetPlugin::CreateConnection()
{
    zaqNetSocket socket{};
    socket.size = sizeof(zaqNetSocket);
    socket.eventProc = &CCorvetPlugin::OnSocketEvent;
    // Socket id "Tlen/Socket/<netId>", set in Start; Stop destroys the socket by the same id.
    socket.id = Utf16(m_socketId);
    CPluginHost::CallService(ZAQ_SERVICE_NETLIB_CREATE, reinterpret_cast<zaqWParam>(&socket));
}

void CCorvetPlugin::RegisterServices()
{
    const zaqHostTable* host = CPluginHost::Table();
    // Without a host table no services are registered and m_services stays empty, so Stop has
    // nothing to destroy.
    if (host == nullptr)
        return;
    const std::pair<const char16_t*, zaqServiceProc> services[] = {
        {u"PFStatusSet", &CCorvetPlugin::OnStatusSet},       {u"PFMessageSend", &CCorvetPlugin::OnMessageSend},
        {u"PFInitSendFile", &CCorvetPlugin::OnInitSendFile}, {u"PFInitSendPicture", &CCorvetPlugin::OnInitSendPicture},
        {u"PFTNSend", &CCorvetPlugin::OnTypingSend},         {u"PFRawSend", &CCorvetPlugin::OnRawSend},
        {u"PFAlertSend", &CCorvetPlugin::OnAlertSend},
    };
    // Each handle is kept for Stop; the name is ServiceName(function), for example
    // "TLEN/3/PFMessageSend".
    for (const auto& [function, handler] : services)
        m_services.push_back(host->createService(Utf16(ServiceName(QString::fromUtf16(function))), handler));
}

void CCorvetPlugin::CreateKeepAliveTimer()
{
    // Fires every kKeepAliveMs (45000 ms) into OnKeepAliveTimer; Stop destroys it by m_timerId.
    zaqTimerInfo timer{sizeof(zaqTimerInfo), Utf16(m_timerId), kKeepAliveMs, &CCorvetPlugin::OnKeepAliveTimer, 0};
    CPluginHost::CallService(ZAQ_SERVICE_TIMER_CREATE, reinterpret_cast<zaqWParam>(&timer));
}

void CCorvetPlugin::HookEvents()
{
    const zaqHostTable* host = CPluginHost::Table();
    if (host == nullptr)
        return;
    // The hint hook is held apart from m_hooks, and Stop unhooks it on its own.
    m_hintHook = host->hookEvent(ZAQ_EVENT_HINT_DATA_REQUEST, &CCorvetPlugin::OnHintRequest);
    AddPropertiesPage();
    m_hooks.push_back(host->hookEvent(ZAQ_EVENT_AVATAR_CHANGED, &CCorvetPlugin::OnAvatarChanged));
}

void CCorvetPlugin::HookContactMenu()
{
    if (const zaqHostTable* host = CPluginHost::Table())
        m_hooks.push_back(host->hookEvent(ZAQ_EVENT_MENU_REBUILD, &CCorvetPlugin::OnMenuRebuild));
}

void CCorvetPlugin::AddPropertiesPage()
{
    const QString id = ServiceName(QStringLiteral("Properties"));
    zaqPropertyPage page{};
    page.size = sizeof(zaqPropertyPage);
    page.pageId = Utf16(id);
    page.caption = u"Właściwości";
    page.kind = 7;
    page.order = -1000;
    page.proc = &corvet::PropertiesPageProc;
    page.netClass = kNetClass;
    page.netId = m_netId;
    CPluginHost::CallService(ZAQ_SERVICE_PROPERTIES_STATIC_PAGE_ADD, reinterpret_cast<zaqWParam>(&page));
}

void CCorvetPlugin::Stop()
{
    if (!m_rosterFile.isEmpty())
        m_roster->SaveRosterCache(m_rosterFile);
    // Must come before SETTINGS_WRITE, which flushes the store, and before SETTINGS_DESTROY, after
    // which no setting can be stored.
    SetSettingString(u"desc/String", m_session->description);
    // Transfers, timers and workers are stopped before the store, socket and protocol are
    // destroyed.
    m_transfers->StopAllTransfers();
    CPluginHost::CallService(ZAQ_SERVICE_TIMER_DESTROY, reinterpret_cast<zaqWParam>(Utf16(m_timerId)));
    m_session->CancelReconnectTimer();
    m_starters->Stop();
    m_pictures->Stop();
    m_avatars->Stop();
    const auto store = reinterpret_cast<zaqWParam>(CPluginHost::SettingsStore());
    const auto module = reinterpret_cast<zaqLParam>(CPluginHost::Module());
    CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_WRITE, store);
    CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_DESTROY, store, module);
    // Clears the current store, so later setting calls find none.
    CPluginHost::SetSettingsStore(nullptr);
    CPluginHost::CallService(ZAQ_SERVICE_CONF_DESTROY_ALL, reinterpret_cast<zaqWParam>(CPluginHost::Module()));
    CPluginHost::CallService(ZAQ_SERVICE_NETLIB_DESTROY, reinterpret_cast<zaqWParam>(Utf16(m_socketId)));
    CPluginHost::CallService(ZAQ_SERVICE_PROTOCOL_DEL, reinterpret_cast<zaqWParam>(kNetClass), m_netId);
    CPluginHost::CallService(ZAQ_SERVICE_CTL_DELETE_ALL, reinterpret_cast<zaqWParam>(kNetClass), m_netId);
    // Without a host table the handles are simply dropped.
    if (const zaqHostTable* host = CPluginHost::Table()) {
        host->unhookEvent(m_hintHook);
        for (const zaqServiceHandle service : m_services)
            host->destroyService(service);
        for (const zaqHookHandle hook : m_hooks)
            host->unhookEvent(hook);
    }
    m_services.clear();
    m_hooks.clear();
    // The receive buffer is freed last, after the socket has been destroyed.
    m_session->Stream().FreeReceiveBuffer();
}

intptr_t CCorvetPlugin::OnKeepAliveTimer(const zaqTimerEvent* event, intptr_t)
{
    // Only tick events reach the session; other timer events, and calls after Unload, are ignored.
    if (event != nullptr && event->event == zaqTimerTick && g_plugin)
        g_plugin->m_session->OnKeepAliveTimer();
    return 0;
}

int32_t CCorvetPlugin::OnHintRequest(zaqWParam wParam, zaqLParam, void*)
{
    const auto* request = reinterpret_cast<const zaqHintRequest*>(wParam);
    if (!g_plugin || g_plugin->m_appendLine == nullptr || request == nullptr || request->contact == nullptr)
        return 0;
    const zaqContactId& contact = *request->contact;
    // Hints are added only for contacts of this net class and this net id; other accounts and
    // protocols are left alone.
    if (contact.netClass == nullptr || contact.contactId == nullptr ||
        QString::fromUtf16(contact.netClass) != QString::fromUtf16(kNetClass) || contact.netId != g_plugin->m_netId)
        return 0;
    const RosterEntry* entry = g_plugin->m_roster->Find(QString::fromUtf16(contact.contactId));
    if (entry == nullptr)
        return 0;
    if (entry->subscription == u"none")
        g_plugin->m_appendLine(request->text, u"<b>Brak autoryzacji.</b>\r\n");
    if (entry->subscription == u"wait")
        g_plugin->m_appendLine(request->text, u"<b>Oczekiwanie na autoryzację.</b>\r\n");
    // Checked apart from the subscription, so a hidden contact can get both a subscription line
    // and this one.
    if (entry->hidden == u"true")
        g_plugin->m_appendLine(request->text, u"<b>Ukryty.</b>\r\n");
    // Returns 0 whether or not any lines were added.
    return 0;
}

zaqResult CCorvetPlugin::OnStatusSet(zaqWParam wParam, zaqLParam, void*)
{
    const auto* presence = reinterpret_cast<const zaqPresence*>(wParam);
    if (!g_plugin || presence == nullptr)
        return 0;
    const QString description = FromUtf16(presence->description);
    g_plugin->m_session->OnStatusSetService(presence->status, description);
    // 1 means the status was passed on; 0 is returned when there is no instance or no presence
    // record.
    return 1;
}

zaqResult CCorvetPlugin::OnRawSend(zaqWParam wParam, zaqLParam, void*)
{
    if (!g_plugin)
        return 0;
    return g_plugin->m_session->Stream().RawSend(reinterpret_cast<const zaqRawPacket*>(wParam));
}

zaqResult CCorvetPlugin::OnMessageSend(zaqWParam wParam, zaqLParam, void*)
{
    // Gives 1 without a running instance, unlike the other services here, which give 0.
    if (!g_plugin)
        return 1;
    return g_plugin->m_session->Sender().MessageSend(reinterpret_cast<const zaqMessage*>(wParam));
}

zaqResult CCorvetPlugin::OnTypingSend(zaqWParam wParam, zaqLParam lParam, void*)
{
    if (!g_plugin)
        return 0;
    // lParam is passed on as a bool, true when non-zero.
    return g_plugin->m_session->Sender().SendTypingNotice(reinterpret_cast<const zaqContactId*>(wParam), lParam != 0);
}

zaqResult CCorvetPlugin::OnAlertSend(zaqWParam wParam, zaqLParam, void*)
{
    if (!g_plugin)
        return 0;
    return g_plugin->m_session->Messages().SendAlert(reinterpret_cast<const zaqContactId*>(wParam));
}

int32_t CCorvetPlugin::OnMenuRebuild(zaqWParam wParam, zaqLParam, void*)
{
    const auto* rebuild = reinterpret_cast<const zaqMenuRebuild*>(wParam);
    if (!g_plugin || rebuild == nullptr)
        return 0;
    // The proc fetched at load wins; the rebuild record's own stringListAdd is used only when the
    // host gave none.
    const zaqStringListAddProc add =
        g_plugin->m_stringListAdd != nullptr ? g_plugin->m_stringListAdd : rebuild->ops.stringListAdd;
    g_plugin->m_session->Sender().OnContactMenuRebuild(rebuild, add);
    return 0;
}

zaqResult CCorvetPlugin::OnInitSendFile(zaqWParam wParam, zaqLParam, void*)
{
    if (!g_plugin)
        return 0;
    return g_plugin->m_transfers->InitSendFile(reinterpret_cast<const zaqContactId*>(wParam));
}

zaqResult CCorvetPlugin::OnInitSendPicture(zaqWParam wParam, zaqLParam, void*)
{
    if (g_plugin)
        g_plugin->m_pictures->PFInitSendPicture(reinterpret_cast<const zaqContactId*>(wParam));
    // Always returns 0, whatever the picture transfer does.
    return 0;
}

int32_t CCorvetPlugin::OnAvatarChanged(zaqWParam wParam, zaqLParam, void*)
{
    const auto* change = reinterpret_cast<const zaqAvatarChange*>(wParam);
    if (!g_plugin)
        return change == nullptr ? 1 : 0;
    return g_plugin->m_avatars->OnAvatarChanged(change);
}

int32_t CCorvetPlugin::OnStatusMenuItem(const zaqMenuItem* item, const zaqMenuContext*, void*)
{
    if (g_plugin && item != nullptr && item->itemId != nullptr)
        g_plugin->m_session->OnStatusMenuItem(QString::fromUtf16(item->itemId));
    return 0;
}

int32_t CCorvetPlugin::OnDescriptionItem(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (g_plugin)
        g_plugin->m_session->ShowStatusWindow();
    return 0;
}

zaqResult CCorvetPlugin::OnStatusChoice(zaqStatusChoice* choice, zaqLParam)
{
    // Only confirmed choices go on; any other action returns 0 with nothing changed.
    if (!g_plugin || choice == nullptr || choice->action != zaqStatusChoiceConfirmed)
        return 0;
    const QString description = FromUtf16(choice->description);
    // A non-zero protect flag becomes true.
    g_plugin->m_session->OnStatusChoice(choice->status, description, choice->protect != 0);
    return 0;
}

void CCorvetPlugin::OnAuthAnswer(zaqContactId* contact, int32_t answer)
{
    if (g_plugin && contact != nullptr && contact->contactId != nullptr)
        g_plugin->m_session->OnAuthAnswer(QString::fromUtf16(contact->contactId), answer);
}

void CCorvetPlugin::OnRemoveContact(zaqContactId* contact, int32_t)
{
    if (g_plugin && contact != nullptr && contact->contactId != nullptr)
        g_plugin->m_roster->OnRemoveContact(QString::fromUtf16(contact->contactId));
}

void CCorvetPlugin::OnSocketEvent(const zaqNetEvent* event, intptr_t argument)
{
    if (g_plugin && event != nullptr)
        g_plugin->m_session->OnSocketEvent(event, argument);
}
