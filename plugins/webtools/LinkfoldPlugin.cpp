/*
 * Glue between the plug-in and its host. Load attaches to the host table and creates the single
 * instance. It then opens the settings store, adds the contact-menu item, hooks menu rebuilds and
 * adds the options page. Finally it starts the HTTP server when enabled and starts address
 * detection. On a rebuild the share item is offered only for one contact in a chat window while
 * the server listens. Choosing it picks a file, shares it with the server and sends the link as a
 * chat message. The free callbacks reach the instance through Instance(), which is null before
 * Load and after Unload.
 */
#include "LinkfoldPlugin.h"

#include "PluginHost.h"
#include "PluginLog.h"
#include "PluginSettings.h"
#include "WndOptionsS.h"

#include "FileDialog.h"
#include "Messages.h"
#include "sys/XdgDirs.h"

#include "zaq/zaqAbout.h"
#include "zaq/zaqChatWindow.h"
#include "zaq/zaqMessage.h"
#include "zaq/zaqOptions.h"
#include "zaq/zaqServiceNames.h"
#include "zaq/zaqSettings.h"
#include "zaq/zaqStringList.h"

#include <QFile>
#include <QSettings>

#include <ctime>

namespace {

constexpr char16_t kTag[] = u"WIBI";
constexpr int32_t kPathChars = 4096;
constexpr int32_t kMenuOrder = 995;
const QString kShareItem = QStringLiteral("RIR/Send");

std::unique_ptr<CLinkfoldPlugin> g_plugin;

// Gives the service a zero-filled buffer of kPathChars units. A positive answer means it wrote a
// path, read up to the first zero; any other answer gives an empty string.
QString AskPath(const char16_t* service, zaqLParam lParam)
{
    std::vector<char16_t> buffer(kPathChars, u'\0');
    zaqPathRequest request{sizeof(zaqPathRequest), buffer.data(), kPathChars, nullptr};
    const zaqResult answer = CPluginHost::CallService(service, reinterpret_cast<zaqWParam>(&request), lParam);
    return answer > 0 ? QString::fromUtf16(buffer.data()) : QString();
}

// The address-echo service: [Linkfold] EchoUrl of the user's zaq.conf, else the built-in one.
QString EchoUrl()
{
    QSettings settings(XdgConfigHome() + QStringLiteral("/zaq/zaq.conf"), QSettings::IniFormat);
    return settings.value(QStringLiteral("Linkfold/EchoUrl"), QStringLiteral(ZAQ_LINKFOLD_ECHO_URL)).toString();
}

QByteArray ErrorPageTemplate()
{
    // Empty when the resource cannot be opened, and the server then falls back to its built-in
    // error line.
    QFile page(QStringLiteral(":/linkfold/TEXT/1000"));
    return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
}

void ShowAbout(zaqWParam, zaqLParam)
{
    // Without a host table there is no service to call, so nothing is shown.
    if (CPluginHost::Table() == nullptr)
        return;
    zaqAboutInfo about{};
    about.size = sizeof(zaqAboutInfo);
    about.caption = u"Linkfold 7";
    about.line1 = u"RiR";
    about.line2 = u"Copyright (c) zaq";
    about.line3 = u"0.3.25.318";
    about.body = u"";
    CPluginHost::CallService(ZAQ_SERVICE_ABOUT_SHOW, reinterpret_cast<zaqWParam>(&about));
}

int32_t OnMenuRebuild(zaqWParam wParam, zaqLParam, void*)
{
    // No instance outside Load..Unload, so a late rebuild adds nothing.
    CLinkfoldPlugin* plugin = CLinkfoldPlugin::Instance();
    return plugin != nullptr ? plugin->ShowShareItem(reinterpret_cast<const zaqMenuRebuild*>(wParam)) : 0;
}

int32_t ShareFile(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    if (CLinkfoldPlugin* plugin = CLinkfoldPlugin::Instance())
        plugin->ShareFileByLink(context);
    return 0;
}

void ReportListenFailure(int port, const QString& reason)
{
    // Also used by StartServer for a port out of range, so both failures are logged and shown the
    // same way.
    const QString text = QStringLiteral("Serwer HTTP nie może nasłuchiwać na porcie %1: %2").arg(port).arg(reason);
    PluginLog(kTag, text, 0);
    ShowWarning(text);
}

} // namespace

const zaqPluginInfo* CLinkfoldPlugin::PluginInfo()
{
    // Static so that the returned pointer stays valid after the call, for a host that reads it
    // before Load.
    static const zaqPluginInfo info{sizeof(zaqPluginInfo),
                                    u"Linkfold 7",
                                    u"Dostęp zdalny oraz http transfer na potrzeby ZAQ.",
                                    u"Copyright (c) zaq",
                                    u"zaq",
                                    u"zaq@zaq.invalid",
                                    u"https://zaq.invalid/",
                                    u"https://update.zaq.invalid/linkfold.xml",
                                    ZAQ_MAKE_VERSION(1, 0, 0, 1100),
                                    ZAQ_MAKE_VERSION(0, 3, 25, 318),
                                    zaqPluginTool,
                                    ShowAbout,
                                    {}};
    return &info;
}

