// A plug-in for the tests: registers a service and hooks an event through the host table it is given, and undoes
// both when it is stopped.
#include "TestPluginInfo.h"
#include "zaq/zaqPlugin.h"
#include "zaq/zaqLog.h"
#include "zaq/zaqServiceNames.h"

namespace {

const zaqHostTable* g_host = nullptr;
zaqServiceHandle g_service = 0;
zaqHookHandle g_hook = 0;

zaqResult Double(zaqWParam wParam, zaqLParam, void*)
{
    return static_cast<zaqResult>(wParam * 2);
}

int32_t AnswerLParam(zaqWParam, zaqLParam lParam, void*)
{
    return static_cast<int32_t>(lParam);
}

} // namespace

const zaqPluginInfo g_testPluginInfo = {
    sizeof(zaqPluginInfo),
    u"Test plug-in",
    u"A plug-in for the tests",
    u"(c) nobody",
    u"zaq",
    u"zaq@example.invalid",
    u"",
    nullptr,
    0,
    ZAQ_MAKE_VERSION(0, 3, 25, 318),
    zaqPluginTool,
    nullptr,
    {},
};

extern "C" ZAQ_EXPORT int32_t pluginLoad(int32_t, const zaqHostTable* host)
{
    g_host = host;
    g_service = host->createService(u"TestPlugin/Double", Double);
    g_hook = host->hookEvent(u"TestPlugin/Event", AnswerLParam);
    zaqLogEntry entry{sizeof(zaqLogEntry), 0, u"TPLG", u"test plug-in started", nullptr};
    host->callService(ZAQ_SERVICE_LOG, reinterpret_cast<zaqWParam>(&entry), 0);
    return 0;
}

extern "C" ZAQ_EXPORT int32_t pluginUnload(int32_t)
{
    g_host->destroyService(g_service);
    g_host->unhookEvent(g_hook);
    g_host = nullptr;
    return 0;
}
