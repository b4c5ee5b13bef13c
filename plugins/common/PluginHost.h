#pragma once

#include "sys/Module.h"
#include "zaq/zaqHostTable.h"
#include "zaq/zaqSettings.h"

// What one plug-in module keeps of the host: the host table that pluginLoad hands over, the module's own handle and
// the module's settings store. Each plug-in links its own copy of this library, so two plug-ins (or two copies of
// one plug-in) keep apart. The table and the store are set on the user-interface thread in pluginLoad, before any
// worker starts, and cleared at the end of pluginUnload, after the workers ended; workers may read them in between.
class CPluginHost
{
public:
    // pluginLoad: keeps the table; the XML library's lines go to the host's log from then on.
    static void Attach(const zaqHostTable* host);
    // The end of pluginUnload: drops the module's resources (pictures, strings, dialog templates, menus), forgets
    // the table and the store; the XML library's lines are dropped again.
    static void Detach();

    static const zaqHostTable* Table();
    // The handle of the plug-in module this library is linked into.
    static HMODULE Module();

    static void SetSettingsStore(zaqSettingsStore store);
    static zaqSettingsStore SettingsStore();

    // The host's services; 0 (no such service) while the plug-in is not attached.
    static zaqResult CallService(const char16_t* name, zaqWParam wParam = 0, zaqLParam lParam = 0);
    static bool ServiceExists(const char16_t* name);
};
