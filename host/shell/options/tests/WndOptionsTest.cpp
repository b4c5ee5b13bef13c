/*
 * Checks the options window CWndOptions through OptionsFixture. It covers how the add-page service
 * and AddPage file pages into the navigation tree, which procedure an action reaches, the layout
 * at 900 by 600, Apply, OK and Cancel, removing a module's pages, monitor placement and the saved
 * position. The recording procedures append "id:action" to the test's own list through g_calls.
 * SetUp points g_calls at that list and TearDown clears it only after the window is gone. SetUp
 * also zeroes the save answer and the settings-saved count, then hooks the counter. Actions appear
 * in the records as numbers; for example zaqOptionsSave shows as 4.
 */
#include "HostOptionPages.h"
#include "OptionsFixture.h"
#include "WndOptGeneral.h"
#include "WndOptions.h"
#include "zaq/zaqServiceNames.h"

#include "Button.h"
#include "XImage.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// What the recording procedures were called with, in order: "id:action".
QStringList* g_calls = nullptr;
// The answer RecordingProc gives only for page "B" on zaqOptionsSaveAndDestroy. Every other call
// answers 0, so setting this to 1 lets a test see a single page stop the OK.
int32_t g_saveAnswer = 0;

// Reads the page's id up to its terminating null, so recorded strings and comparisons work on
// QString.
QString IdOf(const zaqOptionsPageEvent* event)
{
    return QString::fromUtf16(event->page->id);
}

// Records every call as "id:action". With g_saveAnswer at 1 and pages A, B and C, OK records "A:3"
// and "B:3" and then stops, because B answered 1.
int32_t RecordingProc(zaqOptionsPageEvent* event, intptr_t)
{
    g_calls->append(IdOf(event) + u':' + QString::number(event->action));
    return event->action == zaqOptionsSaveAndDestroy && IdOf(event) == QLatin1String("B") ? g_saveAnswer : 0;
}

// Records no action, only that this second procedure ran, so a test can show that a duplicate id
// does not reach it.
int32_t OtherProc(zaqOptionsPageEvent* event, intptr_t)
{
    g_calls->append(QStringLiteral("other:") + IdOf(event));
    return 0;
}

// Records before throwing, so the call shows even though the procedure does not return normally;
// the window is expected to log the failure.
int32_t ThrowingProc(zaqOptionsPageEvent* event, intptr_t)
{
    g_calls->append(IdOf(event) + u':' + QString::number(event->action));
    throw std::runtime_error("page failed");
}

// Shows a heading with the image-store id only.
int32_t HeadingProc(zaqOptionsPageEvent* event, intptr_t)
{
    // The count 9 covers the eight characters of the title and its terminating null.
    std::copy_n(u"Nagłówek", 9, event->title);
    event->iconId = u"Image/Plugin";
    return 0;
}

// A careless page: its window, holding a button with the id of OK, stays when it is told to go.
int32_t StayingProc(zaqOptionsPageEvent* event, intptr_t)
{
    // The window is built on the first show only, while userData is still 0; no action hides or
    // deletes it.
    if (event->action == zaqOptionsShow && event->page->userData == 0) {
        auto* pageWindow = new QWidget(static_cast<QWidget*>(event->hwndOptions));
        auto* button = new QPushButton(QStringLiteral("OK strony"), pageWindow);
        button->setGeometry(5, 5, 60, 20);
        // Giving the page's button the id of OK lets a test check that the window tells its own OK
        // apart from a page's control with the same id.
        CWnd::SetDlgCtrlID(button, IDOK);
        // Keeping the button in userData lets the test reach it through GetEntries.
        event->page->userData = reinterpret_cast<uintptr_t>(button);
    }
    return 0;
}

int32_t g_settingsSaved = 0;
// Hooked to ZAQ_EVENT_SETTINGS_SAVED in SetUp, so g_settingsSaved counts how often that event
// fired during one test.
int32_t CountSettingsSaved(zaqWParam, zaqLParam, void*)
{
    ++g_settingsSaved;
    return 0;
}

