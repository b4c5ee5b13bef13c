#pragma once

#include "IgnoreFilter.h"

#include "zaq/zaqHostTable.h"
#include "zaq/zaqPlugin.h"

#include <QString>

#include <memory>
#include <vector>

// mutelist: blocks contacts and asks strangers the anti-spam question. It makes no service of its own; it works
// through three hooks, two contact-menu items and an options page, from pluginLoad to pluginUnload.
class CMutelistPlugin
{
public:
    static const zaqPluginInfo* PluginInfo();
    static int32_t Load(const zaqHostTable* host);
    static int32_t Unload();
    // The running plug-in, or null outside pluginLoad..pluginUnload.
    static CMutelistPlugin* Instance();

    CIgnoreFilter& Filter() { return m_filter; }
    const QString& ProfileFolder() const { return m_profileFolder; }

private:
    CMutelistPlugin();

    void InitSettings();
    void LoadImages();
    void HookEvents();
    void AddOptionsPage();
    void AddMenuItems();
    void Stop();

    CIgnoreFilter m_filter;
    QString m_cacheFolder;
    QString m_profileFolder;
    zaqAppendLineProc m_appendLine = nullptr;
    std::vector<zaqServiceHandle> m_services;
    std::vector<zaqHookHandle> m_hooks;
};
