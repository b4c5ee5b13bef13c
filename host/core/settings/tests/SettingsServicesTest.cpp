/*
 * Drives the settings and path services through the function manager's service calls, as a plugin
 * would, passing records by pointer in wParam and lParam. Each test gets a fresh function manager
 * with the services registered against a temporary profile folder. The fixture hands that folder
 * over through a lambda, so a test may change it afterwards. The tests cover registration order,
 * copying paths into caller buffers, naming a module's config file, a store's life from Init to
 * Destroy, refusal of malformed records and stale handles, and changing a store's cipher key.
 */
#include "FunctionManager.h"
#include "SettingsServices.h"

#include "RecordingLogView.h"
#include "sys/Library.h"
#include "sys/Module.h"
#include "zaq/zaqSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

namespace {

// Casts both pointers to the service parameter types; lParam defaults to null for services that
// take one argument.
zaqResult Call(const char16_t* service, const void* wParam, const void* lParam = nullptr)
{
    return g_pFunctionManager->CallService(service, reinterpret_cast<zaqWParam>(wParam),
                                           reinterpret_cast<zaqLParam>(lParam));
}

QString TestPluginPath()
{
    // Builds the plugin library's path from the folder named by the ZAQ_PLUGIN_TEST_DIR
    // environment variable.
    return QDir(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR")).filePath(QStringLiteral("zaq_test_plugin.plug"));
}

class SettingsServicesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFunctionManager();
        profileDir = directory.path() + u'/';
        // The lambda captures this, so the services read whatever profileDir holds at call time;
        // the path-copying test relies on this to set a 40-character path after registration.
        RegisterSettingsServices({[this] { return profileDir; }});
    }
    void TearDown() override { DeleteFunctionManager(); }

    zaqSettingsStore Init(const QString& name)
    {
        const QString path = directory.filePath(name);
        return reinterpret_cast<zaqSettingsStore>(Call(ZAQ_SERVICE_SETTINGS_INIT, path.utf16()));
    }

    static zaqSettingValue Record(zaqSettingsStore store, const char16_t* key, int32_t type)
    {
        // The record starts zero-filled, so any field a test leaves alone is null or zero. The
        // size must be sizeof(zaqSettingValue); the malformed-records test shows a smaller size
        // being refused.
        zaqSettingValue record{};
        record.size = sizeof(zaqSettingValue);
        record.key = key;
        record.type = type;
        record.store = store;
        return record;
    }

    static zaqResult SetInt(zaqSettingsStore store, const char16_t* key, int32_t value)
    {
        zaqSettingValue record = Record(store, key, zaqSettingInt);
        record.value.intValue = value;
        return Call(ZAQ_SERVICE_SETTINGS_SET, &record);
    }

    static zaqResult SetString(zaqSettingsStore store, const char16_t* key, const char16_t* text)
    {
        zaqSettingValue record = Record(store, key, zaqSettingString);
        record.value.text = text;
        return Call(ZAQ_SERVICE_SETTINGS_SET, &record);
    }

    QTemporaryDir directory;
    QString profileDir;
    RecordingLogView log;
};

// A path request with a buffer of `capacity` characters, filled with '#' so that untouched buffers show.
struct PathAnswer
{
    // The 512 '#' characters exceed every capacity used here; the request carries the record size,
    // the buffer, the stated capacity and the optional suffix, in that order.
    explicit PathAnswer(int32_t capacity, const char16_t* suffix = nullptr) : buffer(512, u'#')
    {
        request = {sizeof(zaqPathRequest), buffer.data(), capacity, suffix};
    }
    // Reads up to the first null, which a successful service writes after the path.
    QString Text() const { return QString::fromUtf16(buffer.data()); }
    // Only the first character is checked: a refused request must not have written even that one.
    bool Untouched() const { return buffer[0] == u'#'; }

    std::u16string buffer;
    zaqPathRequest request{};
};

} // namespace