// Builds a page record whose caption is its id. It holds only pointers to the strings given, so
// they must stay alive while the record is used. A null parent puts the page under
// "ZAQ/Group/Plugz".
zaqOptionsPage Record(const char16_t* id, const char16_t* parent = nullptr, zaqOptionsPageProc proc = RecordingProc,
                      uint32_t flags = 0)
{
    zaqOptionsPage page{};
    page.size = sizeof(zaqOptionsPage);
    page.id = id;
    page.parent = parent;
    page.caption = id;
    page.flags = flags;
    page.proc = proc;
    return page;
}

// An owner value that the tests only pass and compare; it must be non-null, since the service
// refuses a zero owner.
const void* const kPlugin = reinterpret_cast<const void*>(0x1000);

class WndOptionsTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        // The fixture is set up first so that g_pEventManager exists before the counter is hooked.
        OptionsFixture::SetUp();
        g_calls = &calls;
        g_saveAnswer = 0;
        g_settingsSaved = 0;
        g_pEventManager->HookEvent(ZAQ_EVENT_SETTINGS_SAVED, CountSettingsSaved);
    }
    void TearDown() override
    {
        // The window is destroyed while g_calls still points at calls, because its destruction may
        // reach the recording procedures.
        if (options->GetSafeHwnd() != nullptr)
            options->DestroyWindow();
        options.reset();
        g_calls = nullptr;
        OptionsFixture::TearDown();
    }

    void Open()
    {
        // On failure, ASSERT_TRUE in a void helper ends only Open, not the calling test.
        ASSERT_TRUE(options->Create(CWndOptions::IDD, nullptr));
        // 900 by 600 is the size the layout test measures against.
        options->resize(900, 600);
        options->show();
    }

    const CVLCTreeNode* Node(const char* key) { return options->GetNavigation().FindItem(QString::fromLatin1(key)); }
    QString ParentOf(const char* key)
    {
        const CVLCTreeNode* node = Node(key);
        // Answers "<missing>" for an unknown key, "<top>" for a child of the tree's root, and
        // otherwise the parent's key.
        return node == nullptr                                     ? QStringLiteral("<missing>")
               : node->parent == options->GetNavigation().rootNode ? QStringLiteral("<top>")
                                                                   : node->parent->key;
    }

    QStringList calls;
    // Each test gets a fresh window object; TearDown releases it.
    std::unique_ptr<CWndOptions> options = std::make_unique<CWndOptions>();
};

} // namespace

TEST_F(WndOptionsTest, TheServiceRefusesANullOwnerOrRecordAndAddsOtherwise)
{
    RegisterAddOptionsPageService(*options);
    const zaqOptionsPage page = Record(u"P");
    // A zero owner is refused with 0, and so is a null record in the next call; neither adds an
    // entry.
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_ADD_OPTIONS_PAGE, 0, reinterpret_cast<zaqLParam>(&page)), 0);
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_ADD_OPTIONS_PAGE, reinterpret_cast<zaqWParam>(kPlugin), 0),
              0);
    EXPECT_TRUE(options->GetEntries().empty());
    // With both the owner and the record present the service answers 1. The entry takes that owner
    // and, with no parent given, the plugins group.
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_ADD_OPTIONS_PAGE, reinterpret_cast<zaqWParam>(kPlugin),
                                              reinterpret_cast<zaqLParam>(&page)),
              1);
    ASSERT_EQ(options->GetEntries().size(), 1u);
    EXPECT_EQ(options->GetEntries()[0].owner, kPlugin);
    EXPECT_EQ(options->GetEntries()[0].parent, QStringLiteral("ZAQ/Group/Plugz"));
}

TEST_F(WndOptionsTest, PagesGoUnderTheirGroupPluginsOrTheTopLevel)
{
    struct Case
    {
        const char16_t* parent;
        const char* expected;
    };
    // Null and empty parents both mean the plugins group, a known group is kept, and an unknown
    // group puts the page at the top level.
    const Case cases[] = {{nullptr, "ZAQ/Group/Plugz"},
                          {u"", "ZAQ/Group/Plugz"},
                          {u"ZAQ/Group/Network", "ZAQ/Group/Network"},
                          {u"Nobody/Group", "<top>"}};
    AddHostOptionPages(*options);
    Open();
    int index = 0;
    for (const Case& entry : cases) {
        // The ids are Page0 to Page3, one per case; each string lives until the end of its
        // iteration, past the AddPage call.
        const std::u16string id = u"Page" + QString::number(index++).toStdU16String();
        options->AddPage(Record(id.c_str(), entry.parent), kPlugin);
        EXPECT_EQ(ParentOf(QString::fromStdU16String(id).toLatin1().constData()), QLatin1String(entry.expected));
    }
    // Among the host pages, the SMS group sits at the top level and the avatar page sits under the
    // main group.
    EXPECT_EQ(ParentOf("ZAQ/Group/SMS"), QStringLiteral("<top>"));
    EXPECT_EQ(ParentOf("ZAQ/OPage/Avatar"), QStringLiteral("ZAQ/Group/Main"));
}

