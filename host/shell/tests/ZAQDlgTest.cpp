/*
 * Tests the main window dialog CZAQDlg and the tray code it uses. Each test gets a fresh fixture.
 * SetUp creates a settings store backed by a file in a temporary folder, a protocol manager, a
 * menu manager with the host menus and a hot key manager, and publishes each through its global
 * pointer. TearDown nulls each global before freeing its object, in reverse order. Tests drive the
 * window with Windows-style messages (WM_COMMAND, WM_MENUCOMMAND, WM_POWERBROADCAST, tray
 * messages) and Qt test events. They read the results from the `chosen` strings the menu
 * procedures record, from `presences`, from the tagged log and from the store.
 */
#include "AppPreTranslate.h"
#include "HostMenus.h"
#include "LiveModifiers.h"
#include "MenuBar.h"
#include "Menu.h"
#include "MenuManager.h"
#include "PowerBroadcast.h"
#include "RecordingRouter.h"
#include "MenuTestSupport.h"
#include "ProtocolManager.h"
#include "RegistryFixture.h"
#include "SettingsStore.h"
#include "UiSettings.h"
#include "ZAQDlg.h"
#include "PresenceRecorder.h"

#include "zaq/zaqProtocol.h"
#include "zaq/zaqServiceNames.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Menu procedures are free functions that get no fixture, so they reach the current test's
// `chosen` vector through this pointer, which SetUp sets.
std::vector<QString>* g_chosen = nullptr;

// Records "location:ids", with the selected contact ids separated by spaces. For example, alice
// and bob at "ZAQ/Loc/MainWND" give "ZAQ/Loc/MainWND:alice bob", and an empty selection gives
// "ZAQ/Loc/MainWND:".
int32_t ChosenProc(const zaqMenuItem*, const zaqMenuContext* context, void*)
{
    QString ids;
    for (int32_t index = 0; index < context->count; ++index)
        ids += QString::fromUtf16(context->contacts[index].contactId) + u' ';
    // trimmed() drops the space the loop leaves after the last id.
    g_chosen->push_back(QString::fromUtf16(context->location) + u':' + ids.trimmed());
    return 0;
}

// Records only the item id, so a test can tell which of several items a key reached.
int32_t ItemIdProc(const zaqMenuItem* item, const zaqMenuContext*, void*)
{
    g_chosen->push_back(QString::fromUtf16(item->itemId));
    return 0;
}

class ZAQDlgTest : public RegistryFixture
{
protected:
    // Each manager is created before its global is set, and the menu manager must exist before
    // AddHostMenus fills it. The store file lives in this test's own temporary folder, so settings
    // never carry over between tests.
    void SetUp() override
    {
        RegistryFixture::SetUp();
        g_presences = &presences;
        g_chosen = &chosen;
        store = std::make_unique<CSettingsStore>(folder.filePath("zaq.config"));
        g_pSettingsStore = store.get();
        protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();
        menus = std::make_unique<CMenuManager>();
        g_pMenuManager = menus.get();
        AddHostMenus(*menus, {});
        hotKeys = std::make_unique<CHotKeyManager>();
        g_pHotKeyManager = hotKeys.get();
    }
    // The pre-translate hook is cleared first and the window is destroyed before the managers it
    // uses. Each global is nulled before its object goes, so nothing is left pointing at freed
    // memory.
    void TearDown() override
    {
        SetAppPreTranslate(nullptr);
        g_pMainWnd = nullptr;
        window.reset();
        g_pHotKeyManager = nullptr;
        hotKeys.reset();
        RemoveHostMenus();
        g_pMenuManager = nullptr;
        menus.reset();
        g_pProtocolManager = nullptr;
        protocols.reset();
        g_pSettingsStore = nullptr;
        store.reset();
        RegistryFixture::TearDown();
    }

    // Builds the dialog from its IDD template without a parent; the tests need a successful Create
    // to go on.
    void Create()
    {
        window = std::make_unique<CZAQDlg>();
        ASSERT_TRUE(window->Create(CZAQDlg::IDD, nullptr));
    }
    // Registers a protocol of net class "TEST". The service name "TEST/1/PFStatusSet" pairs that
    // class with net id 1, the id the events in these tests carry.
    void AddAccount()
    {
        zaqProtocol protocol{};
        protocol.size = sizeof(zaqProtocol);
        protocol.netClass = u"TEST";
        protocol.name = u"Test";
        protocols->AddProtocol(&protocol);
        g_pFunctionManager->AddService(u"TEST/1/PFStatusSet", StatusSet);
    }
    // Adds an item to the contact menu that runs ChosenProc. The command id the manager returns is
    // what the tests send in WM_COMMAND.
    int32_t AddChosenItem(const QString& id)
    {
        ItemRecord item("ZAQ/Menu/Contact", id, id, 0);
        item.record.proc = ChosenProc;
        return menus->AddItem(item.record);
    }

