/*
 * Tests the tray notification popups. Requests go in through the standard-notify service,
 * CTraySupport::ShowStandardNotify and ShowContactNotify, and the tests check what the popups and
 * their CNotifySlots placement look like. Each test gets a fresh CTraySupport, a settings store in
 * a temporary folder and a sound hook. Those three are wired in SetUp through the global
 * settings-store pointer and the event manager, and TearDown unwinds them. Plain callback
 * functions report into vectors owned by the fixture, through file-level pointers that are valid
 * only between SetUp and TearDown.
 */
#include "EventManager.h"
#include "FunctionManager.h"
#include "HostTable.h"
#include "NotifySlots.h"
#include "OtherThread.h"
#include "PluginEntry.h"
#include "RegistryFixture.h"
#include "SettingsStore.h"
#include "TraySupport.h"

#include "XImage.h"

#include "zaq/zaqContact.h"
#include "zaq/zaqNotify.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Callbacks are free functions with no context argument, so they reach the current test's vectors
// through these pointers, which SetUp sets and TearDown clears.
std::vector<int32_t>* g_events = nullptr;
struct Sound
{
    int32_t kind;
    QString contactId;
};
std::vector<Sound>* g_sounds = nullptr;

// Stands as a popup's click procedure and records each event code in order; it also checks that
// the popup hands back the userData marker that Notify set.
intptr_t RecordingProc(zaqNotifyEvent* event, intptr_t reserved)
{
    EXPECT_EQ(event->size, 16u);
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(event->userData, reinterpret_cast<void*>(0x1234));
    g_events->push_back(event->event);
    return 0;
}

// wParam carries the sound event; a missing contact or contact id is recorded as a null QString,
// so tests can tell standard popups from contact popups.
int SoundHook(zaqWParam wParam, zaqLParam, void*)
{
    const auto* sound = reinterpret_cast<const zaqSoundEvent*>(wParam);
    g_sounds->push_back({sound->kind, sound->contact != nullptr && sound->contact->contactId != nullptr
                                          ? QString::fromUtf16(sound->contact->contactId)
                                          : QString()});
    return 0;
}

QRect Screen()
{
    return QGuiApplication::primaryScreen()->geometry();
}

class TraySupportTest : public RegistryFixture
{
protected:
    // The settings store must exist and be published globally before CTraySupport is built, and
    // the full-screen probe is replaced by one that reads the fixture's flag so tests can switch
    // it per case.
    void SetUp() override
    {
        RegistryFixture::SetUp();
        g_events = &events;
        g_sounds = &sounds;
        store = std::make_unique<CSettingsStore>(folder.filePath("zaq.config"));
        g_pSettingsStore = store.get();
        g_pEventManager->HookEvent(ZAQ_EVENT_SOUND, SoundHook);
        support = std::make_unique<CTraySupport>();
        support->SetFullScreenTest([this] { return fullScreen; });
    }
    // Undoes SetUp in reverse: the popups' owner goes first, and only then are the globals it may
    // reach cleared.
    void TearDown() override
    {
        support.reset();
        g_pSettingsStore = nullptr;
        store.reset();
        g_events = nullptr;
        g_sounds = nullptr;
        RegistryFixture::TearDown();
    }

    // Builds a zaqNotify on the stack and sends it through the function manager, as a plugin
    // would; the result is 1 when a popup was made and 0 when it was suppressed.
    static zaqResult Notify(const char16_t* title, const char16_t* text, uint32_t flags = 0,
                            zaqNotifyProc onClick = nullptr)
    {
        zaqNotify notify{};
        notify.size = sizeof(zaqNotify);
        notify.title = title;
        notify.text = text;
        notify.flags = flags;
        notify.onClick = onClick;
        notify.userData = reinterpret_cast<void*>(0x1234);
        return g_pFunctionManager->CallService(ZAQ_SERVICE_SHOW_STANDARD_NOTIFY, reinterpret_cast<zaqWParam>(&notify),
                                               0);
    }
    // OpenPopups keeps creation order, so back() is the newest popup; nullptr when none is open.
    CTrayTemplate* Last() const { return support->OpenPopups().empty() ? nullptr : support->OpenPopups().back(); }
    // Turns the window's left/top/right/bottom rectangle into a QRect with width and height.
    static QRect Place(CTrayTemplate* popup)
    {
        CRect rect;
        popup->GetWindowRect(&rect);
        return QRect(rect.left, rect.top, rect.Width(), rect.Height());
    }

    QTemporaryDir folder;
    std::unique_ptr<CSettingsStore> store;
    std::unique_ptr<CTraySupport> support;
    bool fullScreen = false;
    std::vector<int32_t> events;
    std::vector<Sound> sounds;
};

