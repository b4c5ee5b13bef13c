/*
 * Checks the service that reports the default proxy settings from a settings store kept in a
 * temporary folder. SetUp registers the services after it publishes the store through
 * g_pSettingsStore. Fetch calls the service with a size-stamped record and compares the call's
 * result. The tests write store keys and read back the filled record.
 */
#include "NetSettingsServices.h"
#include "RegistryFixture.h"
#include "SettingsStore.h"

#include "zaq/zaqNet.h"

#include <QTemporaryDir>

namespace {

class NetSettingsServicesTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // The store lives in the temporary folder, so each test starts with no proxy keys set.
        store = std::make_unique<CSettingsStore>(folder.filePath(QStringLiteral("zaq.config")));
        g_pSettingsStore = store.get();
        // The global store pointer is set before the services are registered, and TearDown clears
        // it again.
        RegisterNetSettingsServices();
    }
    void TearDown() override
    {
        g_pSettingsStore = nullptr;
        RegistryFixture::TearDown();
    }

    zaqProxySettings Fetch(zaqResult expected = 1)
    {
        zaqProxySettings settings{};
        // The size field is set before the call, while every other field is zeroed, so only values
        // the service writes show up.
        settings.size = sizeof settings;
        EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_NL_GET_DEFAULT_SETTINGS,
                                                  reinterpret_cast<zaqWParam>(&settings), 0),
                  expected);
        return settings;
    }

    QTemporaryDir folder;
    std::unique_ptr<CSettingsStore> store;
};

} // namespace

TEST_F(NetSettingsServicesTest, UnsetSettingsGiveEmptyTextsAndTheFirstType)
{
    const zaqProxySettings settings = Fetch();
    EXPECT_EQ(settings.host[0], u'\0');
    EXPECT_EQ(settings.user[0], u'\0');
    EXPECT_EQ(settings.password[0], u'\0');
    EXPECT_EQ(settings.port, 0);
    EXPECT_EQ(settings.enabled, 0);
    EXPECT_EQ(settings.needsAuth, 0);
    EXPECT_EQ(settings.type, zaqProxySocks4);
    // A null record pointer makes the service return 0 instead of 1.
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_NL_GET_DEFAULT_SETTINGS, 0, 0), 0);
}

TEST_F(NetSettingsServicesTest, StoredSettingsFillTheRecordAndLongTextsAreCut)
{
    // The host is 300 characters long, and the record keeps only the first 255 of them.
    store->SetString(QStringLiteral("NL/Proxy/Host"), QString(300, u'h'));
    store->SetString(QStringLiteral("NL/Proxy/User"), QStringLiteral("użytkownik"));
    store->SetString(QStringLiteral("NL/Proxy/Pass"), QStringLiteral("hasło"));
    store->SetInt(QStringLiteral("NL/Proxy/Auth"), 1);
    store->SetInt(QStringLiteral("NL/Proxy/Enable"), 1);
    // A stored type of 2 must come out as zaqProxySocks5.
    store->SetInt(QStringLiteral("NL/Proxy/Type"), 2);
    const struct
    {
        const char* port;
        int32_t expected;
    } ports[] = {{"1080", 1080}, {"", 0}, {"abc", 0}, {"8080x", 0}};
    for (const auto& port : ports) {
        store->SetString(QStringLiteral("NL/Proxy/Port"), QString::fromLatin1(port.port));
        const zaqProxySettings settings = Fetch();
        EXPECT_EQ(settings.port, port.expected) << port.port;
        EXPECT_EQ(QString::fromUtf16(settings.host), QString(255, u'h'));
        EXPECT_EQ(QString::fromUtf16(settings.user), QStringLiteral("użytkownik"));
        EXPECT_EQ(QString::fromUtf16(settings.password), QStringLiteral("hasło"));
        EXPECT_EQ(settings.type, zaqProxySocks5);
        EXPECT_EQ(settings.needsAuth, 1);
        EXPECT_EQ(settings.enabled, 1);
    }
    // A negative stored type comes out as 0.
    store->SetInt(QStringLiteral("NL/Proxy/Type"), -1);
    EXPECT_EQ(Fetch().type, 0);
}

TEST_F(NetSettingsServicesTest, SettingsPointerIsTheHostsStore)
{
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_GET_SETTINGS_PTR, 0, 0),
              reinterpret_cast<zaqResult>(store.get()));
}