TEST_F(WndOptionsTest, WithSmsDisabledThereIsNoSmsGroupAndItsPagesGoToTheTop)
{
    // Set before AddHostOptionPages, so the host pages are added without the SMS group.
    store->SetInt(QStringLiteral("SMS/Disable"), 1);
    AddHostOptionPages(*options);
    options->AddPage(Record(u"SmsPage", u"ZAQ/Group/SMS"), kPlugin);
    Open();
    QStringList ids;
    for (const CWndOptions::Entry& entry : options->GetEntries())
        ids << entry.id;
    // The host entries keep their order and the plugin page follows them; no SMS entry appears.
    EXPECT_EQ(ids, QStringList({"ZAQ/Group/Main", "ZAQ/Group/Interface", "ZAQ/Group/Network", "ZAQ/Group/Plugz",
                                "ZAQ/OPage/CTL", "ZAQ/OPage/Avatar", "SmsPage"}));
    EXPECT_EQ(ParentOf("SmsPage"), QStringLiteral("<top>"));
}

TEST_F(WndOptionsTest, ActionsReachTheFirstOfTwoEntriesWithOneId)
{
    // Both records share the id "Twice"; only the first one, the recording procedure, should be
    // called.
    options->AddPage(Record(u"Twice"), kPlugin);
    options->AddPage(Record(u"Twice", nullptr, OtherProc), kPlugin);
    EXPECT_EQ(options->CallPage(QStringLiteral("Twice"), zaqOptionsSave), 0);
    // An unknown id answers 0 and calls nothing, so calls ends with only "Twice:4".
    EXPECT_EQ(options->CallPage(QStringLiteral("Nobody"), zaqOptionsSave), 0);
    EXPECT_EQ(calls, QStringList({"Twice:4"}));
}

TEST_F(WndOptionsTest, TheImageStoresIconWinsOverTheHandleForNodeAndHeading)
{
    // A 32 by 32 red icon used as the handle; pixels are sampled at 16,16, its centre.
    const QIcon red = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    }();
    zaqOptionsPage both = Record(u"Both", nullptr, HeadingProc);
    both.iconHandle = const_cast<QIcon*>(&red);
    both.iconId = u"Image/Plugin";
    zaqOptionsPage handleOnly = Record(u"Handle");
    handleOnly.iconHandle = const_cast<QIcon*>(&red);
    options->AddPage(both, kPlugin);
    options->AddPage(handleOnly, kPlugin);
    Open();
    ASSERT_NE(Node("Both")->icon, nullptr);
    // Green is the colour the test expects from the image store's "Image/Plugin", not the red of
    // the handle, so the id wins when both are set.
    EXPECT_EQ(Node("Both")->icon->Image().pixelColor(16, 16), QColor(Qt::green));
    ASSERT_NE(Node("Handle")->icon, nullptr);
    // With only a handle set, the handle's red icon is used.
    EXPECT_EQ(Node("Handle")->icon->Image().pixelColor(16, 16), QColor(Qt::red));

    // Selecting the page shows it, and HeadingProc then supplies the heading's title and
    // image-store icon.
    options->GetNavigation().SelectItem(QStringLiteral("Both"));
    EXPECT_EQ(options->GetHeadingTitle(), QStringLiteral("Nagłówek"));
    ASSERT_NE(options->GetHeadingIcon(), nullptr);
    EXPECT_EQ(options->GetHeadingIcon()->Image().pixelColor(16, 16), QColor(Qt::green));
}

