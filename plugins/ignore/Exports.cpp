// The three exports of mutelist.plug, the only symbols it shows.
#include "MutelistPlugin.h"

extern "C" {

ZAQ_EXPORT const zaqPluginInfo* ZAQ_STDCALL queryPlugInfo(zaqWParam, zaqLParam)
{
    return CMutelistPlugin::PluginInfo();
}

ZAQ_EXPORT int32_t ZAQ_STDCALL pluginLoad(int32_t, const zaqHostTable* host)
{
    return CMutelistPlugin::Load(host);
}

ZAQ_EXPORT int32_t ZAQ_STDCALL pluginUnload(int32_t)
{
    return CMutelistPlugin::Unload();
}
}
