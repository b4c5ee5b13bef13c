/*
 * Connects the plug-in to the host. Load attaches the host table and creates the single
 * CMutelistPlugin in g_plugin. It then sets up the settings, images, hooks, options page and menu
 * items, and loads the blocked list from the profile folder last. The static hook and menu
 * callbacks reach the plug-in only through Instance() and pass the work to its CIgnoreFilter.
 * Unload stops the plug-in, destroys it and detaches from the host.
 */
#include "MutelistPlugin.h"

#include "PluginHost.h"
#include "PluginLog.h"
#include "WndOptionsS.h"

#include "zaq/zaqAbout.h"
#include "zaq/zaqContactList.h"
#include "zaq/zaqImages.h"
#include "zaq/zaqOptions.h"
#include "zaq/zaqServiceNames.h"
#include "zaq/zaqSettings.h"
#include "zaq/zaqStringList.h"

#include <ctime>
#include <vector>

namespace {

constexpr char16_t kTag[] = u"IGNR";
constexpr int32_t kPathChars = 4096;
constexpr int32_t kMenuOrder = -1000000;
const QString kListFile = QStringLiteral("ignoreList.xml");

// Null outside Load..Unload; every callback checks it, so a hook that fires then does nothing and
// returns 0.
std::unique_ptr<CMutelistPlugin> g_plugin;

const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// The service fills a buffer of kPathChars UTF-16 units; only a positive answer counts, and
// anything else gives an empty path.
QString AskPath(const char16_t* service, zaqLParam lParam)
{
    std::vector<char16_t> buffer(kPathChars, u'\0');
    zaqPathRequest request{sizeof(zaqPathRequest), buffer.data(), kPathChars, nullptr};
    const zaqResult answer = CPluginHost::CallService(service, reinterpret_cast<zaqWParam>(&request), lParam);
    return answer > 0 ? QString::fromUtf16(buffer.data()) : QString();
}

void ShowAbout(zaqWParam, zaqLParam)
{
    // ShowAbout is reachable through the plug-in info even before Load, so without a host table it
    // does nothing.
    if (CPluginHost::Table() == nullptr)
        return;
    zaqAboutInfo about{};
    about.size = sizeof(zaqAboutInfo);
    about.caption = u"mutelist";
    about.line1 = u"mutelist";
    about.line2 = u"Copyright (c) zaq";
    about.line3 = u"0.3.25.318";
    about.body = u"";
    CPluginHost::CallService(ZAQ_SERVICE_ABOUT_SHOW, reinterpret_cast<zaqWParam>(&about));
}

int32_t OnMenuRebuild(zaqWParam wParam, zaqLParam, void*)
{
    CMutelistPlugin* plugin = CMutelistPlugin::Instance();
    return plugin != nullptr ? plugin->Filter().ShowBlockItems(reinterpret_cast<const zaqMenuRebuild*>(wParam)) : 0;
}

int32_t OnHintDataRequest(zaqWParam, zaqLParam, void*)
{
    return 0;
}

int32_t OnProtocolEvent(zaqWParam wParam, zaqLParam lParam, void*)
{
    CMutelistPlugin* plugin = CMutelistPlugin::Instance();
    return plugin != nullptr
               ? plugin->Filter().FilterProtocolEvent(reinterpret_cast<const zaqProtocolEvent*>(wParam), lParam)
               : 0;
}

int32_t BlockContacts(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    if (CMutelistPlugin* plugin = CMutelistPlugin::Instance())
        plugin->Filter().BlockContacts(context);
    return 0;
}

int32_t UnblockContacts(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    if (CMutelistPlugin* plugin = CMutelistPlugin::Instance())
        plugin->Filter().UnblockContacts(context);
    return 0;
}

// Seconds since 1970, the unit CAntiSpam::Clock expects.
int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace

const zaqPluginInfo* CMutelistPlugin::PluginInfo()
{
    // A function-local static, so the returned pointer stays valid while the module is loaded, and
    // queryPlugInfo works before Load.
    static const zaqPluginInfo info{sizeof(zaqPluginInfo),
                                    u"mutelist",
                                    u"Ignorowanie użytkowników oraz bot antyspamowy.",
                                    u"Copyright (c) zaq",
                                    u"zaq",
                                    u"zaq@zaq.invalid",
                                    u"https://zaq.invalid/",
                                    u"https://update.zaq.invalid/mutelist.xml",
                                    ZAQ_MAKE_VERSION(1, 0, 0, 1100),
                                    ZAQ_MAKE_VERSION(0, 3, 25, 318),
                                    zaqPluginOther,
                                    ShowAbout,
                                    {}};
    return &info;
}

CMutelistPlugin* CMutelistPlugin::Instance()
{
    return g_plugin.get();
}

CMutelistPlugin::CMutelistPlugin() : m_filter(Now) {}

int32_t CMutelistPlugin::Load(const zaqHostTable* host)
{
    // Attach comes first because every later step calls the host through CPluginHost.
    CPluginHost::Attach(host);
    PluginLog(kTag, QStringLiteral("mutelist plugin is loading..."), 1);
    // g_plugin is set before HookEvents, so a callback that fires at once already finds the
    // instance.
    g_plugin.reset(new CMutelistPlugin());
    g_plugin->InitSettings();
    g_plugin->LoadImages();
    g_plugin->HookEvents();
    g_plugin->AddOptionsPage();
    g_plugin->AddMenuItems();
    // Read last because the path needs m_profileFolder, which InitSettings fills; an empty profile
    // folder leaves the bare file name.
    g_plugin->m_filter.List().Load(g_plugin->m_profileFolder + kListFile);
    return 0;
}

int32_t CMutelistPlugin::Unload()
{
    if (g_plugin) {
        // Stop runs while the object still lives, so the hooks are removed before the filter they
        // call is destroyed; reset then also drops any notice still queued.
        g_plugin->Stop();
        g_plugin.reset();
    }
    // Detach comes after Stop, because Stop still calls host services.
    CPluginHost::Detach();
    return 0;
}

void CMutelistPlugin::InitSettings()
{
    const auto module = reinterpret_cast<zaqLParam>(CPluginHost::Module());
    const QString configFile = AskPath(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, module);
    // The init service returns the store handle, and CPluginHost keeps it for later settings
    // calls, including the write and destroy in Stop.
    const auto store = reinterpret_cast<zaqSettingsStore>(
        CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_INIT, reinterpret_cast<zaqWParam>(Utf16(configFile)), module));
    CPluginHost::SetSettingsStore(store);
    // Fills the store from its file before any setting is read.
    CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_READ, reinterpret_cast<zaqWParam>(store));
    m_cacheFolder = AskPath(ZAQ_SERVICE_INFO_GET_CACHE_DIR, 0);
    m_profileFolder = AskPath(ZAQ_SERVICE_INFO_GET_PROFILE_DIR, 0);
    m_appendLine = reinterpret_cast<zaqAppendLineProc>(CPluginHost::CallService(ZAQ_SERVICE_GET_PROC_ADDR, 1));
}

