// The three exports of corvet.plug, the only symbols it shows.
#include "CorvetPlugin.h"

#include "zaq/zaqPlugin.h"

extern "C" {

ZAQ_EXPORT const zaqPluginInfo* ZAQ_STDCALL queryPlugInfo(zaqWParam, zaqLParam)
{
    return CCorvetPlugin::PluginInfo();
}

ZAQ_EXPORT int32_t ZAQ_STDCALL pluginLoad(int32_t, const zaqHostTable* host)
{
    return CCorvetPlugin::Load(host);
}

ZAQ_EXPORT int32_t ZAQ_STDCALL pluginUnload(int32_t)
{
    return CCorvetPlugin::Unload();
}
}