TEST_F(WndOptionsTest, LaysOutThePageAreaAndTheButtonsAt900By600)
{
    options->AddPage(Record(u"A"), kPlugin);
    Open();
    options->GetNavigation().SelectItem(QStringLiteral("A"));
    calls.clear();
    // Resizing through 901 and back makes a real size change, although Open already set 900 by
    // 600, so the page area and buttons are laid out again.
    options->resize(900, 600);
    options->resize(901, 600);
    options->resize(900, 600);
    const CUIWin7Window::PageArea area = options->GetPageArea();
    // At 900 by 600 the page area starts at x 210, y 60. It is 900 − 210 = 690 wide and 490 high,
    // ending at y 550.
    EXPECT_EQ(QRect(area.left, area.top, area.width, area.height), QRect(210, 60, 690, 490));
    // Action 6 is what the shown page receives when the window lays it out again.
    EXPECT_TRUE(calls.contains(QStringLiteral("A:6"))) << "the shown page moves with the window";
    // The buttons sit 10 below the page area at y 560 and are 26 high. OK is at x 210, Apply at
    // 210 + 80 + 10 = 300, the progress bar at 300 + 80 + 10 = 390 with a width of 100, and Cancel
    // at 900 − 10 − 80 = 810.
    EXPECT_EQ(options->GetDlgItem(IDOK)->geometry(), QRect(210, 560, 80, 26));
    EXPECT_EQ(options->GetDlgItem(CWndOptions::IDC_APPLY)->geometry(), QRect(300, 560, 80, 26));
    EXPECT_EQ(options->GetDlgItem(CWndOptions::IDC_PROGRESS)->geometry(), QRect(390, 560, 100, 26));
    EXPECT_EQ(options->GetDlgItem(IDCANCEL)->geometry(), QRect(810, 560, 80, 26));
}

TEST_F(WndOptionsTest, ApplySavesEveryPageWithTheProgressAndStaysOpen)
{
    for (const char16_t* id : {u"A", u"B", u"C", u"D", u"E", u"F", u"G"})
        options->AddPage(Record(id), kPlugin);
    Open();
    QList<int> progress;
    QObject::connect(options->GetProgress(), &QProgressBar::valueChanged,
                     [&progress](int value) { progress << value; });
    calls.clear();
    // The command's low word is the control id, and a high word of 0 makes it a button click.
    options->SendMessage(WM_COMMAND, CWndOptions::IDC_APPLY, 0);
    // Each step is k times 100 / 7, truncated: 100/7 gives 14, 400/7 gives 57 and 700/7 gives 100.
    EXPECT_EQ(progress, QList<int>({14, 28, 42, 57, 71, 85, 100}));
    // Apply sends action 4 to each page in order, fires the settings-saved event once and leaves
    // the window open.
    EXPECT_EQ(calls, QStringList({"A:4", "B:4", "C:4", "D:4", "E:4", "F:4", "G:4"}));
    EXPECT_EQ(g_settingsSaved, 1);
    EXPECT_EQ(looks.size(), 1u);
    EXPECT_NE(options->GetSafeHwnd(), nullptr);
}

TEST_F(WndOptionsTest, SettingsConfirmedWithApplyOrOkAreOnTheDiskAtOnce)
{
    AddHostOptionPages(*options);
    Open();
    // The Qt button that a button control of the window or of its page shows.
    const auto control = [this](UINT id) -> QAbstractButton* {
        // Finds the child that carries the control id and answers the first button inside it, so
        // the id is expected on a widget that contains the Qt button.
        for (QWidget* child : options->findChildren<QWidget*>())
            if (CWnd::GetDlgCtrlID(child) == id)
                return child->findChild<QAbstractButton*>();
        return nullptr;
    };
    const auto onDisk = [this](const char* key) {
        // A separate store read from the profile folder's zaq.config shows what was written to
        // disk rather than what is in memory; -1 means the key is absent.
        CSettingsStore disk(profiles->GetProfileDir() + QStringLiteral("zaq.config"));
        disk.Load();
        int32_t value = -1;
        disk.GetInt(QString::fromLatin1(key), -1, value);
        return value;
    };
    QAbstractButton* updateDisable = control(CWndOptGeneral::IDC_UPDATE_DISABLE);
    // The test relies on the general page being the one shown after Open.
    ASSERT_NE(updateDisable, nullptr) << "the general page shows first";

    QTest::mouseClick(updateDisable, Qt::LeftButton);
    QTest::mouseClick(control(CWndOptions::IDC_APPLY), Qt::LeftButton);
    // Apply writes at once, so the checked box reads back from disk as 1.
    EXPECT_EQ(onDisk("Update/Disable"), 1);

    QTest::mouseClick(updateDisable, Qt::LeftButton);
    QTest::mouseClick(control(IDOK), Qt::LeftButton);
    // OK closes the window and writes the unchecked box as 0.
    EXPECT_EQ(options->GetSafeHwnd(), nullptr);
    EXPECT_EQ(onDisk("Update/Disable"), 0);
}

