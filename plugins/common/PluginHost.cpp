/*
 * Keeps the plug-in's host table and settings store in atomics, so worker threads read whole
 * pointers that pluginLoad set and pluginUnload clears. Attach and Detach also point the XML
 * library's line sink at the host log and take it away again. Detach drops the module's resources
 * before it forgets the store and the table. Service calls go through the table and answer 0 while
 * none is attached.
 */
#include "PluginHost.h"

#include "PluginLog.h"

#include "XmlLog.h"
#include "Resources.h"

#include <atomic>

namespace {

std::atomic<const zaqHostTable*> g_host{nullptr};
std::atomic<zaqSettingsStore> g_store{nullptr};

// Passes the tag's UTF-16 data without a copy; it only has to last for this call.
void ForwardXmlLine(const QString& tag, const QString& text, int level)
{
    PluginLog(reinterpret_cast<const char16_t*>(tag.utf16()), text, level);
}

} // namespace

void CPluginHost::Attach(const zaqHostTable* host)
{
    g_host.store(host);
    SetXmlLogProc(&ForwardXmlLine);
}

void CPluginHost::Detach()
{
    SetXmlLogProc(nullptr);
    UnregisterModuleResources(Module());
    g_store.store(nullptr);
    g_host.store(nullptr);
}

const zaqHostTable* CPluginHost::Table()
{
    return g_host.load();
}

HMODULE CPluginHost::Module()
{
    // Takes the address of this very function, which lies in the module this library is linked
    // into, and asks which module holds it.
    return ModuleFromAddress(reinterpret_cast<const void*>(&CPluginHost::Module));
}

void CPluginHost::SetSettingsStore(zaqSettingsStore store)
{
    g_store.store(store);
}

zaqSettingsStore CPluginHost::SettingsStore()
{
    return g_store.load();
}

zaqResult CPluginHost::CallService(const char16_t* name, zaqWParam wParam, zaqLParam lParam)
{
    // The table is loaded once, so the null check and the call use the same table even if Detach
    // runs in between.
    const zaqHostTable* host = g_host.load();
    return host != nullptr ? host->callService(name, wParam, lParam) : 0;
}

bool CPluginHost::ServiceExists(const char16_t* name)
{
    const zaqHostTable* host = g_host.load();
    return host != nullptr && host->serviceExists(name) != 0;
}
