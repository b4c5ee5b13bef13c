/*
 * Exposes settings stores and profile paths to modules as function-manager services. Init makes a
 * store and records it in a process-wide map keyed by its own address, and that address is the
 * handle it answers. Every other store service looks the handle up under the map's lock and gets a
 * shared_ptr, so Destroy on another thread only drops the map's reference. Folder answers come
 * from the callback that RegisterSettingsServices keeps; until it is set they are empty.
 */
#include "SettingsServices.h"

#include "FunctionManager.h"
#include "SettingsStore.h"
#include "sys/Module.h"
#include "zaq/zaqSettings.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Shared state of all the services. `lock` guards both the folder callback and the handle map.
struct ServiceState
{
    std::mutex lock;
    SettingsProfileFolders folders;
    std::unordered_map<const void*, std::shared_ptr<CSettingsStore>> stores;
};

ServiceState& State()
{
    static ServiceState s_state;
    return s_state;
}

// Copying the shared_ptr out under the lock keeps the store alive for the caller's whole call,
// even if Destroy erases its entry meanwhile. An unknown handle, null included, gives null.
std::shared_ptr<CSettingsStore> OpenStore(const void* handle)
{
    ServiceState& state = State();
    std::lock_guard guard(state.lock);
    const auto found = state.stores.find(handle);
    return found != state.stores.end() ? found->second : nullptr;
}

// The callback is copied under the lock but called outside it, so a slow or re-entrant profile
// callback cannot block the other services. Without a callback the folder is an empty string.
QString ProfileDir()
{
    std::function<QString()> profileDir;
    {
        ServiceState& state = State();
        std::lock_guard guard(state.lock);
        profileDir = state.folders.profileDir;
    }
    return profileDir ? profileDir() : QString();
}

// The copy rule of the path services: the text and its NUL only when they fit; answers its length, -1 when it does
// not fit, 0 for a null record or buffer.
zaqResult AnswerPath(zaqPathRequest* request, const QString& text)
{
    if (request == nullptr || request->buffer == nullptr)
        return 0;
    // Capacity counts UTF-16 units including the NUL: "abc" needs 4, so a capacity of 3 gives -1
    // and nothing is copied. utf16() ends with a NUL, so copying size + 1 units includes it.
    if (request->capacity < text.size() + 1)
        return -1;
    std::memcpy(request->buffer, text.utf16(), static_cast<size_t>(text.size() + 1) * sizeof(char16_t));
    return text.size();
}

zaqResult GetMyConfigFile(zaqWParam wParam, zaqLParam lParam, void*)
{
    auto* request = reinterpret_cast<zaqPathRequest*>(wParam);
    const auto module = reinterpret_cast<HMODULE>(lParam);
    if (request == nullptr || module == nullptr)
        return 0;
    const QString moduleFile = GetModuleFileName(module);
    if (moduleFile.isEmpty())
        return 0;
    // A null suffix means "config". For example, module file ".../corvet.plug" with profile folder
    // "/p/" gives "/p/corvet.config".
    const QString suffix = request->suffix != nullptr ? QString::fromUtf16(request->suffix) : QStringLiteral("config");
    return AnswerPath(request, ProfileDir() + ConfigFileNameOfModule(moduleFile, suffix));
}

zaqResult Init(zaqWParam wParam, zaqLParam, void*)
{
    const auto* path = reinterpret_cast<const char16_t*>(wParam);
    if (path == nullptr)
        return 0;
    const QString filePath = QString::fromUtf16(path);
    // A path of two characters or fewer is refused with 0, the null handle.
    if (filePath.size() <= 2)
        return 0;
    auto store = std::make_shared<CSettingsStore>(filePath);
    const void* handle = store.get();
    ServiceState& state = State();
    std::lock_guard guard(state.lock);
    // The store's own address is the key, so it stays unique while the store lives. The map holds
    // the owning reference.
    state.stores.emplace(handle, std::move(store));
    return reinterpret_cast<zaqResult>(handle);
}

zaqResult Destroy(zaqWParam wParam, zaqLParam, void*)
{
    std::shared_ptr<CSettingsStore> store;
    {
        ServiceState& state = State();
        std::lock_guard guard(state.lock);
        const auto found = state.stores.find(reinterpret_cast<const void*>(wParam));
        if (found != state.stores.end()) {
            // The store is moved out so that dropping what may be its last reference, and running
            // its destructor, happens after the lock is released. An unknown handle is ignored,
            // and 1 is answered either way.
            store = std::move(found->second);
            state.stores.erase(found);
        }
    }
    return 1;
}

zaqResult Read(zaqWParam wParam, zaqLParam, void*)
{
    const std::shared_ptr<CSettingsStore> store = OpenStore(reinterpret_cast<const void*>(wParam));
    return store ? store->Load() : 0;
}

zaqResult Write(zaqWParam wParam, zaqLParam, void*)
{
    const std::shared_ptr<CSettingsStore> store = OpenStore(reinterpret_cast<const void*>(wParam));
    return store ? store->Save() : 0;
}

