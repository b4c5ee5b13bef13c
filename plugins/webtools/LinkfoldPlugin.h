#pragma once

#include "AddressDetector.h"
#include "EmbeddedHttpServer.h"

#include "zaq/zaqHostTable.h"
#include "zaq/zaqMenu.h"
#include "zaq/zaqPlugin.h"

#include <QString>

#include <memory>
#include <vector>

// The keys of the plug-in's own settings store.
namespace LinkfoldSettings {
inline constexpr char16_t kEnable[] = u"Http/Enable";
inline constexpr char16_t kPort[] = u"Http/Port";
inline constexpr char16_t kHostType[] = u"Url/HostType";
inline constexpr char16_t kUserHost[] = u"Url/UserHost";
inline constexpr int32_t kDefaultPort = 81;
} // namespace LinkfoldSettings

// linkfold: hands a contact a link from which the contact downloads one file, once, from the plug-in's own HTTP
// server. The item "Wyslij plik (srv http)..." of a conversation's contact menu, shown while the server listens,
// shares the file and sends the link; the host in the link is the detected external address or the user's own.
class CLinkfoldPlugin
{
public:
    static const zaqPluginInfo* PluginInfo();
    static int32_t Load(const zaqHostTable* host);
    static int32_t Unload();
    // The running plug-in, or null outside pluginLoad..pluginUnload.
    static CLinkfoldPlugin* Instance();

    // Stops the server and starts it again when "Http/Enable" is set, on "Http/Port".
    void RestartServer();
    int32_t ShowShareItem(const zaqMenuRebuild* rebuild) const;
    void ShareFileByLink(const zaqMenuContext* context);

    CEmbeddedHttpServer& Server() { return m_server; }

private:
    CLinkfoldPlugin();

    void InitSettings();
    void AddMenuItem();
    void HookEvents();
    void AddOptionsPage();
    void StartServer();
    QString LinkHost() const;

    CEmbeddedHttpServer m_server;
    CAddressDetector m_detector;
    QString m_cacheFolder;
    QString m_profileFolder;
    zaqAppendLineProc m_appendLine = nullptr;
    std::vector<zaqServiceHandle> m_services;
    std::vector<zaqHookHandle> m_hooks;
};