    QTemporaryDir folder;
    std::vector<Presence> presences;
    std::vector<QString> chosen;
    std::unique_ptr<CSettingsStore> store;
    std::unique_ptr<CProtocolManager> protocols;
    std::unique_ptr<CMenuManager> menus;
    std::unique_ptr<CHotKeyManager> hotKeys;
    std::unique_ptr<CZAQDlg> window;
};

TEST_F(ZAQDlgTest, AStoredPositionIsMovedIntoTheNearestMonitorKeepingItsSize)
{
    const std::vector<CRect> fullHd = {CRect(0, 0, 1920, 1080)};
    struct Case
    {
        CRect stored;
        CRect placed;
    };
    // On a 1920x1080 screen: a rectangle far off-screen is pulled in so its right and bottom edges
    // meet 1920 and 1080, giving 1620,580. One inside stays as it is. One at x -400 is moved to x
    // 0. One of 2000x1200, larger than the screen, goes to 0,0 and keeps its size.
    const Case cases[] = {
        {CRect(5000, 5000, 5300, 5500), CRect(1620, 580, 1920, 1080)},
        {CRect(50, 50, 350, 550), CRect(50, 50, 350, 550)},
        {CRect(-400, 100, -100, 600), CRect(0, 100, 300, 600)},
        {CRect(100, 100, 2100, 1300), CRect(0, 0, 2000, 1200)},
    };
    for (const Case& test : cases) {
        const CRect placed = CZAQDlg::PlacementRect(test.stored.left, test.stored.top, test.stored.Width(),
                                                    test.stored.Height(), fullHd);
        EXPECT_EQ(placed, test.placed) << test.stored.left << ',' << test.stored.top;
    }
}

TEST_F(ZAQDlgTest, InitialisationAttachesTheMenuBarBindsKeysAndTitlesTheWindow)
{
    // Both %name% placeholders are replaced, here by empty text, leaving " - ".
    store->SetString("IF/MainWindowTitle", "%name% - %name%");
    Create();
    const HMENU bar = menus->FindMenu("ZAQ/Menu/Main")->GetSafeHmenu();
    // The window's Win32-style menu handle is the manager's "ZAQ/Menu/Main" menu itself, so later
    // additions to that menu show on the bar.
    EXPECT_EQ(GetMenu(window->m_hWnd), bar);
    const auto* menuBar = window->findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    QStringList titles;
    for (const QAction* action : menuBar->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"&ZAQ", "&Narzędzia", "&Info"}));
    EXPECT_EQ(window->windowTitle(), " - ");
    EXPECT_EQ(window->minimumSize(), QSize(200, 300)) << "the main window is never dragged smaller than 200 by 300";

    // A plug-in's pop-up added to the bar later shows there too.
    menus->AddMenu("Test/Menu", 1, 0, 1);
    ItemRecord popup("ZAQ/Menu/Main", "Test/Menu", "&Wtyczka", -10, zaqMenuItemPopup, "Test/Menu");
    menus->AddItem(popup.record);
    EXPECT_EQ(menuBar->actions().size(), 4);
    EXPECT_EQ(menuBar->actions().last()->text(), "&Wtyczka");
    // Removing the item by id takes its action off the bar again.
    menus->RemoveItemsById("Test/Menu");
    EXPECT_EQ(menuBar->actions().size(), 3);

    // The keys are bound, and without a contact list their procedure lets them pass.
    EXPECT_EQ(hotKeys->AddHotKey(window->m_hWnd, 'O', 1, 0, nullptr, "again", nullptr, 0), 0);
    EXPECT_EQ(hotKeys->AddHotKey(window->m_hWnd, VK_DELETE, 0, 0, nullptr, "again", nullptr, 0), 0);
}

