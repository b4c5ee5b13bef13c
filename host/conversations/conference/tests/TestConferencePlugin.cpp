// A plug-in for the conference tests: pluginLoad opens a conference whose procedure lies in its code and reports each
// call through the host's "ConfTest/Called" service; pluginUnload leaves the conference open, as a careless plug-in
// would.
#include "TestPluginInfo.h"
#include "zaq/zaqConference.h"
#include "zaq/zaqHostTable.h"
#include "zaq/zaqPlugin.h"

namespace {

const zaqHostTable* g_host = nullptr;

intptr_t ConferenceProc(zaqConfEvent* event, void*)
{
    g_host->callService(u"ConfTest/Called", static_cast<zaqWParam>(event->event), 0);
    return 0;
}

} // namespace

const zaqPluginInfo g_testPluginInfo =
    TestPluginInfo(u"Konferencja testowa", u"A plug-in that opens a conference for the tests", zaqPluginOther);

extern "C" ZAQ_EXPORT int32_t pluginLoad(int32_t, const zaqHostTable* host)
{
    g_host = host;
    zaqConference conference{};
    conference.size = sizeof(zaqConference);
    conference.title = u"Pokój wtyczki";
    conference.procedure = ConferenceProc;
    conference.flags = ZAQ_CONF_CHAT_PAGE;
    host->callService(ZAQ_SERVICE_CONF_CREATE, reinterpret_cast<zaqWParam>(&conference), 0);
    return 0;
}

extern "C" ZAQ_EXPORT int32_t pluginUnload(int32_t)
{
    return 0;
}
