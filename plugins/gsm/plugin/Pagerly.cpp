// pagerly.plug: the GSM SMS gateway. It registers the transport "Transport GSM (BT/Ir/COM)", which sends SMS through a
// phone on a serial port, IrDA or Bluetooth, and keeps a settings file of its own in the profile.
#include "ConfigureProfile.h"
#include "SendSms.h"
#include "WndAccessHost.h"
#include "WndSmsDownload.h"

#include "GsmLog.h"
#include "PluginHost.h"
#include "PluginLog.h"

#include "zaq/zaqAbout.h"
#include "zaq/zaqMenu.h"
#include "zaq/zaqPlugin.h"
#include "zaq/zaqServiceNames.h"
#include "zaq/zaqSettings.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

namespace {

// The same id registers the transport and unregisters it at unload.
constexpr char16_t kTransportId[] = u"07FD20C5-BA5D-44a3-BCB1-7A3C7961D8E1";
constexpr char16_t kLogTag[] = u"SMSX";
// The capacity of the path buffer in char16_t, told to the service that fills it.
constexpr int kPathCapacity = 261;
constexpr int32_t kAccessItemOrder = -20000000;
// The tests shorten a send's pauses (never the phone's time-outs) through this variable.
constexpr char kPauseDivisorVariable[] = "ZAQ_GSM_PAUSE_DIVISOR";

// Declared ahead because g_info, defined before the function, points to it.
void ShowPluginAbout(zaqWParam, zaqLParam);

// The window of phone functions: made at its first opening, kept until the plug-in stops.
std::unique_ptr<CWndAccessHost> g_accessHost;

// A static, so the pointer that queryPlugInfo returns stays valid while the module is loaded.
const zaqPluginInfo g_info = {
    sizeof(zaqPluginInfo),
    u"pagerly",
    u"Transport oraz monitor GSM dla ZAQ",
    u"Copyright © zaq",
    u"zaq",
    u"zaq@zaq.invalid",
    u"https://zaq.invalid/",
    u"https://update.zaq.invalid/update/pagerly.xml",
    ZAQ_MAKE_VERSION(1, 0, 0, 1100),
    ZAQ_MAKE_VERSION(0, 3, 25, 318),
    zaqPluginSmsTransport,
    ShowPluginAbout,
    {},
};

void ShowPluginAbout(zaqWParam, zaqLParam)
{
    zaqAboutInfo about{};
    about.size = sizeof(about);
    about.caption = u"pagerly";
    about.line1 = u"Obsługa Telefonów GSM";
    about.line2 = u"Copyright © zaq";
    about.line3 = u"0.3.25.318";
    about.body = u"";
    CPluginHost::CallService(ZAQ_SERVICE_ABOUT_SHOW, reinterpret_cast<zaqWParam>(&about));
}

// Passes the GSM code's log lines to the plug-in log under the "SMSX" tag; installed at load and
// removed at unload.
void LogGsmLine(int level, const char* text)
{
    PluginLog(kLogTag, QString::fromUtf8(text), level);
}

// The order is needed: the host first names the module's settings file, the store is made from
// that path, its handle (the service's result) is kept in CPluginHost, and only then is it read.
void OpenSettingsStore()
{
    // The zero fill leaves an empty, terminated path if the service writes nothing.
    std::array<char16_t, kPathCapacity> path{};
    zaqPathRequest request{};
    request.size = sizeof(request);
    request.buffer = path.data();
    request.capacity = kPathCapacity;
    const auto module = reinterpret_cast<zaqLParam>(CPluginHost::Module());
    CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, reinterpret_cast<zaqWParam>(&request), module);
    const zaqResult store =
        CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_INIT, reinterpret_cast<zaqWParam>(path.data()), module);
    CPluginHost::SetSettingsStore(reinterpret_cast<zaqSettingsStore>(store));
    CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_READ, store);
}