CLinkfoldPlugin* CLinkfoldPlugin::Instance()
{
    return g_plugin.get();
}

// The page template and failure report are set before any Start, so the first listen and the first
// error page already use them.
CLinkfoldPlugin::CLinkfoldPlugin() : m_detector(EchoUrl())
{
    m_server.SetPageTemplate(ErrorPageTemplate());
    m_server.SetFailureReport(ReportListenFailure);
}

int32_t CLinkfoldPlugin::Load(const zaqHostTable* host)
{
    // Order matters. The host is attached before any call into it, and the instance exists before
    // the hook and menu callbacks can look for it. The settings store is opened before kEnable and
    // kPort are read.
    CPluginHost::Attach(host);
    PluginLog(kTag, QStringLiteral("Linkfold 7 is loading..."), 1);
    g_plugin.reset(new CLinkfoldPlugin());
    g_plugin->InitSettings();
    g_plugin->AddMenuItem();
    g_plugin->HookEvents();
    g_plugin->AddOptionsPage();
    // A missing kEnable reads as 0, so the server stays off until the user enables it.
    if (GetSettingInt(LinkfoldSettings::kEnable, 0) != 0)
        g_plugin->StartServer();
    g_plugin->m_detector.Detect();
    return 0;
}

// The listener, every connection and every detection run end and are joined before the code goes away.
int32_t CLinkfoldPlugin::Unload()
{
    // Services and hooks go first so that no callback arrives while the server and detector are
    // stopped. The settings are written before their store is destroyed, and the instance is freed
    // last. Detach runs even when Load never made an instance.
    if (g_plugin) {
        const zaqHostTable* host = CPluginHost::Table();
        for (const zaqServiceHandle service : g_plugin->m_services)
            host->destroyService(service);
        for (const zaqHookHandle hook : g_plugin->m_hooks)
            host->unhookEvent(hook);
        g_plugin->m_server.Stop();
        g_plugin->m_detector.Stop();
        const zaqSettingsStore store = CPluginHost::SettingsStore();
        CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_WRITE, reinterpret_cast<zaqWParam>(store));
        CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_DESTROY, reinterpret_cast<zaqWParam>(store),
                                 reinterpret_cast<zaqLParam>(CPluginHost::Module()));
        g_plugin.reset();
    }
    CPluginHost::Detach();
    return 0;
}

void CLinkfoldPlugin::InitSettings()
{
    // The module handle is passed both to find this plug-in's config file and to create its store.
    const auto module = reinterpret_cast<zaqLParam>(CPluginHost::Module());
    const QString configFile = AskPath(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, module);
    const std::u16string path = configFile.toStdU16String();
    const auto store = reinterpret_cast<zaqSettingsStore>(
        CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_INIT, reinterpret_cast<zaqWParam>(path.c_str()), module));
    CPluginHost::SetSettingsStore(store);
    CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_READ, reinterpret_cast<zaqWParam>(store));
    m_cacheFolder = AskPath(ZAQ_SERVICE_INFO_GET_CACHE_DIR, 0);
    m_profileFolder = AskPath(ZAQ_SERVICE_INFO_GET_PROFILE_DIR, 0);
    m_appendLine = reinterpret_cast<zaqAppendLineProc>(CPluginHost::CallService(ZAQ_SERVICE_GET_PROC_ADDR, 1));
    CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_READ, reinterpret_cast<zaqWParam>(store));
}

void CLinkfoldPlugin::AddMenuItem()
{
    // The itemId matches kShareItem, which ShowShareItem adds to the list on each rebuild.
    zaqMenuItem item{};
    item.size = sizeof(zaqMenuItem);
    item.itemId = u"RIR/Send";
    item.menuPath = u"ZAQ/Menu/Contact";
    item.caption = u"Wyslij plik (srv http)...";
    item.order = kMenuOrder;
    item.proc = ShareFile;
    item.module = const_cast<void*>(static_cast<const void*>(CPluginHost::Module()));
    CPluginHost::CallService(ZAQ_SERVICE_MENU_ADD, reinterpret_cast<zaqWParam>(&item));
}

void CLinkfoldPlugin::HookEvents()
{
    // The handle is kept so that Unload can unhook it.
    m_hooks.push_back(CPluginHost::Table()->hookEvent(ZAQ_EVENT_MENU_REBUILD, OnMenuRebuild));
}

