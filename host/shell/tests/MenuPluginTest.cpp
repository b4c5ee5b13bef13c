/*
 * Tests a menu plug-in and a protocol plug-in run by the real plug-in manager, checking that the
 * menu items and hooks they add appear while they run and are gone after StopPlugin. SetUp builds
 * the globals in dependency order: function and event managers, the log service, a profile manager
 * with one created and selected profile, a states mapper stored under that profile, the protocol
 * manager, and a menu manager holding the host menus. TearDown releases them in reverse, dropping
 * the plug-in manager first, before the menus and protocols it worked with. Install copies one
 * plug-in file into the profile's plugins folder and scans it, so each test drives exactly one
 * plug-in at index 0.
 */
#include "EventManager.h"
#include "FunctionManager.h"
#include "HostMenus.h"
#include "HostTable.h"
#include "LogService.h"
#include "MenuManager.h"
#include "MenuTestSupport.h"
#include "PluginFolders.h"
#include "PluginManager.h"
#include "ProfileManager.h"
#include "ProtocolManager.h"
#include "StatesMapper.h"
#include "RecordingLogView.h"
#include "TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Plug-in file names, copied by Install from the directory named in ZAQ_PLUGIN_TEST_DIR.
const QString kPluginFile = QStringLiteral("zaq_test_menu_plugin.plug");
const QString kProtocolFile = QStringLiteral("zaq_test_protocol.plug");
// The host's own items of the main Opt menu as MenuTexts reports them, "-" for each separator;
// tests expect plug-in items only after these, and exactly these once the plug-in stops.
const QStringList kHostTools = {"&Archiwum...",        "-", "&Manager transferów...", "-", "&Konsola protokołow...",
                                "&Konsola...\tCtrl+K", "-", "&Opcje...\tCtrl+O"};

// The menu plug-in loaded by the real plug-in manager beside the host's menus.
class MenuPluginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The program directory must exist before the profile manager is created on it.
        ASSERT_TRUE(QDir().mkpath(programDir));
        CreateFunctionManager();
        CreateEventManager();
        RegisterLogService();
        profiles = std::make_unique<CProfileManager>(programDir);
        g_pProfileManager = profiles.get();
        CProfileInfo request;
        request.name = QStringLiteral("Jan");
        request.flags = CProfileInfo::kCreateInUserRoot;
        // CreateProfile reports success as 1; the profile must then be loaded and selected so that
        // GetProfileDir names a real directory for the states mapper.
        ASSERT_EQ(profiles->CreateProfile(request), 1);
        profiles->LoadProfiles();
        profiles->SelectProfile(0);
        map = std::make_unique<CStatesMapper>(profiles->GetProfileDir() + QStringLiteral(".db/statusMap.xml"));
        g_pStatesMapper = map.get();
        protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();
        menus = std::make_unique<CMenuManager>();
        AddHostMenus(*menus, {});
        // Handing the menu manager to the protocol manager lets it add account popups such as
        // "TLEN/1/Menu"; TearDown takes it back before the menus are destroyed.
        protocols->SetAccountMenus(menus.get());
    }
    void TearDown() override
    {
        plugins.reset();
        protocols->SetAccountMenus(nullptr);
        RemoveHostMenus();
        menus.reset();
        g_pProtocolManager = nullptr;
        protocols.reset();
        g_pStatesMapper = nullptr;
        map.reset();
        g_pProfileManager = nullptr;
        profiles.reset();
        DeleteEventManager();
        DeleteFunctionManager();
        // The tests set these variables for the plug-ins to read; unsetting them keeps one test's
        // setting from reaching the next.
        qunsetenv("ZAQ_TEST_MENU_REFUSE");
        qunsetenv("ZAQ_TEST_PROTOCOL_JOURNAL");
        qunsetenv("ZAQ_TEST_PROTOCOL_SCRIPT");
    }

    void Install(const QString& file)
    {
        const QString folder = profiles->GetDataRoot() + QStringLiteral("plugins/");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + u'/' + file, folder + file));
        // A new plug-in manager per Install scans only the folder just filled, so Count of 1
        // guarantees the installed plug-in sits at index 0.
        plugins = std::make_unique<CPluginManager>(HostTable());
        plugins->ScanAll();
        ASSERT_EQ(plugins->Count(), 1);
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
    // The contact the contact menu is built for.
    FakeListItem alice{"alice", "TEST", 1};
    std::unique_ptr<CProfileManager> profiles;
    std::unique_ptr<CStatesMapper> map;
    std::unique_ptr<CProtocolManager> protocols;
    std::unique_ptr<CMenuManager> menus;
    std::unique_ptr<CPluginManager> plugins;
};

