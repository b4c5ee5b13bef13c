/*
 * Tests the host's menus as AddHostMenus registers them in a CMenuManager. The fixture swaps each
 * host action for a lambda that records into its members, and points the global presence,
 * protocol-call and removed-contact lists at its own vectors. Run looks up a command id by menu
 * path and item id, then processes it for the main window location with an optional selection of
 * list items. Accounts are added as zaqProtocol records to a CProtocolManager that is also made
 * global. TearDown undoes the globals in reverse order.
 */
#include "HostMenus.h"
#include "HostStatusWindow.h"
#include "MenuManager.h"
#include "MenuTestSupport.h"
#include "ProfileManager.h"
#include "ProtocolManager.h"
#include "RecordingRouter.h"
#include "RegistryFixture.h"
#include "WndSetStatus.h"

#include "ComboBox.h"
#include "PresenceRecorder.h"

#include "zaq/zaqProtocol.h"
#include "zaq/zaqServiceNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// These are globals because the callbacks below are plain functions, and they get no pointer back
// to the fixture.
std::vector<QString>* g_protocolCalls = nullptr;
std::vector<QString>* g_removed = nullptr;

// N chooses the service name: 0 for chat and 1 for sending a file. The record is "name contactId
// item", with "0" in place of "item" when lParam is zero, for example "PFInitChat alice item".
template <int N> zaqResult ProtocolFunction(zaqWParam wParam, zaqLParam lParam, void*)
{
    static const char* const names[] = {"PFInitChat", "PFInitSendFile"};
    const auto* contact = reinterpret_cast<const zaqContactId*>(wParam);
    g_protocolCalls->push_back(QStringLiteral("%1 %2 %3")
                                   .arg(QLatin1String(names[N]), QString::fromUtf16(contact->contactId))
                                   .arg(lParam != 0 ? "item" : "0"));
    return 0;
}

void RemoveContact(zaqContactId* contact, int32_t)
{
    g_removed->push_back(QString::fromUtf16(contact->contactId));
}

class HostMenusTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // The globals are set before AddHostMenus, so any command run later already finds the
        // fixture's lists and protocol manager.
        g_presences = &presences;
        g_protocolCalls = &protocolCalls;
        g_removed = &removed;
        protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();
        menus = std::make_unique<CMenuManager>();
        HostMenuActions actions;
        actions.mainWindow = [this] { return &mainWindow; };
        actions.quit = [this] { ++quits; };
        actions.requestRestart = [this](const QString& program) { restart = program; };
        actions.showFileTransfers = [this] { ++transferWindowShows; };
        actions.showArchive = [this](const QString& contactId, const QString& netClass) {
            archiveOpenings.push_back(contactId + u'/' + netClass);
        };
        actions.openUrl = [this](const QUrl& url) { opened.push_back(url.toString()); };
        actions.askYesNo = [this](const QString& title, const QString& text) {
            questions.push_back(title + u'|' + text);
            return answer;
        };
        AddHostMenus(*menus, actions);
    }
    void TearDown() override
    {
        // The status window is destroyed before the menus are removed. The global manager pointer
        // is cleared before the object is reset, so no global points at a freed manager.
        DestroyHostStatusWindow();
        RemoveHostMenus();
        menus.reset();
        g_pProtocolManager = nullptr;
        protocols.reset();
        RegistryFixture::TearDown();
    }

    // FindMenu is dereferenced unchecked, so the path must name a stored menu.
    QStringList Texts(const QString& path) const { return MenuTexts(menus->FindMenu(path)->GetSafeHmenu()); }
    int Run(const QString& path, const QString& id, const MenuSelection& selection = {})
    {
        return menus->ProcessCommand(menus->GetCommandId(path, id), 0, QStringLiteral("ZAQ/Loc/MainWND"), selection);
    }
    void AddAccount(const char16_t* netClass, uint32_t flags = 0)
    {
        // The record starts zeroed with its size set. Each call adds one more account of the
        // class, and a second account of the same class shows as "(#2)" in the status menu.
        zaqProtocol protocol{};
        protocol.size = sizeof(zaqProtocol);
        protocol.netClass = netClass;
        protocol.name = u"Test";
        protocol.flags = flags;
        protocol.removeContact = RemoveContact;
        protocols->AddProtocol(&protocol);
    }

    std::vector<Presence> presences;
    std::vector<QString> protocolCalls;
    std::vector<QString> removed;
    std::vector<QString> opened;
    std::vector<QString> questions;
    bool answer = true;
    int quits = 0;
    int transferWindowShows = 0;
    std::vector<QString> archiveOpenings;
    QString restart;
    QWidget mainWindow;
    std::unique_ptr<CProtocolManager> protocols;
    std::unique_ptr<CMenuManager> menus;
};