void CLinkfoldPlugin::AddOptionsPage()
{
    zaqOptionsPage page{};
    page.size = sizeof(zaqOptionsPage);
    page.id = u"RIR/Options";
    page.parent = u"ZAQ/Group/Plugz";
    page.caption = u"Linkfold 7";
    page.proc = OptionsPageProc;
    CPluginHost::CallService(ZAQ_SERVICE_ADD_OPTIONS_PAGE, reinterpret_cast<zaqWParam>(CPluginHost::Module()),
                             reinterpret_cast<zaqLParam>(&page));
}

void CLinkfoldPlugin::StartServer()
{
    const int32_t port = GetSettingInt(LinkfoldSettings::kPort, LinkfoldSettings::kDefaultPort);
    // Port 0, which Start would take as "any free port", is rejected too, so links always name a
    // known port. A setting of 70000 is reported and the server stays off.
    if (port < 1 || port > 65535) {
        ReportListenFailure(port, QStringLiteral("Nieprawidłowy numer portu."));
        return;
    }
    m_server.Start(static_cast<uint16_t>(port));
}

void CLinkfoldPlugin::RestartServer()
{
    // Stop comes first because Start does nothing while the server runs, so a changed port or a
    // disabled setting takes effect.
    m_server.Stop();
    if (GetSettingInt(LinkfoldSettings::kEnable, 0) != 0)
        StartServer();
}

int32_t CLinkfoldPlugin::ShowShareItem(const zaqMenuRebuild* rebuild) const
{
    // The item needs exactly one contact, a location and the host's list-add function.
    if (rebuild == nullptr || rebuild->context == nullptr || rebuild->context->count != 1 ||
        rebuild->context->location == nullptr || rebuild->ops.stringListAdd == nullptr)
        return 0;
    // A link is only offered while the server listens: one that nothing serves can never work.
    if (QString::fromUtf16(rebuild->context->location) != u"ZAQ/Loc/ChatWND" || !m_server.IsRunning())
        return 0;
    rebuild->ops.stringListAdd(rebuild->list, reinterpret_cast<const char16_t*>(kShareItem.utf16()));
    return 0;
}

QString CLinkfoldPlugin::LinkHost() const
{
    // A host type of 0 (also the default) uses the detected address, which may still be empty. Any
    // other value uses the host typed in the options.
    if (GetSettingInt(LinkfoldSettings::kHostType, 0) == 0)
        return m_detector.Address();
    QString host;
    GetSettingString(LinkfoldSettings::kUserHost, QStringLiteral("0.0.0.0"), host);
    return host;
}

// No link goes out without a host, and a link whose message was not sent is taken back: both are told.
void CLinkfoldPlugin::ShareFileByLink(const zaqMenuContext* context)
{
    if (context == nullptr || context->count < 1 || context->contacts == nullptr)
        return;
    const zaqContactId contact = context->contacts[0];
    // A detection run starts before the modal dialog, so its address can be newer by the time
    // LinkHost is read.
    m_detector.Detect();
    CFileDialog dialog(TRUE, QString(), QString(), OFN_HIDEREADONLY, QStringLiteral("Wszystko (*.*)|*.*||"));
    if (dialog.DoModal() != IDOK)
        return;
    const QString host = LinkHost();
    if (host.isEmpty()) {
        ShowWarning(QStringLiteral("Nie znam adresu zewnętrznego: wpisz host w opcjach Linkfold 7."));
        return;
    }
    const QByteArray id = m_server.Share(dialog.GetPathName());
    const QString link = QStringLiteral("http://%1:%2/file/%3/")
                             .arg(host)
                             .arg(GetSettingInt(LinkfoldSettings::kPort, LinkfoldSettings::kDefaultPort))
                             .arg(QString::fromLatin1(id));
    const std::u16string text = link.toStdU16String();
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    message.contact = contact;
    message.text = text.c_str();
    message.flags = zaqMessageSent | zaqMessageChat;
    message.time = static_cast<int64_t>(std::time(nullptr));
    // The send service is named from the contact's network: netClass u"X" and netId 7 give
    // "X/7/PFMessageSend". A null netClass gives an empty first part.
    const std::u16string function = QStringLiteral("%1/%2/PFMessageSend")
                                        .arg(QString::fromUtf16(contact.netClass != nullptr ? contact.netClass : u""))
                                        .arg(contact.netId)
                                        .toStdU16String();
    // The call is made only when the service exists, and only a result of 0 counts as sent.
    const bool sent = CPluginHost::ServiceExists(function.c_str()) &&
                      CPluginHost::CallService(function.c_str(), reinterpret_cast<zaqWParam>(&message)) == 0;
    if (!sent) {
        // The unsent link is withdrawn so that its id can no longer fetch the file.
        m_server.Withdraw(id);
        ShowWarning(QStringLiteral("Nie udało się wysłać odnośnika do pliku."));
        return;
    }
    // After a successful send the message is also shown in the chat window.
    CPluginHost::CallService(ZAQ_SERVICE_SHOW_MESSAGE, reinterpret_cast<zaqWParam>(&message));
}
