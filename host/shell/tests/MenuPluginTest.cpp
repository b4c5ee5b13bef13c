#include "EventManager.h"
#include "FunctionManager.h"
#include "HostMenus.h"
#include "HostTable.h"
#include "LogService.h"
#include "MenuManager.h"
#include "MenuTestSupport.h"
#include "PluginManager.h"
#include "ProfileManager.h"
#include "RecordingLogView.h"
#include "TemporaryHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kPluginFile = QStringLiteral("zaq_test_menu_plugin.plug");
const QStringList kHostTools = {"&Archiwum...",        "-", "&Manager transferów...", "-", "&Konsola protokołow...",
                                "&Konsola...\tCtrl+K", "-", "&Opcje...\tCtrl+O"};

// The menu plug-in loaded by the real plug-in manager beside the host's menus.
class MenuPluginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(programDir));
        CreateFunctionManager();
        CreateEventManager();
        RegisterLogService();
        profiles = std::make_unique<CProfileManager>(programDir);
        g_pProfileManager = profiles.get();
        CProfileInfo request;
        request.name = QStringLiteral("Jan");
        request.flags = CProfileInfo::kCreateInUserRoot;
        ASSERT_EQ(profiles->CreateProfile(request), 1);
        profiles->LoadProfiles();
        profiles->SelectProfile(0);
        menus = std::make_unique<CMenuManager>();
        AddHostMenus(*menus, {});

        const QString folder = profiles->GetDataRoot() + QStringLiteral("plugins/");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(
            QFile::copy(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + u'/' + kPluginFile, folder + kPluginFile));
        plugins = std::make_unique<CPluginManager>(HostTable());
        plugins->ScanAll();
        ASSERT_EQ(plugins->Count(), 1);
    }
    void TearDown() override
    {
        plugins.reset();
        RemoveHostMenus();
        menus.reset();
        g_pProfileManager = nullptr;
        profiles.reset();
        DeleteEventManager();
        DeleteFunctionManager();
        qunsetenv("ZAQ_TEST_MENU_REFUSE");
    }

    QStringList Tools() const { return MenuTexts(menus->FindMenu("ZAQ/Menu/Main/Opt")->GetSafeHmenu()); }
    QStringList ContactMenu()
    {
        CUIMenu* menu = menus->BuildMenu("ZAQ/Menu/Contact", "ZAQ/Loc/MainWND", 0, {&alice});
        return menu != nullptr ? MenuTexts(menu->GetSafeHmenu()) : QStringList{"<none>"};
    }

    TemporaryHome home;
    RecordingLogView log;
    const QString programDir = home.Path() + QStringLiteral("/program/");
    FakeListItem alice{"alice", "TEST", 1};
    std::unique_ptr<CProfileManager> profiles;
    std::unique_ptr<CMenuManager> menus;
    std::unique_ptr<CPluginManager> plugins;
};

TEST_F(MenuPluginTest, AStoppedPluginsItemsAndHookLeaveTheMenus)
{
    ASSERT_EQ(plugins->StartPlugin(0), 1);
    EXPECT_EQ(Tools(), kHostTools + QStringList({"Narzędzie wtyczki", "Pozycja wtyczki"}));
    EXPECT_EQ(ContactMenu(), QStringList{"Akcja wtyczki"});

    plugins->StopPlugin(0);
    EXPECT_EQ(Tools(), kHostTools);
    EXPECT_EQ(ContactMenu(), QStringList{});
    EXPECT_EQ(menus->GetCommandId("ZAQ/Menu/Contact", "TestMenu/Contact"), 0);
    menus->DestroyBuiltMenus();
}

TEST_F(MenuPluginTest, APluginThatRefusesToStartLeavesNoItemsOnceReleased)
{
    qputenv("ZAQ_TEST_MENU_REFUSE", "1");
    ASSERT_EQ(plugins->StartPlugin(0), 0);
    plugins->StopPlugin(0);
    EXPECT_EQ(Tools(), kHostTools);
    EXPECT_EQ(menus->GetCommandId("ZAQ/Menu/Contact", "TestMenu/Contact"), 0);
    EXPECT_EQ(ContactMenu(), QStringList{});
}

} // namespace