// Trace: the first argument less the second is 40, plus 16 gives a 56-high reserved band, and a
// gap of 5 puts the first slot at 61..107, that is 973 from the top. Each next slot starts 5 past
// the previous end. Keys rise by one per Take and a released key is not handed out again.
TEST(NotifySlotsTest, PopupsStackUpwardsAboveTheTaskbarAndAFreedGapIsRefilled)
{
    CNotifySlots slots(1080, 1040);
    struct Expected
    {
        int start;
        int end;
        int32_t key;
    };
    const auto check = [](const CNotifySlots::Slot& slot, const Expected& expected) {
        EXPECT_EQ(slot.start, expected.start);
        EXPECT_EQ(slot.end, expected.end);
        EXPECT_EQ(slot.key, expected.key);
    };
    const CNotifySlots::Slot first = slots.Take(46);
    check(first, {61, 107, 1});
    EXPECT_EQ(1080 - first.end, 973);
    check(slots.Take(24), {112, 136, 2});
    check(slots.Take(46), {141, 187, 3});
    // Freeing key 2 opens 112..136, which the next 24-high request fits exactly, while the 46-high
    // one after it goes above 187.
    slots.Release(2);
    check(slots.Take(24), {112, 136, 4});
    check(slots.Take(46), {192, 238, 5});
    slots.Release(1);
    // The freed gap between the taskbar band and the next popup holds a popup of its height or less.
    check(slots.Take(24), {61, 107, 6});
}

// Heights are 46 with a text line and 24 without; a null and an empty text both count as none.
// Each bottom is measured up from the screen's bottom: the taskbar band plus 16, then 5 before
// each popup.
TEST_F(TraySupportTest, PopupsStandAtTheBottomRightOneAboveTheOtherWithTheirHeights)
{
    EXPECT_EQ(Notify(u"Pierwszy", u"druga linia"), 1);
    EXPECT_EQ(Notify(u"Drugi", nullptr), 1);
    EXPECT_EQ(Notify(u"Trzeci", u""), 1);
    ASSERT_EQ(support->OpenPopups().size(), 3u);
    const int reserved = Screen().height() - QGuiApplication::primaryScreen()->availableGeometry().height() + 16;
    const int expectedBottom[] = {reserved + 5 + 46, reserved + 5 + 46 + 5 + 24, reserved + 5 + 46 + 5 + 24 + 5 + 46};
    const int expectedHeight[] = {46, 24, 46};
    for (size_t index = 0; index < 3; ++index) {
        CTrayTemplate* popup = support->OpenPopups()[index];
        const QRect place = Place(popup);
        EXPECT_EQ(place.top(), Screen().height() - expectedBottom[index]) << index;
        EXPECT_EQ(place.height(), expectedHeight[index]) << index;
        // The left edge is read before any paint has sized the popup.
        EXPECT_EQ(place.left(), Screen().width() - 105) << index;
        EXPECT_TRUE(popup->isVisible());
        EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(popup->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    }
    EXPECT_TRUE(support->OpenPopups()[0]->GetContent().showText);
    EXPECT_FALSE(support->OpenPopups()[1]->GetContent().showText);
    ASSERT_EQ(sounds.size(), 3u);
    // Standard popups play sound kind 3 with no contact.
    EXPECT_EQ(sounds[0].kind, 3);
    EXPECT_EQ(sounds[0].contactId, QString());
}

// The width is set on the first paint, so grab() forces one. A 300-character title is clamped to
// 400, and both popups end 10 pixels short of the screen's right edge.
TEST_F(TraySupportTest, TheFirstPaintFitsTheWidthToTheTextsUpTo400AndKeepsTheRightEdgeOffTheScreensEdge)
{
    Notify(u"Krótki", nullptr);
    CTrayTemplate* shortOne = Last();
    Notify(QString(300, u'W').toStdU16String().c_str(), u"opis");
    CTrayTemplate* longOne = Last();
    shortOne->grab();
    longOne->grab();
    const QRect shortPlace = Place(shortOne);
    const QRect longPlace = Place(longOne);
    EXPECT_LT(shortPlace.width(), 100);
    EXPECT_GT(shortPlace.width(), 10);
    EXPECT_EQ(longPlace.width(), 400);
    EXPECT_EQ(shortPlace.left() + shortPlace.width(), Screen().width() - 10);
    EXPECT_EQ(longPlace.left() + longPlace.width(), Screen().width() - 10);
    EXPECT_EQ(longPlace.height(), 46);
}

TEST_F(TraySupportTest, LineBreaksOfTheTextBecomeBlanks)
{
    Notify(u"Tytuł", u"a\r\nb");
    EXPECT_EQ(Last()->GetContent().text, QStringLiteral("a  b"));
}

// Trace of the table: full screen alone suppresses only when NoInFullScreen is set, and flag 1
// lifts that; Disable suppresses even with flag 1. Whenever no popup is shown, no sound is played
// either.
TEST_F(TraySupportTest, DisableWinsOverTheFullScreenBypassAndFullScreenSuppressionHonoursIt)
{
    struct Case
    {
        int32_t disable;
        int32_t noInFullScreen;
        bool fullScreen;
        uint32_t flags;
        zaqResult shown;
    };
    const Case cases[] = {
        {0, 0, true, 0, 1}, {0, 1, false, 0, 1}, {0, 1, true, 0, 0},
        {0, 1, true, 1, 1}, {1, 0, false, 1, 0}, {1, 1, true, 1, 0},
    };
    for (const Case& test : cases) {
        store->SetInt("IF/TN/Disable", test.disable);
        store->SetInt("IF/TN/NoInFullScreen", test.noInFullScreen);
        fullScreen = test.fullScreen;
        sounds.clear();
        const size_t before = support->OpenPopups().size();
        EXPECT_EQ(Notify(u"x", nullptr, test.flags), test.shown) << test.disable << test.noInFullScreen << test.flags;
        EXPECT_EQ(support->OpenPopups().size() - before, static_cast<size_t>(test.shown));
        EXPECT_EQ(sounds.size(), static_cast<size_t>(test.shown)) << "no sound for a suppressed popup";
    }
    const size_t slotsBefore = support->Slots().Slots().size();
    store->SetInt("IF/TN/Disable", 1);
    const zaqContactId contact{};
    // The contact path honours Disable too, and returns 0 without reserving a slot.
    EXPECT_EQ(support->ShowContactNotify(nullptr, "Ala", nullptr, &contact, "jest"), 0);
    EXPECT_EQ(support->Slots().Slots().size(), slotsBefore) << "a suppressed popup takes no slot";
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_SHOW_STANDARD_NOTIFY, 0, 0), 1);
}