TEST_F(WndOptionsTest, OkStoppedByAPageKeepsTheWindowOpen)
{
    for (const char16_t* id : {u"A", u"B", u"C"})
        options->AddPage(Record(id), kPlugin);
    // Page B answers 1 to action 3, so OK stops after B and never calls C.
    g_saveAnswer = 1;
    Open();
    calls.clear();
    options->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(calls, QStringList({"A:3", "B:3"}));
    // Progress reached two of three pages: 2 times 100 / 3, truncated, is 66. No settings-saved
    // event fires and the window stays shown.
    EXPECT_EQ(options->GetProgress()->value(), 66);
    EXPECT_EQ(g_settingsSaved, 0);
    EXPECT_NE(options->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(options->isVisible());
}

TEST_F(WndOptionsTest, OkWithNoPageShownFiresTheEventAndCloses)
{
    AddHostOptionPages(*options);
    store->SetInt(QStringLiteral("UI/DescLimit"), 7);
    // The window is created but never shown.
    ASSERT_TRUE(options->Create(CWndOptions::IDD, nullptr));
    // The main group page gets zaqOptionsDestroy before OK, and the test then expects UI/DescLimit
    // to keep its 7.
    options->CallPage(QStringLiteral("ZAQ/Group/Main"), zaqOptionsDestroy);
    options->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(g_settingsSaved, 1);
    EXPECT_EQ(options->GetSafeHwnd(), nullptr);
    EXPECT_EQ(Int("UI/DescLimit"), 7) << "a page never shown saves nothing";
    ASSERT_EQ(looks.size(), 1u);
}

TEST_F(WndOptionsTest, APageThatThrowsIsLoggedAndStopsTheOk)
{
    options->AddPage(Record(u"A", nullptr, ThrowingProc), kPlugin);
    options->AddPage(Record(u"B"), kPlugin);
    Open();
    calls.clear();
    // A throw from a page procedure is caught: CallPage answers 0 and a warning is logged with the
    // action, 4.
    EXPECT_EQ(options->CallPage(QStringLiteral("A"), zaqOptionsSave), 0);
    options->SendMessage(WM_COMMAND, IDOK, 0);
    // OK sends action 3 to A, which throws again; B is never called and the window stays open.
    EXPECT_EQ(calls, QStringList({"A:4", "A:3"}));
    EXPECT_NE(options->GetSafeHwnd(), nullptr);
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("OPTW")),
              QStringList({"WARNING: Options page A failed (action 4)", "WARNING: Options page A failed (action 3)"}));
}

TEST_F(WndOptionsTest, CancelDestroysEveryPageAndTheWindowCanOpenAgain)
{
    options->AddPage(Record(u"A"), kPlugin);
    Open();
    // The QPointer becomes null once the first window's OK button is deleted.
    const QPointer<QWidget> firstOk = options->GetDlgItem(IDOK);
    calls.clear();
    options->SendMessage(WM_COMMAND, IDCANCEL, 0);
    // Cancel sends action 5 to every page and closes the window.
    EXPECT_EQ(calls, QStringList({"A:5"}));
    EXPECT_EQ(options->GetSafeHwnd(), nullptr);

    Open();
    QWidget* secondOk = options->GetDlgItem(IDOK);
    ASSERT_NE(secondOk, nullptr);
    // Reopening builds new buttons rather than reusing the old ones.
    EXPECT_NE(secondOk, firstOk.data());
    EXPECT_TRUE(secondOk->isVisible());
    // The old buttons are deleted later, so the posted deferred deletes are flushed before the
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstOk.isNull()) << "the closed window's buttons go once the click is over";
}