TEST_F(ZAQDlgTest, CommandsGoToTheRegistryWithThePendingSelectionWhichIsThenEmptied)
{
    Create();
    const int32_t command = AddChosenItem("Test/Chosen");
    FakeListItem alice("alice", "TEST", 1);
    FakeListItem bob("bob", "TEST", 1);
    window->SetPendingSelection({&alice, &bob});
    // The command id goes in wParam, with lParam 0, as for a menu or accelerator command.
    SendMessage(window->m_hWnd, WM_COMMAND, static_cast<WPARAM>(command), 0);
    EXPECT_TRUE(window->PendingSelection().empty());
    // The first command emptied the pending selection, so the second one reaches ChosenProc with
    // no contacts.
    SendMessage(window->m_hWnd, WM_COMMAND, static_cast<WPARAM>(command), 0);
    EXPECT_EQ(chosen, (std::vector<QString>{"ZAQ/Loc/MainWND:alice bob", "ZAQ/Loc/MainWND:"}));
}

TEST_F(ZAQDlgTest, CommandsByPositionTakeTheListItemTheMenuNames)
{
    Create();
    AddChosenItem("Test/Chosen");
    FakeListItem alice("alice", "TEST", 1);
    FakeListItem bob("bob", "TEST", 1);
    void* items[] = {&bob};
    CUIMenu parent;
    parent.CreatePopupMenu();
    // The junction names bob as its item, while the pending selection set below holds alice. The
    // result shows the junction's item wins.
    zaqMenuJunction junction{sizeof(zaqMenuJunction), u"Bob", u"ZAQ/Loc/MainWND", u"ZAQ/Menu/Contact", 1, items};
    // Rebuilding the junction's menu adds "Test/Chosen", so that item sits at position 0 of the
    // submenu.
    g_pEventManager->HookEvent(ZAQ_EVENT_MENU_REBUILD, [](zaqWParam wParam, zaqLParam, void*) -> int32_t {
        const auto* rebuild = reinterpret_cast<const zaqMenuRebuild*>(wParam);
        rebuild->ops.stringListAdd(rebuild->list, u"Test/Chosen");
        return 0;
    });
    menus->AddJunction(junction, &parent);
    const HMENU sub = GetSubMenu(parent.GetSafeHmenu(), 0);
    ASSERT_NE(sub, nullptr);

    window->SetPendingSelection({&alice});
    // WM_MENUCOMMAND carries the position (0) in wParam and the submenu handle in lParam.
    SendMessage(window->m_hWnd, WM_MENUCOMMAND, 0, reinterpret_cast<LPARAM>(sub));
    EXPECT_EQ(chosen, std::vector<QString>{"ZAQ/Loc/MainWND:bob"});
    EXPECT_TRUE(window->PendingSelection().empty());

    // A command chosen there reaches the window by position; one of another menu does not.
    window->SetPendingSelection({&alice});
    // TRUE means the action belongs to a junction menu and its command was posted. processEvents
    // delivers it, and the plain menu's action below is refused with FALSE.
    EXPECT_EQ(PostMenuCommandByPosition(sub->actions().at(0), window->m_hWnd), TRUE);
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen, (std::vector<QString>{"ZAQ/Loc/MainWND:bob", "ZAQ/Loc/MainWND:bob"}));
    EXPECT_TRUE(window->PendingSelection().empty());
    CUIMenu plain;
    plain.CreatePopupMenu();
    plain.AppendMenu(MF_STRING, 1, "x");
    EXPECT_EQ(PostMenuCommandByPosition(plain.GetSafeHmenu()->actions().at(0), window->m_hWnd), FALSE);
    parent.DestroyMenu();
}