TEST_F(HostMenusTest, StoredMenusReadTopToBottomAsTheHostMakesThem)
{
    const QStringList statuses = {"Dostępny",      "Porozmawiajmy", "Jestem zajęty", "Zaraz wracam",
                                  "Wrócę później", "Niewidoczny",   "Niedostępny"};
    const QStringList statusMenu = statuses + QStringList{"-", "Opis...", "-"};
    const std::pair<QString, QStringList> menusAndTexts[] = {
        {"ZAQ/Menu/Main", {"&ZAQ>", "&Narzędzia>", "&Info>"}},
        {"ZAQ/Menu/TrayMenu", QStringList{"Pokaż / ukryj ZAQ", "-", "Wyślij wiadomość...", "-"} + statusMenu +
                                  QStringList{"&Stan>", "-", "&Wyłącz"}},
        {"ZAQ/Menu/Main/States", statusMenu},
        {"ZAQ/Menu/Main/ZAQ",
         {"&Dodaj kontakt...", "-", "Otwórz lokalizację profilu", "Otwórz lokalizację ZAQ", "-", "&Uruchom ponownie",
          "&Wyłącz"}},
        {"ZAQ/Menu/Main/Opt",
         {"&Archiwum...", "-", "&Manager transferów...", "-", "&Konsola protokołow...", "&Konsola...\tCtrl+K", "-",
          "&Opcje...\tCtrl+O"}},
        {"ZAQ/Menu/Main/Inf",
         {"&Pomoc", "Lista zmian (changelog)", "-", "&Wsparcie", "&Zgłaszanie błędów", "&Forum", "-",
          "&Sprawdź uaktualnienia...", "-", "&O programie"}},
        {"ZAQ/Menu/Tab", {"&Zamknij tę zakładkę", "&Zamknij inne zakładki", "-", "&Zamknij aktywną zakładkę\tCtrl+W"}},
    };
    for (const auto& [path, texts] : menusAndTexts)
        EXPECT_EQ(Texts(path), texts) << path.toStdString();
    // The tray menu's first item, show or hide, is its default.
    const HMENU tray = menus->FindMenu("ZAQ/Menu/TrayMenu")->GetSafeHmenu();
    EXPECT_EQ(GetMenuState(tray, 0, MF_BYPOSITION), MF_DEFAULT);
    // The contact menu is not stored; it is only built on demand, yet its command ids exist.
    // MContact has the description item but no add item.
    EXPECT_EQ(menus->FindMenu("ZAQ/Menu/Contact"), nullptr);
    EXPECT_NE(menus->GetCommandId("ZAQ/Menu/Contact", "ZAQ/Contact/Delete"), 0);
    EXPECT_NE(menus->GetCommandId("ZAQ/Menu/MContact", "ZAQ/Contact/CopyDesc"), 0);
    EXPECT_EQ(menus->GetCommandId("ZAQ/Menu/MContact", "ZAQ/Contact/Add"), 0);
}

TEST_F(HostMenusTest, StatusNamesAndCaptions)
{
    // The status is read from the id's last part, without regard to case, as in "x/dNd". An
    // unknown or empty last part gives 1.
    const std::pair<QString, int32_t> names[] = {
        {"ZAQ/Status/Available", 1}, {"ZAQ/Status/Unavailable", 7},
        {"ZAQ/Status/Chat", 2},      {"ZAQ/Status/Away", 4},
        {"ZAQ/Status/XA", 5},        {"ZAQ/Status/DND", 3},
        {"ZAQ/Status/Invisible", 6}, {"x/dNd", 3},
        {"ZAQ/Status/Desc", 1},      {"ZAQ/Status/", 1},
    };
    for (const auto& [id, status] : names)
        EXPECT_EQ(StatusOfItemId(id), status) << id.toStdString();
    // 0 and 7 share the unavailable caption, and any value outside 0 to 7 is unknown.
    const std::pair<int32_t, QString> captions[] = {
        {0, "Niedostępny"},  {7, "Niedostępny"},   {1, "Dostępny"},    {2, "Porozmawiajmy"}, {3, "Jestem zajęty"},
        {4, "Zaraz wracam"}, {5, "Wrócę później"}, {6, "Niewidoczny"}, {8, "Nieznany"},      {-1, "Nieznany"},
    };
    for (const auto& [status, caption] : captions)
        EXPECT_EQ(StatusCaption(status), caption) << status;
}