TEST_F(WndOptionsTest, APagesControlWithTheIdOfOkIsNotTakenForTheWindowsButton)
{
    options->AddPage(Record(u"Staying", nullptr, StayingProc), kPlugin);
    Open();
    options->GetNavigation().SelectItem(QStringLiteral("Staying"));
    // StayingProc kept its button in the first entry's userData.
    const auto* pageButton = reinterpret_cast<QWidget*>(options->GetEntries()[0].userData);
    ASSERT_NE(pageButton, nullptr);
    options->SendMessage(WM_COMMAND, IDCANCEL, 0);
    // The deferred deletes are flushed so the closed window's own buttons are gone before it opens
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Open();
    options->resize(900, 600);
    // The page's button keeps its own 5,5,60,20 instead of being laid out as OK at 210,560, and
    // the progress bar is still placed at 390,560.
    EXPECT_EQ(pageButton->geometry(), QRect(5, 5, 60, 20));
    EXPECT_EQ(options->GetProgress()->geometry(), QRect(390, 560, 100, 26));
}

TEST_F(WndOptionsTest, RemovingAModulesPagesDestroysAShownOneAndLeavesNoSelection)
{
    // A second owner value, whose page must survive the removal of kPlugin's pages.
    const void* const other = reinterpret_cast<const void*>(0x2000);
    options->AddPage(Record(u"A"), kPlugin);
    options->AddPage(Record(u"B"), other);
    options->AddPage(Record(u"C"), kPlugin);
    options->RemoveModulePages(kPlugin);
    // With no window open, the removal drops A and C without calling their procedures, leaving B.
    EXPECT_TRUE(calls.isEmpty()) << "without a window no page is told";
    ASSERT_EQ(options->GetEntries().size(), 1u);

    options->AddPage(Record(u"C"), kPlugin);
    Open();
    options->GetNavigation().SelectItem(QStringLiteral("C"));
    calls.clear();
    // With C shown, the removal sends it action 5, removes its node, keeps B and leaves nothing
    // selected.
    options->RemoveModulePages(kPlugin);
    EXPECT_EQ(calls, QStringList({"C:5"}));
    EXPECT_EQ(Node("C"), nullptr);
    EXPECT_NE(Node("B"), nullptr);
    EXPECT_EQ(options->GetNavigation().GetFirstSelected(options->GetNavigation().rootNode), nullptr);
}

TEST_F(WndOptionsTest, ThePlacementTakesTheMonitorOverlappedMost)
{
    const std::vector<CRect> monitors = {CRect(0, 0, 1000, 800), CRect(1000, 0, 2000, 800)};
    struct Case
    {
        int x, y, w, h;
        CRect expected;
    };
    // The rectangles are left, top, right, bottom. A window at 800,100 that is 650 wide overlaps
    // the first monitor by 200 and the second by 450, so it moves into the second at x 1000. At
    // 600,100 it overlaps the first by 400 and the second by 250, so it stays on the first and is
    // pulled left to end at 1000. At 5000,5000 it overlaps neither, so it goes to the first
    // monitor and ends at that monitor's corner, 1000,800.
    const Case cases[] = {
        {50, 50, 650, 500, CRect(50, 50, 700, 550)},
        {800, 100, 650, 500, CRect(1000, 100, 1650, 600)},  // mostly on the second monitor
        {600, 100, 650, 500, CRect(350, 100, 1000, 600)},   // mostly on the first
        {5000, 5000, 650, 500, CRect(350, 300, 1000, 800)}, // on none: the first, the primary
    };
    for (const Case& entry : cases)
        EXPECT_EQ(CWndOptions::PlacementRect(entry.x, entry.y, entry.w, entry.h, monitors), entry.expected)
            << entry.x << "," << entry.y;
}

TEST_F(WndOptionsTest, ThePositionIsKeptWhenTheWindowCloses)
{
    Open();
    // Moving the window after Open changes the rectangle that its destruction must store.
    options->move(120, 80);
    CRect rect;
    options->GetWindowRect(&rect);
    options->DestroyWindow();
    // Destroying the window stores its outer rectangle as Options/Pos/X, Y, W and H.
    EXPECT_EQ(QRect(Int("Options/Pos/X"), Int("Options/Pos/Y"), Int("Options/Pos/W"), Int("Options/Pos/H")),
              QRect(rect.left, rect.top, rect.Width(), rect.Height()));
}