TEST_F(ZAQDlgTest, PowerNoticesCloseAndRestoreTheConnections)
{
    AddAccount();
    store->SetInt("Main/ReconnOnResume", 1);
    Create();
    zaqPresence own{};
    own.size = sizeof(zaqPresence);
    own.status = 4;
    own.description = u"";
    zaqProtocolEvent event{};
    event.size = sizeof(zaqProtocolEvent);
    event.netClass = u"TEST";
    event.netId = 1;
    event.type = zaqEventOwnStatus;
    event.phase = zaqPhaseAfter;
    // An after-phase own-status event stores status 4 for the account, which makes the overall
    // status 4. That is the status the resume notices return to.
    protocols->OnProtocolEvent(&event, reinterpret_cast<zaqLParam>(&own));
    ASSERT_EQ(protocols->GetOverallStatus(), 4);

    // Every notice kind answers 0, as the checks below expect.
    const auto notice = [this](WPARAM code) { return SendMessage(window->m_hWnd, WM_POWERBROADCAST, code, 0); };
    EXPECT_EQ(notice(PBT_APMSUSPEND), 0);
    EXPECT_EQ(notice(PBT_APMRESUMESUSPEND), 0);
    EXPECT_EQ(notice(PBT_APMRESUMESTANDBY), 0);
    EXPECT_EQ(notice(PBT_APMRESUMEAUTOMATIC), 0);
    // Four notices give three presence changes: the suspend gives status 7 with the suspend flag,
    // the suspend resume gives 4 with the resume flag, and the standby resume gives 4 again. The
    // automatic resume only logs.
    ASSERT_EQ(presences.size(), 3u);
    EXPECT_EQ(presences[0].status, 7);
    EXPECT_EQ(presences[0].flags, static_cast<uint32_t>(zaqStatusSuspend));
    EXPECT_EQ(presences[1].status, 4);
    EXPECT_EQ(presences[1].flags, static_cast<uint32_t>(zaqStatusResume));
    EXPECT_EQ(presences[2].status, 4);
    EXPECT_EQ(log.LinesWithTag("SESS"),
              (QStringList{"System is entering suspended-animation state, closing connections.", "System awakened.",
                           "Resuming ALL connections.", "System awakened.", "Resuming ALL connections.",
                           "System resuming in critical mode, ups?"}));

    // With ReconnOnResume at 0, a resume changes no presence, so the setting is read at each
    // notice.
    store->SetInt("Main/ReconnOnResume", 0);
    notice(PBT_APMRESUMESUSPEND);
    EXPECT_EQ(presences.size(), 3u);
}

TEST_F(ZAQDlgTest, KeysReachTheHotKeyRegistryBeforeTheWindowAndATakenKeyGoesNoFurther)
{
    Create();
    const int32_t command = AddChosenItem("Test/Key");
    // The callback returns 1, which takes Ctrl+J, and `command` is the ChosenProc item. With no
    // pending selection the one entry recorded is "ZAQ/Loc/MainWND:".
    hotKeys->AddHotKey(
        window->m_hWnd, 'J', 1, 0, [](CHotKeyManager::HotKey*, UINT) { return 1; }, "key", nullptr, command);
    std::vector<UINT> seen;
    // Returning TRUE ends a message's route before the window sees it. Only key messages the
    // registry takes (a positive result) are stopped, so exactly one entry in `chosen` shows the
    // window did not handle the key again.
    SetAppPreTranslate([&seen](MSG* msg) -> BOOL {
        seen.push_back(msg->message);
        const bool key = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP;
        return key && g_pHotKeyManager->DispatchKey(*msg) > 0;
    });
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_J, Qt::ControlModifier);
    SetAppPreTranslate(nullptr);
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_KEYDOWN), seen.end());
    EXPECT_EQ(chosen, std::vector<QString>{"ZAQ/Loc/MainWND:"});
}