TEST_F(HostMenusTest, DescriptionLinksOfferedAndOpened)
{
    struct Case
    {
        QString description;
        bool offered;
        QString opened;
    };
    const Case cases[] = {
        {"abc://x.pl/a b", true, ""},
        {"http://x.pl/a b", true, "http://x.pl/a"},
        {"patrz https://x.pl/a?b=1\r\nreszta", true, "https://x.pl/a?b=1"},
        {"ab://x.pl", true, ""},
        {"ab://x.pl www.y.pl", true, "http://www.y.pl"},
        {"idź na www.x.pl/strona teraz", true, "http://www.x.pl/strona"},
        {"a://x", false, ""},
        {"zwykły opis", false, ""},
        {"", false, ""},
        {"file:///etc/passwd", true, ""},
        {"ssh://root@x.pl", true, ""},
        {"javascript://x.pl%0aalert(1)", true, ""},
        {"x.pl/HTTPS://y", true, ""},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(DescriptionOffersLink(test.description), test.offered) << test.description.toStdString();
        EXPECT_EQ(DescriptionLink(test.description), test.opened) << test.description.toStdString();
    }
}

TEST_F(HostMenusTest, WebPagesAndFoldersOpenTheirAddresses)
{
    Run("ZAQ/Menu/Main/Inf", "ZAQ/Info/Help");
    Run("ZAQ/Menu/Main/Inf", "ZAQ/Info/Bugz");
    Run("ZAQ/Menu/Main/Inf", "ZAQ/Info/Donate");
    Run("ZAQ/Menu/Main/Inf", "ZAQ/Info/Forum");
    ASSERT_EQ(opened.size(), 4u);
    for (int page = 1; page <= 4; ++page)
        EXPECT_TRUE(opened[page - 1].endsWith(QStringLiteral("/go/%1/").arg(page))) << opened[page - 1].toStdString();
    EXPECT_EQ(opened[0], WebPageAddress(1));
}

TEST_F(HostMenusTest, TheChangeLogAndTheProgramFolderOpenFromTheProgramFolder)
{
    CProfileManager profiles(QStringLiteral("/opt/zaq/"));
    g_pProfileManager = &profiles;
    Run("ZAQ/Menu/Main/Inf", "ZAQ/Info/Changelog");
    Run("ZAQ/Menu/Main/ZAQ", "ZAQ/OpenExeLocation");
    // The pointer is cleared before the checks, so the global never outlives the local manager.
    g_pProfileManager = nullptr;
    EXPECT_EQ(opened, (std::vector<QString>{"file:///opt/zaq/Docs/changelog.htm", "file:///opt/zaq/"}));
}

TEST_F(HostMenusTest, TheRebuildHookOffersDescriptionItemsForOneContactOnly)
{
    FakeListItem alice("alice", "TEST", 1);
    alice.description = QStringLiteral("zobacz www.x.pl");
    FakeListItem bob("bob", "TEST", 1);
    FakeListItem noNet("carol", "", 0);
    noNet.description = alice.description;
    const auto build = [this](const MenuSelection& selection) {
        CUIMenu* menu = menus->BuildMenu("ZAQ/Menu/Contact", "ZAQ/Loc/MainWND", 0, selection);
        return menu != nullptr ? MenuTexts(menu->GetSafeHmenu()) : QStringList{"<none>"};
    };
    EXPECT_EQ(build({&alice}), (QStringList{"Kopiuj opis", "Przejdź do linku"}));
    alice.description = QStringLiteral("bez linku");
    EXPECT_EQ(build({&alice}), (QStringList{"Kopiuj opis"}));
    // A contact without a description, more than one item, an item with no net class, or a null
    // item gets no description items.
    EXPECT_EQ(build({&bob}), QStringList{});
    EXPECT_EQ(build({&alice, &bob}), QStringList{});
    EXPECT_EQ(build({&noNet}), QStringList{});
    EXPECT_EQ(build({nullptr}), QStringList{});
}

