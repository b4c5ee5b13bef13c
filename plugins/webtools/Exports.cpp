// The three exports of linkfold.plug, the only symbols it shows.
#include "LinkfoldPlugin.h"

extern "C" {

ZAQ_EXPORT const zaqPluginInfo* ZAQ_STDCALL queryPlugInfo(zaqWParam, zaqLParam)
{
    return CLinkfoldPlugin::PluginInfo();
}

ZAQ_EXPORT int32_t ZAQ_STDCALL pluginLoad(int32_t, const zaqHostTable* host)
{
    return CLinkfoldPlugin::Load(host);
}

ZAQ_EXPORT int32_t ZAQ_STDCALL pluginUnload(int32_t)
{
    return CLinkfoldPlugin::Unload();
}
}
