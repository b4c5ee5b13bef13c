// A plug-in for the menu tests: pluginLoad adds an item whose procedure lies in its code, an item it owns by module
// handle, a contact item and the hook that shows it, and answers 1 (refusing to start) when
// ZAQ_TEST_MENU_REFUSE is set. pluginUnload leaves all of it behind, as a careless plug-in would.
#include "TestPluginInfo.h"
#include "zaq/zaqHostTable.h"
#include "zaq/zaqMenu.h"
#include "zaq/zaqPlugin.h"
#include "zaq/zaqServiceNames.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

const zaqHostTable* g_host = nullptr;

int32_t ToolProc(const zaqMenuItem*, const zaqMenuContext*, void*)
{
    return 0;
}

int32_t RebuildHook(zaqWParam wParam, zaqLParam, void*)
{
    const auto* rebuild = reinterpret_cast<const zaqMenuRebuild*>(wParam);
    rebuild->ops.stringListAdd(rebuild->list, u"TestMenu/Contact");
    return 0;
}

void* OwnModule()
{
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&ToolProc), &info);
    return info.dli_fbase;
}

void Add(const char16_t* menu, const char16_t* id, const char16_t* caption, int32_t order, zaqMenuProc proc,
         void* module)
{
    zaqMenuItem item{};
    item.size = sizeof(zaqMenuItem);
    item.menuPath = menu;
    item.itemId = id;
    item.caption = caption;
    item.order = order;
    item.proc = proc;
    item.module = module;
    g_host->callService(ZAQ_SERVICE_MENU_ADD, reinterpret_cast<zaqWParam>(&item), 0);
}

} // namespace

const zaqPluginInfo g_testPluginInfo =
    TestPluginInfo(u"Menu testowe", u"A plug-in that adds menu items for the tests", zaqPluginOther);

extern "C" ZAQ_EXPORT int32_t pluginLoad(int32_t, const zaqHostTable* host)
{
    g_host = host;
    Add(u"ZAQ/Menu/Main/Opt", u"TestMenu/Tool", u"Narzędzie wtyczki", 500, ToolProc, nullptr);
    Add(u"ZAQ/Menu/Main/Opt", u"TestMenu/Owned", u"Pozycja wtyczki", 400, nullptr, OwnModule());
    Add(u"ZAQ/Menu/Contact", u"TestMenu/Contact", u"Akcja wtyczki", 100, ToolProc, nullptr);
    host->hookEvent(ZAQ_EVENT_MENU_REBUILD, RebuildHook);
    return std::getenv("ZAQ_TEST_MENU_REFUSE") != nullptr ? 1 : 0;
}

extern "C" ZAQ_EXPORT int32_t pluginUnload(int32_t)
{
    g_host = nullptr;
    return 0;
}