TEST_F(HostMenusTest, CopyDescriptionAndFollowLinkUseTheFirstSelectedItem)
{
    FakeListItem alice("alice", "TEST", 1);
    alice.description = QStringLiteral("jestem na https://x.pl/a");
    Run("ZAQ/Menu/Contact", "ZAQ/Contact/CopyDesc", {&alice});
    EXPECT_EQ(QApplication::clipboard()->text(), alice.description);
    Run("ZAQ/Menu/Contact", "ZAQ/Contact/FollowLink", {&alice});
    alice.description = QStringLiteral("file:///etc/passwd");
    Run("ZAQ/Menu/Contact", "ZAQ/Contact/FollowLink", {&alice});
    // Only the https link is opened; the file link that follows is not.
    EXPECT_EQ(opened, std::vector<QString>{"https://x.pl/a"});
}

TEST_F(HostMenusTest, SetStatusItemsReachEveryAccountWithTheMenuFlag)
{
    AddAccount(u"TEST");
    g_pFunctionManager->AddService(u"TEST/1/PFStatusSet", StatusSet);
    // Each status item goes to every account's PFStatusSet service, with its status number, for
    // example XA as 5 and DND as 3.
    Run("ZAQ/Menu/TrayMenu", "ZAQ/Status/XA");
    Run("ZAQ/Menu/Main/States", "ZAQ/Status/DND");
    ASSERT_EQ(presences.size(), 2u);
    EXPECT_EQ(presences[0].status, 5);
    EXPECT_EQ(presences[0].flags, 1u);
    EXPECT_EQ(presences[1].status, 3);
}

TEST_F(HostMenusTest, TheDescriptionItemShowsTheHostsOneSetStatusWindowWhoseChoiceReachesEveryAccount)
{
    AddAccount(u"TEST");
    g_pFunctionManager->AddService(u"TEST/1/PFStatusSet", StatusSet);
    // The description set here must be what the window shows. The presences it records are cleared
    // so only the window's choice is checked below.
    protocols->SetStatusAll(3, QStringLiteral("przy biurku"), zaqStatusFromMenu);
    presences.clear();

    Run("ZAQ/Menu/Main/States", "ZAQ/Status/Desc");
    CWndSetStatus* window = g_pWndSetStatus;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ustaw stan"));
    EXPECT_EQ(window->StatusList()->GetCount(), 7);
    EXPECT_EQ(window->StatusList()->GetCurSel(), 6) << "the overall status";
    EXPECT_EQ(window->DescriptionEdit()->toPlainText(), QStringLiteral("przy biurku"));
    // "przy biurku" is 11 characters long.
    EXPECT_EQ(window->Counter()->text(), QStringLiteral("Znaków: 11 z dostępnych: 1024"));
    EXPECT_FALSE(window->ProtectBox()->isEnabled());

    window->StatusList()->SetCurSel(1);
    window->DescriptionEdit()->setPlainText(QStringLiteral("porozmawiam"));
    QTest::mouseClick(qobject_cast<QPushButton*>(window->GetDlgItem(IDOK)), Qt::LeftButton);
    ASSERT_EQ(presences.size(), 1u);
    EXPECT_EQ(presences[0].status, 2);
    // The choice made in the window reaches the accounts with flags 4, unlike the menu items' 1.
    EXPECT_EQ(presences[0].flags, 4u);
    EXPECT_EQ(protocols->GetCurrentDescription(), QStringLiteral("porozmawiam"));

    Run("ZAQ/Menu/TrayMenu", "ZAQ/Status/Desc");
    // The same window is reused and keeps the last description.
    EXPECT_EQ(g_pWndSetStatus, window) << "made once and shown again";
    EXPECT_EQ(window->DescriptionEdit()->toPlainText(), QStringLiteral("porozmawiam"));
    QTest::mouseClick(qobject_cast<QPushButton*>(window->GetDlgItem(IDCANCEL)), Qt::LeftButton);
    EXPECT_EQ(presences.size(), 1u) << "a cancelled choice sets nothing";

    DestroyHostStatusWindow();
    EXPECT_EQ(g_pWndSetStatus, nullptr);
}