// Typed quicker than the program reads them: by the time the key is handled Ctrl is up on the keyboard, or already
// down for a key typed without it, and the key's own event decides; or Ctrl is let go before the key (as xdotool
// does), and the key-up completes the key its key-down began.
TEST_F(ZAQDlgTest, TheMainWindowsCtrlKeysKeepUpWithAQuickHand)
{
    struct Case
    {
        const char* menu;
        const char* item;
        Qt::Key key;
    };
    const Case cases[] = {
        {"ZAQ/Menu/Main/Opt", "ZAQ/Options", Qt::Key_O},
        {"ZAQ/Menu/Main/Opt", "ZAQ/Console", Qt::Key_K},
        {"ZAQ/Menu/Contact", "ZAQ/Contact/Edit", Qt::Key_E},
    };
    std::vector<std::unique_ptr<ItemRecord>> items;
    for (const Case& test : cases) {
        // Any item with the same id is removed first, so the key reaches the test's record and
        // ItemIdProc.
        menus->RemoveItemsById(test.item);
        items.push_back(std::make_unique<ItemRecord>(test.menu, test.item, test.item, 0));
        items.back()->record.proc = ItemIdProc;
        menus->AddItem(items.back()->record);
    }
    Create();
    // The main-window global points at this window for the key handling; TearDown resets it.
    g_pMainWnd = window.get();
    SetAppPreTranslate([](MSG* msg) -> BOOL {
        const bool key = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP;
        return key && g_pHotKeyManager->DispatchKey(*msg) > 0;
    });
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    CContactCtrl& list = window->ContactList();
    list.setFocus();
    ASSERT_TRUE(list.hasFocus());

    // Three phases per key. First, the event has Ctrl while the live state says none, and the item
    // fires. Second, the event has no Ctrl while the live state says Ctrl, and nothing fires.
    // Third, Ctrl is released between the key's press and release, and the key-up completes the
    // command.
    for (const Case& test : cases) {
        chosen.clear();
        {
            LiveModifiersOnKey quickHand(test.key, Qt::NoModifier);
            QTest::keyClick(&list, test.key, Qt::ControlModifier);
        }
        EXPECT_EQ(chosen, std::vector<QString>{test.item}) << test.item << " with Ctrl up by then";
        chosen.clear();
        {
            LiveModifiersOnKey quickHand(test.key, Qt::ControlModifier);
            QTest::keyClick(&list, test.key);
        }
        // The plain letter can start the list's search, which Escape clears before the next phase.
        QTest::keyClick(&list, Qt::Key_Escape);
        EXPECT_TRUE(chosen.empty()) << test.item << " typed without Ctrl, Ctrl down by then";
        QTest::keyPress(&list, test.key, Qt::ControlModifier);
        QTest::sendKeyEvent(QTest::Release, &list, Qt::Key_Control, QString(), Qt::ControlModifier);
        QTest::keyRelease(&list, test.key);
        EXPECT_EQ(chosen, std::vector<QString>{test.item}) << test.item << " with Ctrl let go before the key";
    }
}

TEST_F(ZAQDlgTest, LogindSleepNoticesMapToSuspendAndResume)
{
    // A sleep signal of true means the system is going to sleep; false means it woke.
    EXPECT_EQ(PowerEventOfSleep(true), PBT_APMSUSPEND);
    EXPECT_EQ(PowerEventOfSleep(false), PBT_APMRESUMESUSPEND);
}

TEST_F(ZAQDlgTest, AMinimisedWindowIsNotSaved)
{
    Create();
    window->show();
    window->MoveWindow(60, 70, 310, 520);
    window->SaveState();
    int32_t x = 0;
    int32_t w = 0;
    store->GetInt("MW/Pos/X", 0, x);
    store->GetInt("MW/Pos/W", 0, w);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(w, 310);

    window->MoveWindow(90, 70, 400, 520);
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    // SaveState while minimised writes nothing, so the stored 60 and 310 survive the move to 90
    // and 400.
    window->SaveState();
    store->GetInt("MW/Pos/X", 0, x);
    store->GetInt("MW/Pos/W", 0, w);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(w, 310);
}

TEST_F(ZAQDlgTest, WindowKindSettingsMakeAToolWindowATopmostOneAndHideOnMinimising)
{
    struct Case
    {
        const char* key;
        Qt::WindowType flag;
    };
    // The kind flags are read only when the window is created, so each case rebuilds it: once with
    // both settings 0, where the flag must be absent, and once with its own setting 1.
    for (const Case& test : {Case{"IF/BV/NoTaskbar", Qt::Tool}, Case{"IF/BV/AlwaysOnTop", Qt::WindowStaysOnTopHint}}) {
        window.reset();
        store->SetInt("IF/BV/NoTaskbar", 0);
        store->SetInt("IF/BV/AlwaysOnTop", 0);
        Create();
        EXPECT_FALSE(window->windowFlags().testFlag(test.flag)) << test.key;
        window.reset();
        store->SetInt(test.key, 1);
        Create();
        EXPECT_TRUE(window->windowFlags().testFlag(test.flag)) << test.key;
    }

    // HideMinimized is set after creation and still works, so it is read when the window is
    // minimised.
    store->SetInt("IF/BV/HideMinimized", 1);
    window->show();
    window->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ZAQDlgTest, TogglingHidesAVisibleWindowAndShowsAHiddenOne)
{
    Create();
    // A created window starts hidden, so the first toggle shows it.
    window->ToggleVisible();
    EXPECT_TRUE(window->isVisible());
    window->ToggleVisible();
    EXPECT_FALSE(window->isVisible());
}

} // namespace

