// Plug-ins for the tests of the plug-in manager and the program. One source, built in several variants:
//   ZAQ_TEST_REFUSE_LOAD        pluginLoad answers 1
//   ZAQ_TEST_THROW_IN_LOAD      pluginLoad registers its service and hook, then throws
//   ZAQ_TEST_THROW_IN_UNLOAD    pluginUnload throws
//   ZAQ_TEST_NO_UNLOAD_EXPORT   pluginUnload is not exported
//   ZAQ_TEST_KEEP_REGISTRATIONS pluginUnload leaves its service and hook registered
// While running, a plug-in offers the service "<name>/Ping" and hooks "ZAQ/OnPluginsLoaded". When the environment
// names a journal file (ZAQ_TEST_PLUGIN_JOURNAL), every call is appended to it as a line "<name> <call> <value>";
// pluginUnload also notes whether the host still offers "ZAQ/Log" then.
#include "TestPluginInfo.h"
#include "zaq/zaqPlugin.h"
#include "zaq/zaqServiceNames.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#ifndef ZAQ_TEST_PLUGIN_NAME
#error "ZAQ_TEST_PLUGIN_NAME names the variant"
#endif

namespace {

const zaqHostTable* g_host = nullptr;
zaqServiceHandle g_service = 0;
zaqHookHandle g_hook = 0;

void Journal(const char* call, long value)
{
    const char* path = std::getenv("ZAQ_TEST_PLUGIN_JOURNAL");
    if (path == nullptr)
        return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s %s %ld\n", ZAQ_TEST_PLUGIN_NAME, call, value);
        std::fclose(file);
    }
}

zaqResult Ping(zaqWParam wParam, zaqLParam, void*)
{
    return static_cast<zaqResult>(wParam + 1);
}

int32_t OnPluginsLoaded(zaqWParam, zaqLParam, void*)
{
    Journal("OnPluginsLoaded", 0);
    return 0;
}

std::u16string ServiceName()
{
    const std::string name = ZAQ_TEST_PLUGIN_NAME;
    return std::u16string(name.begin(), name.end()) + u"/Ping";
}

[[maybe_unused]] void Register(const zaqHostTable* host)
{
    g_host = host;
    g_service = host->createService(ServiceName().c_str(), Ping);
    g_hook = host->hookEvent(ZAQ_EVENT_PLUGINS_LOADED, OnPluginsLoaded);
}

} // namespace

const zaqPluginInfo g_testPluginInfo = TestPluginInfo(u"" ZAQ_TEST_PLUGIN_NAME, u"A plug-in for the tests",
                                                      zaqPluginTool, ZAQ_MAKE_VERSION(0, 3, 25, 318));

extern "C" ZAQ_EXPORT int32_t pluginLoad(int32_t reason, const zaqHostTable* host)
{
    Journal("pluginLoad", reason);
#if defined(ZAQ_TEST_REFUSE_LOAD)
    (void)host;
    return 1;
#else
    Register(host);
#if defined(ZAQ_TEST_THROW_IN_LOAD)
    throw std::runtime_error("pluginLoad fails");
#endif
    return 0;
#endif
}

#if !defined(ZAQ_TEST_NO_UNLOAD_EXPORT)
extern "C" ZAQ_EXPORT int32_t pluginUnload(int32_t reason)
{
    Journal("pluginUnload", reason);
    Journal("logServiceAtUnload", g_host->serviceExists(ZAQ_SERVICE_LOG));
#if !defined(ZAQ_TEST_KEEP_REGISTRATIONS)
    g_host->destroyService(g_service);
    g_host->unhookEvent(g_hook);
#endif
    g_host = nullptr;
#if defined(ZAQ_TEST_THROW_IN_UNLOAD)
    throw std::runtime_error("pluginUnload fails");
#endif
    return 0;
}
#endif
