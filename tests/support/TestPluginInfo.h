#pragma once

// What every plug-in built for the tests has in common: the record it describes itself with and its queryPlugInfo
// export. The one source of a test plug-in includes this header and defines g_testPluginInfo.
#include "zaq/zaqPlugin.h"

#include <cstdint>

// A test plug-in's record: its name, description and type, the version it gives and its web page; nobody's rights,
// written by "zaq", version 0.0.0.1.
constexpr zaqPluginInfo TestPluginInfo(const char16_t* name, const char16_t* description, uint32_t type,
                                       uint64_t version = ZAQ_MAKE_VERSION(1, 0, 0, 0), const char16_t* webPage = u"")
{
    return {
        sizeof(zaqPluginInfo),        name,    description, u"(c) nobody", u"zaq", u"zaq@example.invalid", webPage, u"",
        ZAQ_MAKE_VERSION(0, 0, 0, 1), version, type,        nullptr,       {}};
}

// Defined by the plug-in.
extern const zaqPluginInfo g_testPluginInfo;

extern "C" ZAQ_EXPORT const zaqPluginInfo* queryPlugInfo(zaqWParam, zaqLParam)
{
    return &g_testPluginInfo;
}