void CMutelistPlugin::LoadImages()
{
    const struct
    {
        const char16_t* id;
        uintptr_t resource;
    } images[] = {{u"mutelist/Icon16", 101}, {u"mutelist/Icon32", 102}};
    for (const auto& image : images) {
        zaqImageLoad load{};
        load.size = sizeof(zaqImageLoad);
        load.id = image.id;
        // The resource number is carried in the pointer field, as integer resource ids are; Icon16
        // is the options page's icon and Icon32 is set when the page is shown.
        load.resource = reinterpret_cast<const char16_t*>(image.resource);
        load.module = CPluginHost::Module();
        CPluginHost::CallService(ZAQ_SERVICE_GRAPH_LOAD, reinterpret_cast<zaqWParam>(&load));
    }
}

void CMutelistPlugin::HookEvents()
{
    const zaqHostTable* host = CPluginHost::Table();
    // The handles are kept so that Stop can unhook each one.
    m_hooks.push_back(host->hookEvent(ZAQ_EVENT_MENU_REBUILD, OnMenuRebuild));
    m_hooks.push_back(host->hookEvent(ZAQ_EVENT_HINT_DATA_REQUEST, OnHintDataRequest));
    m_hooks.push_back(host->hookEvent(ZAQ_EVENT_PROTOCOL_EVENT, OnProtocolEvent));
}

void CMutelistPlugin::AddOptionsPage()
{
    zaqOptionsPage page{};
    page.size = sizeof(zaqOptionsPage);
    page.id = u"mutelist/Options";
    page.parent = u"ZAQ/Group/Plugz";
    page.caption = u"Ignorowanie";
    page.iconId = u"mutelist/Icon16";
    page.proc = OptionsPageProc;
    CPluginHost::CallService(ZAQ_SERVICE_ADD_OPTIONS_PAGE, reinterpret_cast<zaqWParam>(CPluginHost::Module()),
                             reinterpret_cast<zaqLParam>(&page));
}

void CMutelistPlugin::AddMenuItems()
{
    const struct
    {
        const char16_t* id;
        const char16_t* caption;
        zaqMenuProc proc;
    } items[] = {{u"mutelist/BlockMenu", u"Zablokuj kontakt", BlockContacts},
                 {u"mutelist/UnBlockMenu", u"Odblokuj kontakt", UnblockContacts}};
    // These ids must stay equal to kBlockItem and kUnblockItem in IgnoreFilter.cpp, because
    // ShowBlockItems chooses the item to show by those strings.
    for (const auto& entry : items) {
        zaqMenuItem item{};
        item.size = sizeof(zaqMenuItem);
        item.itemId = entry.id;
        item.menuPath = u"ZAQ/Menu/Contact";
        item.caption = entry.caption;
        item.order = kMenuOrder;
        item.proc = entry.proc;
        item.module = const_cast<void*>(static_cast<const void*>(CPluginHost::Module()));
        CPluginHost::CallService(ZAQ_SERVICE_MENU_ADD, reinterpret_cast<zaqWParam>(&item));
    }
}

void CMutelistPlugin::Stop()
{
    // Saved once more although each change already saved the list; a failed write is logged and
    // the old file is kept.
    m_filter.List().Save();
    const zaqSettingsStore store = CPluginHost::SettingsStore();
    // The settings are written before the store is destroyed; swapping these two calls would lose
    // changes made on the options page.
    CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_WRITE, reinterpret_cast<zaqWParam>(store));
    CPluginHost::CallService(ZAQ_SERVICE_SETTINGS_DESTROY, reinterpret_cast<zaqWParam>(store),
                             reinterpret_cast<zaqLParam>(CPluginHost::Module()));
    const zaqHostTable* host = CPluginHost::Table();
    for (const zaqServiceHandle service : m_services)
        host->destroyService(service);
    for (const zaqHookHandle hook : m_hooks)
        host->unhookEvent(hook);
}