TEST_F(HostMenusTest, ShowOrHideExitAndRestart)
{
    mainWindow.show();
    Run("ZAQ/Menu/TrayMenu", "ZAQ/Tray/Show");
    EXPECT_FALSE(mainWindow.isVisible());
    // A minimized window counts as hidden, so Show restores it and clears the minimized state.
    mainWindow.setWindowState(Qt::WindowMinimized);
    Run("ZAQ/Menu/TrayMenu", "ZAQ/Tray/Show");
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_FALSE(mainWindow.windowState() & Qt::WindowMinimized);

    Run("ZAQ/Menu/TrayMenu", "ZAQ/Exit");
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(restart.isEmpty());
    // log comes from RegistryFixture and collects lines by tag.
    EXPECT_EQ(log.LinesWithTag("MWND"), QStringList{"Terminating..."});

    mainWindow.show();
    Run("ZAQ/Menu/Main/ZAQ", "ZAQ/Restart");
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_EQ(quits, 2);
    // Restart is Exit plus a restart request naming this program's own path.
    EXPECT_EQ(restart, QCoreApplication::applicationFilePath());
    EXPECT_EQ(log.LinesWithTag("MWND"), (QStringList{"Terminating...", "Restarting..."}));
}

TEST_F(HostMenusTest, TheTransferManagerItemShowsTheTransferWindow)
{
    Run("ZAQ/Menu/Main/Opt", "ZAQ/TrasMan");
    EXPECT_EQ(transferWindowShows, 1);
}

TEST_F(HostMenusTest, ArchiveItemsOpenTheArchiveForEveryoneOrForTheFirstChosenContact)
{
    FakeListItem alice("alice", "TEST", 1);
    FakeListItem bob("bob", "OTHER", 1);
    // The main menu's archive item passes an empty contact and an empty class, which gives "/".
    // The contact item uses only the first selected item.
    Run("ZAQ/Menu/Main/Opt", "ZAQ/Arch/Archive");
    Run("ZAQ/Menu/Contact", "ZAQ/Contact/Archive", {&alice, &bob});
    EXPECT_EQ(archiveOpenings, (std::vector<QString>{"/", "alice/TEST"}));
}

TEST_F(HostMenusTest, ContactItemsCallTheProtocolsFunctions)
{
    g_pFunctionManager->AddService(u"TEST/1/PFInitChat", ProtocolFunction<0>);
    g_pFunctionManager->AddService(u"TEST/1/PFInitSendFile", ProtocolFunction<1>);
    FakeListItem alice("alice", "TEST", 1);
    FakeListItem other("bob", "OTHER", 1);
    FakeListItem noNet("carol", "", 0);
    Run("ZAQ/Menu/Contact", "ZAQ/Contact/Chat", {&alice, &other, &noNet});
    Run("ZAQ/Menu/Contact", "ZAQ/Contact/SendFile", {&alice, &other});
    // Only alice's class has the services, so the other items call nothing. Chat passes the item
    // as lParam, and sending a file passes 0.
    EXPECT_EQ(protocolCalls, (std::vector<QString>{"PFInitChat alice item", "PFInitSendFile alice 0"}));
}

TEST_F(HostMenusTest, DeleteAsksInPlainTextAndCallsTheAccountsRemover)
{
    AddAccount(u"TEST");
    FakeListItem alice("alice", "TEST", 1);
    alice.displayName = QStringLiteral("<b>Ala</b>");
    FakeListItem group("", "", 0, IContactListItem::kGroup);

    // A selection holding only a group asks nothing.
    Run("ZAQ/Menu/Contact", "ZAQ/Contact/Delete", {&group});
    EXPECT_TRUE(questions.empty());

    answer = false;
    Run("ZAQ/Menu/Contact", "ZAQ/Contact/Delete", {&alice, &group});
    ASSERT_EQ(questions.size(), 1u);
    // The display name is quoted as it is, tags included, followed by the id in parentheses. The
    // group in the selection is left out of the list.
    EXPECT_EQ(questions[0], "Usunąć?|Czy chcesz usunąć następujące kontakty:\r\n\r\n\t<b>Ala</b> ( alice )\r\n?");
    EXPECT_TRUE(removed.empty());

    answer = true;
    Run("ZAQ/Menu/Contact", "ZAQ/Contact/Delete", {&alice});
    EXPECT_EQ(removed, std::vector<QString>{"alice"});
}