// Handles are compared in the order listed, so each service must have a larger handle than the one
// before it.
TEST_F(SettingsServicesTest, ServicesAreRegisteredInOrder)
{
    const char16_t* names[] = {ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE,
                               ZAQ_SERVICE_SETTINGS_INIT,
                               ZAQ_SERVICE_SETTINGS_DESTROY,
                               ZAQ_SERVICE_SETTINGS_READ,
                               ZAQ_SERVICE_SETTINGS_WRITE,
                               ZAQ_SERVICE_SETTINGS_SET,
                               ZAQ_SERVICE_SETTINGS_GET,
                               ZAQ_SERVICE_SETTINGS_SET_KEY,
                               ZAQ_SERVICE_INFO_GET_CACHE_DIR,
                               ZAQ_SERVICE_INFO_GET_PROFILE_DIR};
    zaqServiceHandle previous = 0;
    for (const char16_t* name : names) {
        const auto record = g_pFunctionManager->FindService(name);
        ASSERT_TRUE(record.has_value()) << QString::fromUtf16(name).toStdString();
        EXPECT_GT(record->handle, previous);
        previous = record->handle;
    }
}

// A 40-character path needs a capacity of 41 to hold its terminator. A capacity of 40 is refused
// with -1 and leaves the buffer untouched; 41 succeeds and returns the length, 40. The cache
// folder adds ".cache/", 7 more characters, so it needs 48 and returns 47.
TEST_F(SettingsServicesTest, PathIsCopiedOnlyWhenItFitsWithItsTerminator)
{
    profileDir = QStringLiteral("/home/somebody/.local/share/zaq/prof_01/");
    ASSERT_EQ(profileDir.size(), 40);

    PathAnswer tooSmall(40);
    EXPECT_EQ(Call(ZAQ_SERVICE_INFO_GET_PROFILE_DIR, &tooSmall.request), -1);
    EXPECT_TRUE(tooSmall.Untouched());

    PathAnswer fits(41);
    EXPECT_EQ(Call(ZAQ_SERVICE_INFO_GET_PROFILE_DIR, &fits.request), 40);
    EXPECT_EQ(fits.Text(), profileDir);

    PathAnswer cache(48);
    EXPECT_EQ(Call(ZAQ_SERVICE_INFO_GET_CACHE_DIR, &cache.request), 47);
    EXPECT_EQ(cache.Text(), profileDir + QStringLiteral(".cache/"));
    PathAnswer cacheTooSmall(47);
    EXPECT_EQ(Call(ZAQ_SERVICE_INFO_GET_CACHE_DIR, &cacheTooSmall.request), -1);

    // A null buffer or a null request answers 0, which differs from the -1 for a buffer that is
    // too small.
    PathAnswer noBuffer(100);
    noBuffer.request.buffer = nullptr;
    EXPECT_EQ(Call(ZAQ_SERVICE_INFO_GET_PROFILE_DIR, &noBuffer.request), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_INFO_GET_PROFILE_DIR, nullptr), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_INFO_GET_CACHE_DIR, nullptr), 0);
}

TEST_F(SettingsServicesTest, ConfigFileIsNamedAfterTheCallersModule)
{
    // Loads a real shared library so the service has a module whose file it can look up; the
    // calling module is passed in lParam.
    std::unique_ptr<CLibrary> plugin = CLibrary::Load(TestPluginPath());
    ASSERT_NE(plugin, nullptr);

    PathAnswer config(261);
    // The answer is the length without the terminator: the profile folder plus the module's file
    // name, with ".plug" replaced by ".config".
    const qsizetype expectedLength = profileDir.size() + QStringLiteral("zaq_test_plugin.config").size();
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, &config.request, plugin->Module()), expectedLength);
    EXPECT_EQ(config.Text(), profileDir + QStringLiteral("zaq_test_plugin.config"));

    // A suffix in the request takes the place of "config" as the new extension.
    PathAnswer roster(261, u"roster");
    Call(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, &roster.request, plugin->Module());
    EXPECT_EQ(roster.Text(), profileDir + QStringLiteral("zaq_test_plugin.roster"));

    PathAnswer program(261);
    // The program's own module is named after the test executable.
    Call(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, &program.request, GetProgramModule());
    EXPECT_EQ(program.Text(), profileDir + QStringLiteral("HostSettingsTest.config"));

    // A capacity equal to the length leaves no room for the terminator, so it is refused with -1
    // and the buffer stays untouched.
    PathAnswer tooSmall(static_cast<int32_t>(expectedLength));
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, &tooSmall.request, plugin->Module()), -1);
    EXPECT_TRUE(tooSmall.Untouched());

    // An address that lies in no module, a null module and a null request each answer 0 and write
    // nothing.
    int notAModule = 0;
    PathAnswer unknown(261);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, &unknown.request, &notAModule), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, &unknown.request, nullptr), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE, nullptr, plugin->Module()), 0);
    EXPECT_TRUE(unknown.Untouched());
}