// The store of a well-formed record, or null when the record is to be refused.
std::shared_ptr<CSettingsStore> StoreOfRecord(const zaqSettingValue* record)
{
    // The size field must equal this build's record size, so a record with a different layout is
    // refused instead of being read at the wrong offsets.
    if (record == nullptr || record->size != sizeof(zaqSettingValue) || record->key == nullptr)
        return nullptr;
    return OpenStore(record->store);
}

zaqResult Set(zaqWParam wParam, zaqLParam, void*)
{
    const auto* record = reinterpret_cast<const zaqSettingValue*>(wParam);
    const std::shared_ptr<CSettingsStore> store = StoreOfRecord(record);
    if (!store)
        return 0;
    const QString key = QString::fromUtf16(record->key);
    switch (record->type) {
    case zaqSettingInt:
        return store->SetInt(key, record->value.intValue);
    case zaqSettingString:
        if (record->value.text == nullptr)
            return 0;
        // SetString answers -1 when it refuses; clamping it gives 0. Callers therefore see 1 for a
        // new value and 0 for both a replaced and a refused one.
        return std::max(store->SetString(key, QString::fromUtf16(record->value.text)), 0);
    default:
        return 0;
    }
}

zaqResult GetString(CSettingsStore& store, const QString& key, zaqSettingValue* record)
{
    QString text;
    if (store.GetString(key, QString(), text) == 0)
        return 0;
    // Here capacity is in bytes, NUL included: "abc" needs 8. When the buffer is null or too
    // small, the needed size is written back into the record and -1 answered, so the caller can
    // retry with a larger buffer.
    const qsizetype needed = (text.size() + 1) * static_cast<qsizetype>(sizeof(char16_t));
    if (record->value.buffer == nullptr || record->capacity < needed) {
        record->capacity = static_cast<int32_t>(needed);
        return -1;
    }
    std::memcpy(record->value.buffer, text.utf16(), static_cast<size_t>(needed));
    return 1;
}

zaqResult Get(zaqWParam wParam, zaqLParam, void*)
{
    auto* record = reinterpret_cast<zaqSettingValue*>(wParam);
    const std::shared_ptr<CSettingsStore> store = StoreOfRecord(record);
    if (!store)
        return 0;
    const QString key = QString::fromUtf16(record->key);
    switch (record->type) {
    case zaqSettingInt: {
        int32_t value = 0;
        // The value is written back even when the key is missing (it is then 0), and the found
        // flag, 1 or 0, is the result.
        const int found = store->GetInt(key, 0, value);
        record->value.intValue = value;
        return found;
    }
    case zaqSettingString:
        return GetString(*store, key, record);
    default:
        return 0;
    }
}

zaqResult SetKey(zaqWParam wParam, zaqLParam lParam, void*)
{
    const auto* key = reinterpret_cast<const char*>(lParam);
    const std::shared_ptr<CSettingsStore> store = OpenStore(reinterpret_cast<const void*>(wParam));
    return store && key != nullptr && store->SetKey(key) ? 1 : 0;
}

zaqResult GetCacheDir(zaqWParam wParam, zaqLParam, void*)
{
    // The cache folder is ".cache/" inside the profile folder. Without a profile callback this
    // becomes the relative path ".cache/".
    return AnswerPath(reinterpret_cast<zaqPathRequest*>(wParam), ProfileDir() + QStringLiteral(".cache/"));
}

zaqResult GetProfileDir(zaqWParam wParam, zaqLParam, void*)
{
    return AnswerPath(reinterpret_cast<zaqPathRequest*>(wParam), ProfileDir());
}

} // namespace

void RegisterSettingsServices(SettingsProfileFolders folders)
{
    {
        ServiceState& state = State();
        std::lock_guard guard(state.lock);
        state.folders = std::move(folders);
    }
    g_pFunctionManager->AddService(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, GetMyConfigFile);
    g_pFunctionManager->AddService(ZAQ_SERVICE_SETTINGS_INIT, Init);
    g_pFunctionManager->AddService(ZAQ_SERVICE_SETTINGS_DESTROY, Destroy);
    g_pFunctionManager->AddService(ZAQ_SERVICE_SETTINGS_READ, Read);
    g_pFunctionManager->AddService(ZAQ_SERVICE_SETTINGS_WRITE, Write);
    g_pFunctionManager->AddService(ZAQ_SERVICE_SETTINGS_SET, Set);
    g_pFunctionManager->AddService(ZAQ_SERVICE_SETTINGS_GET, Get);
    g_pFunctionManager->AddService(ZAQ_SERVICE_SETTINGS_SET_KEY, SetKey);
    g_pFunctionManager->AddService(ZAQ_SERVICE_INFO_GET_CACHE_DIR, GetCacheDir);
    g_pFunctionManager->AddService(ZAQ_SERVICE_INFO_GET_PROFILE_DIR, GetProfileDir);
}

QString ConfigFileNameOfModule(const QString& moduleFilePath, const QString& suffix)
{
    QString name = moduleFilePath.mid(moduleFilePath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 keeps a leading dot as part of the name, so ".hidden" gives ".hidden.config".
    // remove() deletes every occurrence of the extension text in the name, not only the last one.
    if (dot > 0)
        name.remove(name.mid(dot));
    return name + u'.' + suffix;
}