namespace {

// Adds a contact on network TEST 1 in group "Dom" with list state 1, and returns its tree node for
// geometry and selection checks.
CTreeNode* AddListContact(CContactCtrl& list, const char16_t* id, const char16_t* name)
{
    zaqContact record{};
    record.size = sizeof(zaqContact);
    record.contact.contactId = id;
    record.contact.netClass = u"TEST";
    record.contact.netId = 1;
    record.displayName = name;
    record.group = u"Dom";
    record.kind = zaqItemContact;
    record.listState = 1;
    return list.AddContact(&record);
}

TEST_F(ZAQDlgTest, TheStatusBoxLiesCollapsedBelowTheMenuBarAndTheContactListFillsTheRest)
{
    Create();
    window->show();
    window->MoveWindow(60, 70, 310, 520);
    QCoreApplication::processEvents();
    // The status box (id 1017) starts at the menu bar's height and spans the full width. The list
    // (id 1003) takes everything below it, so expanding the box moves the list down.
    const int menuBar = GetMenuBarHeight(window->m_hWnd);
    EXPECT_GT(menuBar, 0);
    CStatusCtrl& box = window->StatusControl();
    EXPECT_EQ(box.GetDlgCtrlID(), 1017u);
    EXPECT_TRUE(box.IsCollapsed());
    EXPECT_EQ(box.geometry(), QRect(0, menuBar, window->width(), CStatusCtrl::kCollapsedHeight));
    const CContactCtrl& list = window->ContactList();
    EXPECT_EQ(list.GetDlgCtrlID(), 1003u);
    const int listTop = menuBar + CStatusCtrl::kCollapsedHeight;
    EXPECT_EQ(list.geometry(), QRect(0, listTop, window->width(), window->height() - listTop));

    box.ToggleExpanded();
    EXPECT_EQ(box.geometry(), QRect(0, menuBar, window->width(), CStatusCtrl::kExpandedHeight));
    EXPECT_EQ(list.y(), menuBar + CStatusCtrl::kExpandedHeight) << "the list moves down for the expanded box";
}

TEST_F(ZAQDlgTest, TheStatusButtonOpensTheStatusMenu)
{
    Create();
    window->show();
    QCoreApplication::processEvents();
    CUIMenu* states = menus->FindMenu(QStringLiteral("ZAQ/Menu/Main/States"));
    ASSERT_NE(states, nullptr);
    QMenu* shown = nullptr;
    // A zero-delay timer runs inside the popup's own event loop. It captures the open popup and
    // closes it so the click returns.
    QTimer::singleShot(0, [&shown] {
        shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (shown != nullptr)
            shown->close();
    });
    QTest::mouseClick(&window->StatusControl(), Qt::LeftButton, {}, QPoint(20, 16));
    QCoreApplication::processEvents();
    ASSERT_NE(shown, nullptr);
    const QStringList texts = [shown] {
        QStringList list;
        for (QAction* action : shown->actions())
            list << action->text();
        return list;
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral("Opis..."))) << texts.join(u',').toStdString();
}

TEST_F(ZAQDlgTest, TheListsDisplayFlagsComeFromTheUserInterfaceSettings)
{
    // g_UiSettings is a global that outlives the test, so it is restored at the end.
    const UiSettings saved = g_UiSettings;
    struct Case
    {
        int32_t avatars, avatarAlign, descEnable, avatarFrame, shiftDesc, irta, descLimit;
        int flags;
    };
    // Every non-zero avatars value sets 0x1, and the all-zero row gives no flags. descLimit
    // reaches LineLimit unchanged.
    const Case cases[] = {
        {1, 0, 1, 1, 0, 0, 0, 0x1 | 0x4 | 0x80},
        {2, 1, 0, 0, 1, 1, 3, 0x1 | 0x2 | 0x8 | 0x100 | 0x200 | 0x400},
        {3, 0, 0, 0, 0, 0, 0, 0x1 | 0x800},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& test : cases) {
        g_UiSettings.avatars = test.avatars;
        g_UiSettings.avatarAlign = test.avatarAlign;
        g_UiSettings.descEnable = test.descEnable;
        g_UiSettings.avatarFrame = test.avatarFrame;
        g_UiSettings.shiftDesc = test.shiftDesc;
        g_UiSettings.irta = test.irta;
        g_UiSettings.descLimit = test.descLimit;
        Create();
        EXPECT_EQ(window->ContactList().DisplayFlags(), test.flags) << test.avatars;
        EXPECT_EQ(window->ContactList().LineLimit(), test.descLimit);
        window.reset();
    }
    g_UiSettings = saved;
}