// Every ".plug" is removed wherever it occurs, even inside "plugin" and twice in "a.plug.plug". A
// name without ".plug" keeps its dots, and a dot in a folder name is ignored.
TEST(ConfigFileName, ExtensionIsRemovedWhereverItOccurs)
{
    const struct
    {
        const char* module;
        const char* suffix;
        const char* name;
    } cases[] = {
        {"/usr/lib/zaq/plugins/corvet.plug", "config", "corvet.config"},
        {"/usr/lib/zaq/plugins/corvet.plug", "roster", "corvet.roster"},
        {"/opt/zaq/zaq", "config", "zaq.config"},
        {"/p/a.plug.plug", "config", "a.config"},
        {"/p/corvet.plugin.plug", "config", "corvetin.config"},
        {"/p/.hidden", "config", ".hidden.config"},
        {"/p/.hidden.plug", "config", ".hidden.config"},
        {"/p.d/name", "config", "name.config"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfigFileNameOfModule(QString::fromUtf8(c.module), QString::fromUtf8(c.suffix)),
                  QString::fromUtf8(c.name))
            << c.module;
}

TEST_F(SettingsServicesTest, StoreLifecycleThroughTheServices)
{
    // Init answers a null store for a null path and for the bare name "ab".
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_INIT, nullptr), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_INIT, u"ab"), 0);

    zaqSettingsStore store = Init(QStringLiteral("plugin.config"));
    ASSERT_NE(store, nullptr);
    // Integers answer 2 for a new key and 1 for a change. Strings answer 1 for a new key and 0 for
    // a change. A null text also answers 0 and leaves "Hello" in place, as the later read shows.
    EXPECT_EQ(SetInt(store, u"Int", 5), 2);
    EXPECT_EQ(SetInt(store, u"Int", 6), 1);
    EXPECT_EQ(SetString(store, u"Text", u"hello"), 1);
    EXPECT_EQ(SetString(store, u"Text", u"Hello"), 0);
    EXPECT_EQ(SetString(store, u"Text", nullptr), 0);
    // Write and Read answer the number of values saved or loaded, here the two keys.
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_WRITE, store), 2);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_DESTROY, store), 1);

    store = Init(QStringLiteral("plugin.config"));
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_READ, store), 2);

    zaqSettingValue number = Record(store, u"Int", zaqSettingInt);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET, &number), 1);
    EXPECT_EQ(number.value.intValue, 6);
    // A missing key answers 0 and zeroes the integer instead of leaving 99 in it.
    number.key = u"Missing";
    number.value.intValue = 99;
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET, &number), 0);
    EXPECT_EQ(number.value.intValue, 0);

    std::array<char16_t, 16> buffer{};
    buffer.fill(u'#');
    zaqSettingValue text = Record(store, u"Text", zaqSettingString);
    text.value.buffer = buffer.data();
    // "Hello" with its terminator takes 12 bytes in UTF-16, which is what the answer puts in
    // capacity; capacity counts bytes, as the sizeof capacity in the cipher-key test also does. A
    // capacity of 10 is refused with -1 and nothing written; the same record, now holding 12,
    // succeeds.
    text.capacity = 10;
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET, &text), -1);
    EXPECT_EQ(text.capacity, 12);
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET, &text), 1);
    EXPECT_EQ(QString::fromUtf16(buffer.data()), QStringLiteral("Hello"));

    // A null buffer works as a size query: it answers -1 and sets the needed capacity, whatever
    // capacity was given. A missing key still answers 0.
    text.value.buffer = nullptr;
    text.capacity = 100;
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET, &text), -1);
    EXPECT_EQ(text.capacity, 12);
    text.key = u"Missing";
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET, &text), 0);

    Call(ZAQ_SERVICE_SETTINGS_DESTROY, store);
}