// A left press reports Clicked then Closed. The close timer and a right click report only Closed,
// and every path removes the popup from OpenPopups.
TEST_F(TraySupportTest, AClickGivesEventOneThenTwoWhileTheOtherWaysOfClosingGiveOnlyTwo)
{
    Notify(u"Klik", nullptr, 0, RecordingProc);
    CTrayTemplate* clicked = Last();
    QTest::mousePress(clicked, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(events, (std::vector<int32_t>{zaqNotifyClicked, zaqNotifyClosed}));
    EXPECT_TRUE(support->OpenPopups().empty());

    events.clear();
    Notify(u"Czas", nullptr, 0, RecordingProc);
    Last()->SendMessage(WM_TIMER, CTrayTemplate::kCloseTimer);
    EXPECT_EQ(events, std::vector<int32_t>{zaqNotifyClosed});

    events.clear();
    Notify(u"Prawy", nullptr, 0, RecordingProc);
    QTest::mouseClick(Last(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(events, std::vector<int32_t>{zaqNotifyClosed});
    EXPECT_TRUE(support->OpenPopups().empty());
    // Only the reserved band is left, and the closed windows' objects go shortly after.
    EXPECT_EQ(support->Slots().Slots().size(), 1u);
    // Lets the deferred deletions run before TearDown destroys the support object.
    QTest::qWait(300);
}

// At 7 s the popup must still be open and silent; the wait that follows allows up to 5 s more for
// the 7.5 s timer.
TEST_F(TraySupportTest, APopupClosesByItselfAfterSevenAndAHalfSecondsTellingOnlyThatItClosed)
{
    Notify(u"Sam", u"się zamknie", 0, RecordingProc);
    QTest::qWait(7000);
    EXPECT_EQ(support->OpenPopups().size(), 1u);
    EXPECT_TRUE(events.empty());
    // The timer starts when the popup is shown, which a loaded machine may do late.
    QTRY_VERIFY_WITH_TIMEOUT(support->OpenPopups().empty(), 5000);
    EXPECT_EQ(events, std::vector<int32_t>{zaqNotifyClosed});
}

// Trace of the table: a popup is 46 high when it shows a description or an avatar, otherwise 24.
// UseDesc 0 hides a non-empty text, UseAvatar 0 hides a real image, and an empty image is never
// shown. Contact popups play kind 3 with the contact's id.
TEST_F(TraySupportTest, ContactPopupsShowTheirTextAndAvatarAsTheSettingsSay)
{
    const CxImage wide(QImage(64, 32, QImage::Format_ARGB32));
    const CxImage empty;
    const std::u16string id = u"ala@tlen.pl";
    zaqContactId contact{};
    contact.contactId = id.c_str();
    struct Case
    {
        int32_t useDesc;
        int32_t useAvatar;
        const CxImage* avatar;
        QString text;
        int height;
        bool avatarShown;
    };
    const Case cases[] = {
        {1, 1, nullptr, "", 24, false}, {1, 1, nullptr, "opis", 46, false}, {0, 1, nullptr, "opis", 24, false},
        {1, 1, &wide, "", 46, true},    {1, 0, &wide, "", 24, false},       {1, 1, &empty, "", 24, false},
    };
    for (const Case& test : cases) {
        store->SetInt("IF/TN/UseDesc", test.useDesc);
        store->SetInt("IF/TN/UseAvatar", test.useAvatar);
        sounds.clear();
        EXPECT_EQ(support->ShowContactNotify(nullptr, "Ala", test.avatar, &contact, test.text), 1);
        EXPECT_EQ(Place(Last()).height(), test.height) << test.useDesc << test.useAvatar << test.text.size();
        EXPECT_EQ(Last()->GetContent().showAvatar, test.avatarShown);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].kind, 3);
        EXPECT_EQ(sounds[0].contactId, "ala@tlen.pl");
        // Paints each popup so that drawing runs with every combination.
        Last()->grab();
    }
}

// The image is deleted before the first paint, so the 16x16 size seen afterwards must come from
// the popup's own copy.
TEST_F(TraySupportTest, AnImageObjectIsCopiedSoTheCallerMayFreeItAtOnce)
{
    auto* image = new CxImage(QImage(16, 16, QImage::Format_ARGB32));
    zaqNotify notify{};
    notify.size = sizeof(zaqNotify);
    notify.title = u"Obrazek";
    notify.image = image;
    notify.imageKind = zaqNotifyImageObject;
    support->ShowStandardNotify(&notify);
    delete image;
    Last()->grab();
    EXPECT_EQ(Last()->GetContent().image.size(), QSize(16, 16));

    // A store id that names no image leaves the popup with a null image, not a failed call.
    notify.image = u"Image/Unknown";
    notify.imageKind = zaqNotifyImageStoreId;
    support->ShowStandardNotify(&notify);
    EXPECT_TRUE(Last()->GetContent().image.isNull());
}

TEST_F(TraySupportTest, AWorkerThreadsCallIsAnsweredAtOnceAndThePopupIsMadeOnTheUserInterfaceThread)
{
    zaqResult result = -1;
    // The user-interface thread waits for the worker without turning its event loop.
    FinishOnAnotherThread("the worker's call answered while this thread runs no events", [&result] {
        std::u16string title = u"Z wątku";
        result = Notify(title.c_str(), u"tekst", 0, RecordingProc);
        // Overwriting the caller's title after the call returns shows that the text was captured
        // during the call.
        title.assign(title.size(), u'#');
    });
    EXPECT_EQ(result, 1);
    // The popup is queued to the user-interface thread, so it appears only once that thread
    // processes events.
    EXPECT_TRUE(support->OpenPopups().empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(support->OpenPopups().size(), 1u);
    EXPECT_EQ(Last()->GetContent().title, QStringLiteral("Z wątku"));
    EXPECT_EQ(Last()->thread(), QCoreApplication::instance()->thread());

    store->SetInt("IF/TN/Disable", 1);
    FinishOnAnotherThread("the suppressed call answered while this thread runs no events",
                          [&result] { result = Notify(u"nie", nullptr); });
    // A suppressed call from a worker is also answered with 0 without waiting for the
    // user-interface thread.
    EXPECT_EQ(result, 0);
}

TEST_F(TraySupportTest, AStoppedPluginsPopupForgetsItsProcedureAndStillDrawsItsCopiedImage)
{
    CPluginEntry plugin;
    ASSERT_EQ(plugin.LoadFrom(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + "/zaq_test_notify_plugin.plug"), 1);
    // Starting the test plugin makes it show one popup with a click procedure.
    ASSERT_EQ(plugin.Start(1, HostTable()), 1);
    ASSERT_EQ(support->OpenPopups().size(), 1u);
    CTrayTemplate* popup = Last();
    EXPECT_NE(popup->GetContent().onClick, nullptr);

    // Stopping the plugin clears the procedure, so the later click closes the popup without
    // calling into the plugin; painting still works because the image was copied.
    plugin.Stop(2);
    EXPECT_EQ(popup->GetContent().onClick, nullptr);
    popup->grab();
    QTest::mousePress(popup, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(support->OpenPopups().empty());
}

} // namespace