TEST_F(ZAQDlgTest, TheListsToolShowsTheHintOfTheItemUnderThePointer)
{
    Create();
    window->show();
    CContactCtrl& list = window->ContactList();
    CTreeNode* anna = AddListContact(list, u"anna", u"Anna <b>");
    // The list is painted once so its item rectangles are filled before itemRect is read.
    QImage image(list.size(), QImage::Format_ARGB32);
    list.PaintInto(image);
    const QPoint onAnna = list.mapToGlobal(anna->itemRect.center());
    const QString hint = window->OnHintNeedText(1003, onAnna);
    // The display name's markup is escaped inside the bold name. A point below the items and a
    // control id other than the list's 1003 both give empty text.
    EXPECT_TRUE(hint.contains(QStringLiteral("<b>Anna &lt;b&gt;</b> (anna)"))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("Sieć: TEST :: 1")));
    EXPECT_TRUE(window->OnHintNeedText(1003, list.mapToGlobal(QPoint(5, list.height() - 5))).isEmpty());
    EXPECT_TRUE(window->OnHintNeedText(4097, onAnna).isEmpty());
}

TEST_F(ZAQDlgTest, EnterAndEscapeInTheListOrTheDescriptionEditStayThereAndElsewhereEscapeHidesTheWindow)
{
    Create();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    CContactCtrl& list = window->ContactList();
    AddListContact(list, u"anna", u"Anna");
    QImage image(list.size(), QImage::Format_ARGB32);
    list.PaintInto(image);
    RecordingRouter router;
    list.setFocus();
    QTest::keyClicks(&list, QStringLiteral("an"));
    ASSERT_EQ(list.SearchText(), QStringLiteral("an"));
    QTest::keyClick(&list, Qt::Key_Escape);
    EXPECT_TRUE(list.SearchText().isEmpty()) << "Escape clears the search";
    EXPECT_TRUE(window->isVisible());
    QTest::keyClicks(&list, QStringLiteral("an"));
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(router.calls, QStringList{QStringLiteral("chat anna 1")}) << "Enter opens the found contact's chat";

    CStatusCtrl& box = window->StatusControl();
    box.ToggleExpanded();
    QPlainTextEdit* description = box.DescriptionEdit();
    ASSERT_NE(description, nullptr);
    description->setFocus();
    QTest::keyClicks(description, QStringLiteral("opis"));
    QTest::keyClick(description, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(description->toPlainText(), QStringLiteral("opis"));

    window->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << "Escape anywhere else is the window's cancel";
}

TEST_F(ZAQDlgTest, TheTrayMenusSendMessageItemOpensTheSendWindowWithoutARecipient)
{
    Create();
    RecordingRouter router;
    QMenu* trayMenu = menus->FindMenu(QStringLiteral("ZAQ/Menu/TrayMenu"))->GetSafeHmenu();
    QTimer chooser;
    // The timer polls every 20 ms from inside the popup's loop. Once the tray menu is the active
    // popup, it selects the send item and presses Return, which ends TrackPopupMenu.
    QObject::connect(&chooser, &QTimer::timeout, [trayMenu] {
        if (QApplication::activePopupWidget() != trayMenu)
            return;
        for (QAction* action : trayMenu->actions())
            if (action->text() == QStringLiteral("Wyślij wiadomość..."))
                trayMenu->setActiveAction(action);
        QTest::keyClick(trayMenu, Qt::Key_Return);
    });
    chooser.start(20);
    TrackPopupMenu(trayMenu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, 20, 20, 0, window.get());
    chooser.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(router.calls, QStringList{QStringLiteral("send to nobody")});
}

TEST_F(ZAQDlgTest, ADoubleClickOnAContactOpensItsChatThroughItsProtocol)
{
    Create();
    window->show();
    CContactCtrl& list = window->ContactList();
    CTreeNode* anna = AddListContact(list, u"anna", u"Anna");
    QImage image(list.size(), QImage::Format_ARGB32);
    list.PaintInto(image);
    // Statics let a capture-less lambda serve as the service function. The service gets the
    // contact id in wParam and the list item in lParam.
    static QString opened;
    static void* openedItem = nullptr;
    g_pFunctionManager->AddService(u"TEST/1/PFInitChat", [](zaqWParam wParam, zaqLParam lParam, void*) -> zaqResult {
        opened = QString::fromUtf16(reinterpret_cast<const zaqContactId*>(wParam)->contactId);
        openedItem = reinterpret_cast<void*>(lParam);
        return 0;
    });
    const QPoint at = anna->itemRect.center();
    list.OnLButtonDown(0, CPoint(at.x(), at.y()));
    list.OnLButtonDblClk(0, CPoint(at.x(), at.y()));
    EXPECT_EQ(opened, QStringLiteral("anna"));
    EXPECT_EQ(openedItem, anna);
}

TEST_F(ZAQDlgTest, ADoubleClickOnAContactWhoseProtocolHasNoChatOpensTheHostsConversation)
{
    Create();
    window->show();
    CContactCtrl& list = window->ContactList();
    // No "TEST/1/PFInitChat" service is registered here, so the double click falls back to the
    // host conversation the router records.
    CTreeNode* anna = AddListContact(list, u"anna", u"Anna");
    RecordingRouter router;
    QImage image(list.size(), QImage::Format_ARGB32);
    list.PaintInto(image);
    const QPoint at = anna->itemRect.center();
    list.OnLButtonDown(0, CPoint(at.x(), at.y()));
    list.OnLButtonDblClk(0, CPoint(at.x(), at.y()));
    EXPECT_EQ(router.calls, QStringList{u"chat anna 1"_qs});
    EXPECT_EQ(router.items, std::vector<IContactListItem*>{anna});
}

TEST_F(ZAQDlgTest, ADeletedItemLeavesThePendingSelection)
{
    Create();
    CContactCtrl& list = window->ContactList();
    CTreeNode* anna = AddListContact(list, u"anna", u"Anna");
    CTreeNode* ewa = AddListContact(list, u"ewa", u"Ewa");
    window->SetPendingSelection({anna, ewa});
    // Deleting a node also removes it from the window's pending selection; ewa stays.
    list.DeleteItem(anna, true);
    EXPECT_EQ(window->PendingSelection(), MenuSelection{ewa});
}

} // namespace