TEST_F(HostMenusTest, EachAccountHasAStatusPopupUntilItGoes)
{
    // With the menus attached, each account added without zaqProtocolNoStatusMenu gets a
    // "<class>/<n>/Menu" popup appended to the status menu.
    protocols->SetAccountMenus(menus.get());
    const QStringList statusMenu = Texts("ZAQ/Menu/Main/States");
    AddAccount(u"TEST");
    AddAccount(u"TEST");
    AddAccount(u"QUIET", zaqProtocolNoStatusMenu);
    ASSERT_NE(menus->FindMenu("TEST/1/Menu"), nullptr);
    EXPECT_EQ(menus->FindMenu("QUIET/1/Menu"), nullptr);
    EXPECT_EQ(Texts("ZAQ/Menu/Main/States"), statusMenu + QStringList({"Test>", "Test (#2)>"}));

    ItemRecord status("TEST/1/Menu", "TEST/1/Status/Away", "Zaraz wracam", 0);
    menus->AddItem(status.record);
    // The account's popup comes right after the shared status items, so its position equals their
    // count.
    EXPECT_EQ(MenuTexts(GetSubMenu(menus->FindMenu("ZAQ/Menu/Main/States")->GetSafeHmenu(), statusMenu.size())),
              QStringList{"Zaraz wracam"});

    const zaqAccountInfo info{sizeof(zaqAccountInfo), u"jan", u"s1", u"TEST", 1};
    protocols->SetInfo(&info);
    // Account info that carries a name replaces the "(#1)" style suffix with that name.
    EXPECT_EQ(Texts("ZAQ/Menu/Main/States"), statusMenu + QStringList({"Test (jan)>", "Test (#2)>"}));

    protocols->RemoveProtocol("TEST", 1);
    EXPECT_EQ(menus->FindMenu("TEST/1/Menu"), nullptr);
    EXPECT_EQ(Texts("ZAQ/Menu/Main/States"), statusMenu + QStringList({"Test (#2)>"}));
    // The menus are detached before TearDown destroys the manager they point into.
    protocols->SetAccountMenus(nullptr);
}

} // namespace

TEST_F(HostMenusTest, WithoutTheProtocolsWindowsTheHostsConversationOrSendWindowOpens)
{
    RecordingRouter router;
    g_pFunctionManager->AddService(u"TEST/1/PFInitChat", ProtocolFunction<0>);
    FakeListItem alice("alice", "TEST", 1);
    FakeListItem bob("bob", "OTHER", 1);
    // bob's class has no PFInitChat service, so the router's conversation window opens for him.
    // The send item also goes through the router.
    Run("ZAQ/Menu/Contact", "ZAQ/Contact/Chat", {&alice, &bob});
    Run("ZAQ/Menu/Contact", "ZAQ/Contact/Message", {&bob});
    EXPECT_EQ(protocolCalls, std::vector<QString>{u"PFInitChat alice item"_qs});
    EXPECT_EQ(router.calls, (QStringList{u"chat bob 1"_qs, u"send bob"_qs}));
}

TEST_F(HostMenusTest, TabMenuItemsCloseThroughTheRouter)
{
    RecordingRouter router;
    const char* const items[] = {"ZAQ/Menu/Tab/Close", "ZAQ/Menu/Tab/CloseOther", "ZAQ/Menu/Tab/CloseThis"};
    for (const char* item : items)
        Run("ZAQ/Menu/Tab", QLatin1String(item));
    // Each tab item reaches the router as its own close request: the selected tab, the other tabs,
    // or the tab the menu belongs to.
    EXPECT_EQ(router.calls, (QStringList{u"close selected tab"_qs, u"close other tabs"_qs, u"close menu tab"_qs}));
}
