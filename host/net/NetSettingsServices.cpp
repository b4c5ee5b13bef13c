/*
 * Fills the plug-ins' proxy settings record from the settings store and registers two services.
 * One service fills a caller's record; the other returns the store pointer itself.
 */
#include "NetSettingsServices.h"

#include "FunctionManager.h"
#include "SettingsStore.h"

#include <algorithm>

namespace {

template <size_t Capacity> void CopyCut(const QString& text, char16_t (&field)[Capacity])
{
    // Copies at most Capacity - 1 UTF-16 units and always ends with a zero, so with a capacity of
    // 64 a 100-unit host keeps its first 63.
    const qsizetype length = std::min<qsizetype>(text.size(), Capacity - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), length, field);
    field[length] = u'\0';
}

QString StringSetting(CSettingsStore& store, const char* key)
{
    QString value;
    store.GetString(QString::fromLatin1(key), QString(), value);
    return value;
}

int32_t IntSetting(CSettingsStore& store, const char* key)
{
    int32_t value = 0;
    store.GetInt(QString::fromLatin1(key), 0, value);
    return value;
}

zaqResult GetDefaultSettings(zaqWParam wParam, zaqLParam, void*)
{
    // A null record or a missing store answers 0 and writes nothing.
    if (wParam == 0 || g_pSettingsStore == nullptr)
        return 0;
    ReadProxySettings(*g_pSettingsStore, *reinterpret_cast<zaqProxySettings*>(wParam));
    return 1;
}

zaqResult GetSettingsPtr(zaqWParam, zaqLParam, void*)
{
    // Returns the store pointer as the result, null when no store exists.
    return reinterpret_cast<zaqResult>(g_pSettingsStore);
}

} // namespace

void ReadProxySettings(CSettingsStore& store, zaqProxySettings& settings)
{
    CopyCut(StringSetting(store, "NL/Proxy/Host"), settings.host);
    CopyCut(StringSetting(store, "NL/Proxy/User"), settings.user);
    CopyCut(StringSetting(store, "NL/Proxy/Pass"), settings.password);
    bool isNumber = false;
    // Any text that is not a whole base-10 number, such as "80x" or an empty string, gives port 0.
    const int port = StringSetting(store, "NL/Proxy/Port").toInt(&isNumber, 10);
    settings.port = isNumber ? port : 0;
    settings.needsAuth = IntSetting(store, "NL/Proxy/Auth");
    settings.enabled = IntSetting(store, "NL/Proxy/Enable");
    // The stored value is shifted by one, so a stored 0 becomes type 1.
    settings.type = IntSetting(store, "NL/Proxy/Type") + 1;
}

void RegisterNetSettingsServices()
{
    g_pFunctionManager->AddService(ZAQ_SERVICE_NL_GET_DEFAULT_SETTINGS, GetDefaultSettings);
    g_pFunctionManager->AddService(ZAQ_SERVICE_GET_SETTINGS_PTR, GetSettingsPtr);
}