TEST_F(ZAQDlgTest, TheOwnTrayIconShowsTheOverallStatusTogglesTheWindowAndGoesWithTheSavedState)
{
    Create();
    CTrayManager* tray = window->TrayManager();
    // The host's own icon got uID 1 from the manager's counter. It has a message and an icon but
    // no tip.
    const NOTIFYICONDATAW* data = tray->GetIconData("ZAQ/Tray");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->uID, 1u);
    EXPECT_EQ(data->uFlags, NIF_MESSAGE | NIF_ICON);

    protocols->SetStatusTray(tray);
    AddAccount();
    zaqPresence presence{};
    presence.size = sizeof(zaqPresence);
    presence.status = 4;
    const zaqProtocolEvent event{sizeof(zaqProtocolEvent), u"TEST", 1, zaqEventOwnStatus, zaqPhaseAfter, nullptr};
    protocols->OnProtocolEvent(&event, reinterpret_cast<zaqLParam>(&presence));
    // ModifyIcon resets uFlags to the parts of the call, and a status image change sends the icon
    // alone, so NIF_MESSAGE drops out.
    EXPECT_EQ(data->uFlags, NIF_ICON);
    // The icon now bears "ZAQ/Icon/away": no second icon may take that image.
    const CTrayIconInfo away{sizeof(CTrayIconInfo), 0,       u"other", nullptr, nullptr, nullptr, nullptr,
                             u"ZAQ/Icon/away",      nullptr, nullptr,  0,       nullptr};
    // AddIcon refuses an image id another icon already bears, returning 0.
    EXPECT_EQ(tray->AddIcon(&away), 0);
    protocols->SetStatusTray(nullptr);

    window->hide();
    // The own icon carries the left-toggle behaviour, so each left button release flips the
    // window's visibility.
    window->SendMessage(CTrayManager::kTrayMessage, data->uID, WM_LBUTTONUP);
    EXPECT_TRUE(window->isVisible());
    window->SendMessage(CTrayManager::kTrayMessage, data->uID, WM_LBUTTONUP);
    EXPECT_FALSE(window->isVisible());

    window->SaveState();
    // Saving the window's state removes the own tray icon.
    EXPECT_EQ(tray->GetIconData("ZAQ/Tray"), nullptr);
}