// The store is written before it is destroyed, with the same handle and module that were kept at
// load.
void CloseSettingsStore()
{
    const auto store = reinterpret_cast<zaqWParam>(CPluginHost::SettingsStore());
    const auto module = reinterpret_cast<zaqLParam>(CPluginHost::Module());
    CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_WRITE, store, module);
    CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_DESTROY, store, module);
}

void RegisterTransport()
{
    zaqSmsTransport transport{};
    transport.size = sizeof(transport);
    transport.id = kTransportId;
    transport.name = u"Transport GSM (BT/Ir/COM)";
    transport.info = nullptr;
    transport.param1 = 0;
    transport.param2 = 10;
    transport.param3 = 160;
    transport.param4 = 50;
    // The host calls these two entry points for every job and every configuration of this
    // transport.
    transport.send = SendSms;
    transport.configure = ConfigureProfile;
    CPluginHost::CallService(ZAQ_SERVICE_SMST_REGISTER, reinterpret_cast<zaqWParam>(&transport));
}

// The window is made on the first click and then only reopened, so its state lasts until unload.
int32_t OpenAccessWindow(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    if (!g_accessHost)
        g_accessHost = std::make_unique<CWndAccessHost>();
    g_accessHost->Open();
    return 0;
}

void AddAccessItem()
{
    zaqMenuItem item{};
    item.size = sizeof(item);
    item.itemId = u"GSM/Access";
    item.menuPath = u"ZAQ/Menu/Main/Opt";
    item.caption = u"Archiwizacja SMSów";
    item.order = kAccessItemOrder;
    item.proc = OpenAccessWindow;
    item.module = const_cast<void*>(CPluginHost::Module());
    CPluginHost::CallService(ZAQ_SERVICE_MENU_ADD, reinterpret_cast<zaqWParam>(&item));
}

// A reading under way is stopped, also while it awaits the phone, before its windows go.
void CloseAccessWindow()
{
    if (!g_accessHost)
        return;
    // Only the pages that are message downloads are stopped; the other pages just go with the host
    // window.
    for (CWnd* page : g_accessHost->Pages())
        if (auto* download = dynamic_cast<CWndSmsDownload*>(page))
            download->StopReading();
    g_accessHost.reset();
}

} // namespace

extern "C" ZAQ_EXPORT const zaqPluginInfo* queryPlugInfo(zaqWParam, zaqLParam)
{
    return &g_info;
}

extern "C" ZAQ_EXPORT int32_t pluginLoad(int32_t, const zaqHostTable* host)
{
    // Attach comes first because every later step calls host services through CPluginHost.
    CPluginHost::Attach(host);
    SetGsmLogProc(&LogGsmLine);
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, and the
    // setter then stores 1, which leaves the pauses whole.
    SetSendPauseDivisor(qEnvironmentVariableIntValue(kPauseDivisorVariable));
    // Clears a stop left by an earlier unload, so new sends can run.
    SetSendsStopped(false);
    PluginLog(kLogTag, QStringLiteral("GSM transport plugin starting up..."), 1);
    OpenSettingsStore();
    // The warning only informs: registration is still tried.
    if (!CPluginHost::ServiceExists(ZAQ_SERVICE_SMST_REGISTER))
        ShowWarning(QStringLiteral("Usiłujesz używać transportu sms (pagerly), jednak wyłączyłeś obsługę SMSów w "
                                   "programie. Wiesz, że to bezsens?"));
    RegisterTransport();
    AddAccessItem();
    return 0;
}

// The sends under way are stopped first: removing the transport waits for them, and so does the program's exit.
extern "C" ZAQ_EXPORT int32_t pluginUnload(int32_t)
{
    // Stopping first lets each send end at its next poll of the link instead of at a 45 s
    // time-out.
    SetSendsStopped(true);
    CloseSettingsStore();
    CPluginHost::CallService(ZAQ_SERVICE_SMST_UNREGISTER, reinterpret_cast<zaqWParam>(kTransportId));
    CloseAccessWindow();
    SetGsmLogProc(nullptr);
    // Detach is last, since every step before it still calls the host.
    CPluginHost::Detach();
    return 0;
}