TEST_F(MenuPluginTest, AStoppedPluginsItemsAndHookLeaveTheMenus)
{
    // Starting adds two Opt items and, through the rebuild hook, a contact item; stopping must
    // remove all three even though the plug-in's unload removes none of them.
    Install(kPluginFile);
    ASSERT_EQ(plugins->StartPlugin(0), 1);
    EXPECT_EQ(Tools(), kHostTools + QStringList({"Narzędzie wtyczki", "Pozycja wtyczki"}));
    EXPECT_EQ(ContactMenu(), QStringList{"Akcja wtyczki"});

    plugins->StopPlugin(0);
    EXPECT_EQ(Tools(), kHostTools);
    EXPECT_EQ(ContactMenu(), QStringList{});
    // A command id of 0 means the contact item is no longer registered.
    EXPECT_EQ(menus->GetCommandId("ZAQ/Menu/Contact", "TestMenu/Contact"), 0);
    // Releases the menus BuildMenu created for ContactMenu.
    menus->DestroyBuiltMenus();
}

TEST_F(MenuPluginTest, APluginThatRefusesToStartLeavesNoItemsOnceReleased)
{
    // With this set, pluginLoad adds its items and hook and then refuses to start, so StartPlugin
    // returns 0; StopPlugin must still clear what the load left behind.
    qputenv("ZAQ_TEST_MENU_REFUSE", "1");
    Install(kPluginFile);
    ASSERT_EQ(plugins->StartPlugin(0), 0);
    plugins->StopPlugin(0);
    EXPECT_EQ(Tools(), kHostTools);
    EXPECT_EQ(menus->GetCommandId("ZAQ/Menu/Contact", "TestMenu/Contact"), 0);
    EXPECT_EQ(ContactMenu(), QStringList{});
}

TEST_F(MenuPluginTest, TheStatusMenuReachesTheTestProtocolAndItsAccountHasAPopupWhileItRuns)
{
    const QString journal = home.Path() + QStringLiteral("/journal.txt");
    const QString script = home.Path() + QStringLiteral("/script.txt");
    qputenv("ZAQ_TEST_PROTOCOL_JOURNAL", journal.toUtf8());
    qputenv("ZAQ_TEST_PROTOCOL_SCRIPT", script.toUtf8());
    QFile scriptFile(script);
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    // One scripted account for the test protocol to report; every call the host makes to the
    // protocol is written to the journal file.
    scriptFile.write("account TLEN Tlen uuid-a 0\n");
    scriptFile.close();
    Install(kProtocolFile);
    // Snapshot of the status menu before the protocol runs, to compare against after it starts and
    // after it stops.
    const QStringList statusMenu = MenuTexts(menus->FindMenu("ZAQ/Menu/Main/States")->GetSafeHmenu());
    ASSERT_EQ(plugins->StartPlugin(0), 1);
    // While the protocol runs, its account appears as a popup, marked by ">", at the end of the
    // status menu.
    EXPECT_EQ(MenuTexts(menus->FindMenu("ZAQ/Menu/Main/States")->GetSafeHmenu()), statusMenu + QStringList{"Tlen>"});

    // Choosing a status in the tray menu must reach the protocol; the first PFStatusSet line in
    // the journal is checked against its expected arguments.
    menus->ProcessCommand(menus->GetCommandId("ZAQ/Menu/TrayMenu", "ZAQ/Status/XA"), 0, "ZAQ/Loc/MainWND", {});
    const QStringList statusCalls = PluginFolders::ReadJournal(journal).filter(QRegularExpression("^PFStatusSet "));
    ASSERT_FALSE(statusCalls.isEmpty());
    EXPECT_TRUE(statusCalls.first().startsWith("PFStatusSet TLEN 1 5 0x1")) << statusCalls.first().toStdString();

    plugins->StopPlugin(0);
    EXPECT_EQ(MenuTexts(menus->FindMenu("ZAQ/Menu/Main/States")->GetSafeHmenu()), statusMenu);
    // After stopping, the account's popup menu no longer exists in the menu manager.
    EXPECT_EQ(menus->FindMenu("TLEN/1/Menu"), nullptr);
}

} // namespace