// Every malformed record is refused with 0, and the stored 5 survives; the check at the end
// confirms it.
TEST_F(SettingsServicesTest, MalformedRecordsAreRefusedAndChangeNothing)
{
    zaqSettingsStore store = Init(QStringLiteral("refused.config"));
    SetInt(store, u"Int", 5);

    zaqSettingValue record = Record(store, u"Int", zaqSettingInt);
    // A size other than sizeof(zaqSettingValue) is refused before anything is read or written, so
    // 77 stays in the record.
    record.size = 24;
    record.value.intValue = 77;
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET, &record), 0);
    EXPECT_EQ(record.value.intValue, 77);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_SET, &record), 0);

    // A record of type 2, a null key, a null store and a null record are each refused by Set, and
    // by Get where tried.
    record = Record(store, u"Int", 2);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_SET, &record), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET, &record), 0);
    record = Record(store, nullptr, zaqSettingInt);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_SET, &record), 0);
    record = Record(nullptr, u"Int", zaqSettingInt);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_SET, &record), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_SET, nullptr), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET, nullptr), 0);

    // A text of 40000 characters is more than one value may hold. The service answers 0 for it,
    // where the store itself answers -1.
    const std::u16string tooLong(40000, u'x');
    EXPECT_EQ(SetString(store, u"Long", tooLong.c_str()), 0);

    zaqSettingValue check = Record(store, u"Int", zaqSettingInt);
    Call(ZAQ_SERVICE_SETTINGS_GET, &check);
    EXPECT_EQ(check.value.intValue, 5);
    Call(ZAQ_SERVICE_SETTINGS_DESTROY, store);
}

TEST_F(SettingsServicesTest, DestroyedStoreLosesUnsavedChangesAndItsHandleIsRefused)
{
    // Only what was written before Destroy survives; when the file is opened again, "Unsaved" is
    // gone.
    zaqSettingsStore store = Init(QStringLiteral("stale.config"));
    SetInt(store, u"Saved", 1);
    Call(ZAQ_SERVICE_SETTINGS_WRITE, store);
    SetInt(store, u"Unsaved", 2);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_DESTROY, store), 1);

    // The freed store is never reached again.
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_READ, store), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_WRITE, store), 0);
    EXPECT_EQ(SetInt(store, u"Unsaved", 3), 0);
    zaqSettingValue record = Record(store, u"Saved", zaqSettingInt);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET, &record), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_SET_KEY, store, "key"), 0);
    // Destroying an already destroyed handle, or null, still answers 1.
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_DESTROY, store), 1);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_DESTROY, nullptr), 1);

    // A pointer that Init never returned is refused just like a destroyed one.
    int notAStore = 0;
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_READ, &notAStore), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_READ, nullptr), 0);

    zaqSettingsStore reopened = Init(QStringLiteral("stale.config"));
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_READ, reopened), 1);
    record = Record(reopened, u"Unsaved", zaqSettingInt);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_GET, &record), 0);
    Call(ZAQ_SERVICE_SETTINGS_DESTROY, reopened);
}

TEST_F(SettingsServicesTest, SetKeyChangesTheCipherKey)
{
    zaqSettingsStore store = Init(QStringLiteral("key.config"));
    // A null store, a null key or a 64-character key answers 0; the store's own limit allows at
    // most 63 characters.
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_SET_KEY, nullptr, "key"), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_SET_KEY, store, nullptr), 0);
    const std::string tooLong(64, 'k');
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_SET_KEY, store, tooLong.c_str()), 0);
    EXPECT_EQ(Call(ZAQ_SERVICE_SETTINGS_SET_KEY, store, "my key"), 1);
    SetString(store, u"Text", u"secret");
    Call(ZAQ_SERVICE_SETTINGS_WRITE, store);
    Call(ZAQ_SERVICE_SETTINGS_DESTROY, store);

    std::array<char16_t, 16> buffer{};
    const auto read = [&](zaqSettingsStore reader) {
        zaqSettingValue text = Record(reader, u"Text", zaqSettingString);
        text.value.buffer = buffer.data();
        // The capacity is given in bytes: 32 for the 16 characters.
        text.capacity = sizeof(buffer);
        return Call(ZAQ_SERVICE_SETTINGS_GET, &text);
    };
    store = Init(QStringLiteral("key.config"));
    Call(ZAQ_SERVICE_SETTINGS_READ, store);
    // A store using the default key cannot decrypt "secret", so Get answers 0. Setting the same
    // key afterwards, without reading the file again, makes the value readable. Decryption
    // therefore happens when a value is read, not when the file is loaded.
    EXPECT_EQ(read(store), 0) << "the default key cannot read it";
    Call(ZAQ_SERVICE_SETTINGS_SET_KEY, store, "my key");
    EXPECT_EQ(read(store), 1);
    EXPECT_EQ(QString::fromUtf16(buffer.data()), QStringLiteral("secret"));
    Call(ZAQ_SERVICE_SETTINGS_DESTROY, store);
}
