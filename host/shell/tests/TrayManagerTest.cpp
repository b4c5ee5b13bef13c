/*
 * Tests CTrayManager, which keeps tray-icon records by string id, turns them into NOTIFYICONDATAW
 * entries and dispatches the tray messages of those icons. Each test fills IconRecord structures,
 * passes their CTrayIconInfo to AddIcon, ModifyIcon or DeleteIcon, then drives OnTrayMessage
 * through Send, which looks up the icon's number by id. Icons with a callback report messages to
 * RecordingCallback, which copies the fields into the fixture's calls vector through g_calls.
 * SetPointerSources swaps the real cursor position and icon placement for the fixture's cursor and
 * place fields, so hover polling can be steered just by assigning them.
 */
#include "HostMenus.h"
#include "MenuManager.h"
#include "RegistryFixture.h"
#include "TrayManager.h"
#include "TrayTooltip.h"

#include "Wnd.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One callback invocation, with the notify fields copied so they can be checked after the notify
// structure is gone.
struct Call
{
    uint32_t message;
    QString id;
    CPoint point;
    QString userText;
    int32_t userInt;
    void* userData;
};
// Points at the fixture's calls only between SetUp and TearDown.
std::vector<Call>* g_calls = nullptr;

int RecordingCallback(TrayIconNotify* notify, intptr_t reserved)
{
    // The notify structure is expected to be 48 bytes, with a reserved argument of zero.
    EXPECT_EQ(notify->size, 48u);
    EXPECT_EQ(reserved, 0);
    g_calls->push_back({notify->message, QString::fromUtf16(notify->id), CPoint(notify->point.x, notify->point.y),
                        QString::fromUtf16(notify->userText), notify->userInt, notify->userData});
    return 0;
}

// An icon record whose strings live as long as it does.
struct IconRecord
{
    // Strings are kept in members so the pointers stored in info stay valid for as long as the
    // record lives.
    IconRecord(const QString& id, const QString& iconId, uint32_t flags)
        : idText(id.toStdU16String()), iconText(iconId.toStdU16String())
    {
        info.size = sizeof(CTrayIconInfo);
        info.flags = flags;
        info.id = idText.c_str();
        info.iconId = iconText.c_str();
    }
    void SetTip(const QString& tip)
    {
        tipText = tip.toStdU16String();
        info.tip = tipText.c_str();
    }
    void SetBalloon(const QString& title, const QString& text)
    {
        titleText = title.toStdU16String();
        balloonText = text.toStdU16String();
        info.balloonTitle = titleText.c_str();
        info.balloonText = balloonText.c_str();
    }

    std::u16string idText;
    std::u16string iconText;
    std::u16string tipText;
    std::u16string titleText;
    std::u16string balloonText;
    CTrayIconInfo info{};
};

class TrayManagerTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        g_calls = &calls;
        tray = std::make_unique<CTrayManager>(&window);
        // The second source reports the icon's rectangle and answers false while place is empty,
        // which is how a test says the icon has no known place.
        tray->SetPointerSources([this] { return cursor; },
                                [this](UINT, CRect* rect) {
                                    *rect = place;
                                    return !place.IsRectEmpty();
                                });
    }
    void TearDown() override
    {
        tray.reset();
        g_calls = nullptr;
        RegistryFixture::TearDown();
    }

    // Unknown ids give 0, which no icon uses, since numbering starts at 1.
    UINT Number(const QString& id) const
    {
        const NOTIFYICONDATAW* data = tray->GetIconData(id);
        return data != nullptr ? data->uID : 0;
    }
    bool Send(const QString& id, UINT mouseMessage)
    {
        // The icon's number goes in wParam and the mouse message in lParam.
        return tray->OnTrayMessage(CTrayManager::kTrayMessage, Number(id), static_cast<LPARAM>(mouseMessage));
    }
    IconRecord WithCallback(const QString& id, const QString& iconId, uint32_t behaviour)
    {
        IconRecord record(id, iconId, kTrayHasCallback | behaviour);
        record.info.callback = RecordingCallback;
        return record;
    }

    CWnd window;
    std::vector<Call> calls;
    std::unique_ptr<CTrayManager> tray;
    CPoint cursor{0, 0};
    CRect place;
};

QString FieldText(const char16_t* field)
{
    return QString::fromUtf16(field);
}

TEST_F(TrayManagerTest, IconsAreNumberedFromOneAndNumbersAreNeverReused)
{
    IconRecord first("a", "Image/A", 0);
    IconRecord second("b", "Image/B", 0);
    IconRecord third("c", "Image/C", 0);
    EXPECT_EQ(tray->AddIcon(&first.info), 1);
    // Numbering: a gets 1 and b gets 2; after a is deleted, c gets 3 rather than the freed 1.
    EXPECT_EQ(tray->AddIcon(&second.info), 1);
    EXPECT_EQ(tray->DeleteIcon(&first.info), 1);
    EXPECT_EQ(tray->AddIcon(&third.info), 1);
    EXPECT_EQ(Number("b"), 2u);
    EXPECT_EQ(Number("c"), 3u);
    EXPECT_EQ(tray->GetIconData("a"), nullptr);
    EXPECT_EQ(tray->GetIconData("c")->uCallbackMessage, 1029u);
    // The entry's window is the one given to the manager's constructor.
    EXPECT_EQ(tray->GetIconData("c")->hWnd, &window);
}

TEST_F(TrayManagerTest, AnIconWithTheImageOfAnExistingOneIsRefusedWhateverItsId)
{
    IconRecord first("ZAQ/Tray", "ZAQ/Icon/away", 0);
    IconRecord sameImage("ZAQ/Other", "ZAQ/Icon/away", 0);
    ASSERT_EQ(tray->AddIcon(&first.info), 1);
    // A refused add uses up no number: the next icon still gets 2.
    EXPECT_EQ(tray->AddIcon(&sameImage.info), 0);
    EXPECT_EQ(tray->GetIconData("ZAQ/Other"), nullptr);

    IconRecord nextIcon("ZAQ/NewEvents", "Image/Msg", 0);
    EXPECT_EQ(tray->AddIcon(&nextIcon.info), 1);
    EXPECT_EQ(Number("ZAQ/NewEvents"), 2u);
}

TEST_F(TrayManagerTest, UnknownIdsAreNeitherModifiedNorDeleted)
{
    IconRecord unknown("nothing", "Image/None", kTrayHasTip);
    unknown.SetTip("x");
    EXPECT_EQ(tray->ModifyIcon(&unknown.info), 0);
    EXPECT_EQ(tray->DeleteIcon(&unknown.info), 0);
    EXPECT_FALSE(tray->OnTrayMessage(CTrayManager::kTrayMessage, 7, WM_LBUTTONUP));
}

TEST_F(TrayManagerTest, ALongTipIsCutToItsFieldOnAddAndModifyAndTheBalloonStaysIntact)
{
    // A 200-character tip is cut to 127 characters, leaving room for the terminator in the
    // 128-character field; a 63-character title and a 255-character text fit, so the balloon is
    // kept whole.
    const QString longTip(200, u't');
    const QString title(63, u'T');
    const QString text(255, u'b');
    IconRecord record("tip", "Image/Tip", kTrayHasTip | kTrayHasBalloon);
    record.SetTip(longTip);
    record.SetBalloon(title, text);
    ASSERT_EQ(tray->AddIcon(&record.info), 1);
    const NOTIFYICONDATAW* data = tray->GetIconData("tip");
    EXPECT_EQ(FieldText(data->szTip), longTip.left(127));
    EXPECT_EQ(FieldText(data->szInfoTitle), title);
    EXPECT_EQ(FieldText(data->szInfo), text);
    // On add, NIF_MESSAGE is set along with the flags for the given fields.
    EXPECT_EQ(data->uFlags, NIF_MESSAGE | NIF_TIP | NIF_INFO);
    EXPECT_EQ(data->dwInfoFlags, NIIF_USER);

    IconRecord change("tip", "Image/Tip", kTrayHasTip);
    change.SetTip(QString(200, u'u'));
    ASSERT_EQ(tray->ModifyIcon(&change.info), 1);
    EXPECT_EQ(FieldText(data->szTip), QString(127, u'u'));
    EXPECT_EQ(FieldText(data->szInfoTitle), title);
    EXPECT_EQ(FieldText(data->szInfo), text);
    // A modification sets only the flags of the fields it gives, yet the earlier balloon text
    // stays in the entry.
    EXPECT_EQ(data->uFlags, NIF_TIP);
}

TEST_F(TrayManagerTest, OnlyTheFieldsMarkedAsGivenAreApplied)
{
    IconRecord record("icon", "Image/First", kTrayHasTip | kTrayLeftToggle | kTrayRightMenu);
    record.SetTip("first");
    ASSERT_EQ(tray->AddIcon(&record.info), 1);
    struct Case
    {
        uint32_t flags;
        UINT shellFlags;
        QString tip;
    };
    // Every change carries a tip of "second", but the tip changes only in the kTrayHasTip case and
    // stays "second" afterwards; uFlags mirrors only what each change marks as given.
    const Case cases[] = {
        {kTrayHasIcon, NIF_ICON, "first"},
        {kTrayHasBalloon, NIF_INFO, "first"},
        {kTrayHasTip, NIF_TIP, "second"},
        {0, 0, "second"},
    };
    for (const Case& test : cases) {
        IconRecord change("icon", "Image/Second", test.flags);
        change.SetTip("second");
        change.SetBalloon("b", "c");
        ASSERT_EQ(tray->ModifyIcon(&change.info), 1);
        const NOTIFYICONDATAW* data = tray->GetIconData("icon");
        EXPECT_EQ(data->uFlags, test.shellFlags) << test.flags;
        EXPECT_EQ(FieldText(data->szTip), test.tip) << test.flags;
    }
    // Without the replace bit the behaviour stays: the left click still toggles.
    window.hide();
    // Without kTrayReplaceBehaviour the left-toggle behaviour survives, so the click shows the
    // hidden window.
    IconRecord keep("icon", "Image/Second", 0);
    ASSERT_EQ(tray->ModifyIcon(&keep.info), 1);
    Send("icon", WM_LBUTTONUP);
    EXPECT_TRUE(window.isVisible());
    IconRecord replace("icon", "Image/Second", kTrayReplaceBehaviour);
    ASSERT_EQ(tray->ModifyIcon(&replace.info), 1);
    // With the behaviour replaced by none, this click no longer toggles; if it still did, the
    // window would be hidden again.
    Send("icon", WM_LBUTTONUP);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(TrayManagerTest, LeftClickTogglesTheMainWindowOnlyWithItsBehaviourFlag)
{
    IconRecord toggling("toggle", "Image/T", kTrayLeftToggle);
    IconRecord plain("plain", "Image/P", 0);
    tray->AddIcon(&toggling.info);
    tray->AddIcon(&plain.info);
    window.hide();
    // A message for a known icon is reported as handled even when the icon has no behaviour for
    // it.
    EXPECT_TRUE(Send("plain", WM_LBUTTONUP));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(Send("toggle", WM_LBUTTONUP));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Send("toggle", WM_LBUTTONUP));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(Send("toggle", WM_RBUTTONUP));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TrayManagerTest, RightClickAndTheMenuKeyOpenTheTrayMenuOnlyWithItsBehaviourFlag)
{
    CMenuManager menus;
    g_pMenuManager = &menus;
    AddHostMenus(menus, {});
    IconRecord withMenu("menu", "Image/M", kTrayRightMenu);
    IconRecord plain("plain", "Image/P", kTrayLeftToggle);
    tray->AddIcon(&withMenu.info);
    tray->AddIcon(&plain.info);
    const QMenu* trayMenu = menus.FindMenu("ZAQ/Menu/TrayMenu")->GetSafeHmenu();

    std::vector<const QWidget*> opened;
    // Opening the menu blocks, so a timer polling every 20 ms records and closes any active popup;
    // the 60 ms wait gives it time to fire.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened.push_back(popup);
            popup->close();
        }
    });
    closer.start(20);
    const auto openedBy = [&](const QString& id, UINT message) {
        opened.clear();
        Send(id, message);
        QTest::qWait(60);
        return opened;
    };
    EXPECT_EQ(openedBy("menu", WM_RBUTTONUP), std::vector<const QWidget*>{trayMenu});
    EXPECT_EQ(openedBy("menu", WM_CONTEXTMENU), std::vector<const QWidget*>{trayMenu});
    // An icon without kTrayRightMenu opens nothing on right click, and a left click never opens
    // the menu.
    EXPECT_TRUE(openedBy("plain", WM_RBUTTONUP).empty());
    EXPECT_TRUE(openedBy("menu", WM_LBUTTONUP).empty());
    closer.stop();
    RemoveHostMenus();
    g_pMenuManager = nullptr;
}

TEST_F(TrayManagerTest, TheTrayMenuTakesThePlaceOfTheHoverTipUntilThePointerMovesAgain)
{
    CMenuManager menus;
    g_pMenuManager = &menus;
    AddHostMenus(menus, {});
    CTrayTooltip tip(&window);
    IconRecord record("own", "Image/O", kTrayHasCallback | kTrayRightMenu);
    record.info.callback = CTrayTooltip::TrayProc;
    record.info.userData = &tip;
    tray->AddIcon(&record.info);
    // The pointer is placed inside the icon's rectangle, so the move starts hover polling and the
    // tip shows within 500 ms.
    place = CRect(100, 100, 124, 124);
    cursor = CPoint(110, 110);
    Send("own", WM_MOUSEMOVE);
    QTest::qWait(500);
    ASSERT_TRUE(tip.ToolTip().IsVisible());

    // The menu stays open over several polls of the hover, with the pointer still over the icon.
    int pollsWithMenu = 0;
    bool tipBesideMenu = false;
    QTimer watch;
    // Counts polls while the menu is open and closes it on the 30th, about 600 ms at 20 ms each,
    // noting whether the tip ever showed beside it.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr)
            return;
        tipBesideMenu = tipBesideMenu || tip.ToolTip().IsVisible();
        if (++pollsWithMenu == 30)
            popup->close();
    });
    watch.start(20);
    // Returns only after the watch closes the menu.
    Send("own", WM_RBUTTONUP);
    watch.stop();
    EXPECT_EQ(pollsWithMenu, 30);
    EXPECT_FALSE(tipBesideMenu);
    QTest::qWait(500);
    // After the menu, the pointer is still over the icon, but only a new WM_MOUSEMOVE brings the
    // tip back.
    EXPECT_FALSE(tip.ToolTip().IsVisible()) << "the tip comes back only with the next move";
    Send("own", WM_MOUSEMOVE);
    QTest::qWait(500);
    EXPECT_TRUE(tip.ToolTip().IsVisible());
    tip.Hide();
    RemoveHostMenus();
    g_pMenuManager = nullptr;
}

TEST_F(TrayManagerTest, EveryMessageOfAKnownIconReachesItsCallbackWithTheIconsFields)
{
    IconRecord record = WithCallback("cb", "Image/C", 0);
    const std::u16string userText = u"dane";
    record.info.userText = userText.c_str();
    record.info.userInt = 42;
    int userData = 0;
    record.info.userData = &userData;
    tray->AddIcon(&record.info);
    // The point reported to the callback comes from the cursor source.
    cursor = CPoint(300, 400);

    EXPECT_TRUE(Send("cb", WM_LBUTTONUP));
    EXPECT_TRUE(Send("cb", WM_LBUTTONDBLCLK));
    // A message other than kTrayMessage is not handled and never reaches the callback, so only two
    // calls are recorded.
    EXPECT_FALSE(tray->OnTrayMessage(CTrayManager::kTrayMessage + 1, Number("cb"), WM_LBUTTONUP));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].message, WM_LBUTTONUP);
    EXPECT_EQ(calls[1].message, WM_LBUTTONDBLCLK);
    EXPECT_EQ(calls[0].id, "cb");
    EXPECT_EQ(calls[0].point, CPoint(300, 400));
    EXPECT_EQ(calls[0].userText, "dane");
    EXPECT_EQ(calls[0].userInt, 42);
    EXPECT_EQ(calls[0].userData, &userData);

    // A callback given later by modification is called from then on.
    IconRecord plain("plain", "Image/P", 0);
    tray->AddIcon(&plain.info);
    // Without a callback, nothing is recorded; after the modification sets kTrayHasCallback and a
    // callback, the same click is recorded.
    Send("plain", WM_LBUTTONUP);
    EXPECT_EQ(calls.size(), 2u);
    IconRecord later = WithCallback("plain", "Image/P", 0);
    tray->ModifyIcon(&later.info);
    Send("plain", WM_LBUTTONUP);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].id, "plain");
}

TEST_F(TrayManagerTest, HoveringReportsOneBeginAndOneEndAndThePollStopsOutside)
{
    IconRecord record = WithCallback("hover", "Image/H", 0);
    tray->AddIcon(&record.info);
    place = CRect(100, 100, 124, 124);
    cursor = CPoint(110, 110);
    // Leaves out the raw WM_MOUSEMOVE calls, keeping only the hover begin and end reports.
    const auto hoverMessages = [this] {
        std::vector<uint32_t> messages;
        for (const Call& call : calls)
            if (call.message != WM_MOUSEMOVE)
                messages.push_back(call.message);
        return messages;
    };

    Send("hover", WM_MOUSEMOVE);
    QTest::qWait(700);
    EXPECT_EQ(hoverMessages(), std::vector<uint32_t>{kTrayHoverBegan});
    // A further move while already hovering does not report a second begin.
    Send("hover", WM_MOUSEMOVE);
    QTest::qWait(300);
    EXPECT_EQ(hoverMessages(), std::vector<uint32_t>{kTrayHoverBegan});

    // Moving the cursor outside the place ends the hover, reported once with the outside point.
    cursor = CPoint(500, 500);
    QTest::qWait(700);
    EXPECT_EQ(hoverMessages(), (std::vector<uint32_t>{kTrayHoverBegan, kTrayHoverEnded}));
    EXPECT_EQ(calls.back().point, CPoint(500, 500));
    // Moving back in without a new WM_MOUSEMOVE reports nothing, because polling stopped when the
    // cursor left.
    cursor = CPoint(110, 110);
    QTest::qWait(500);
    EXPECT_EQ(hoverMessages().size(), 2u) << "the poll ends once the cursor has left";
}

TEST_F(TrayManagerTest, WithoutAPlaceForTheIconNothingIsReported)
{
    IconRecord record = WithCallback("hover", "Image/H", 0);
    tray->AddIcon(&record.info);
    cursor = CPoint(110, 110);
    Send("hover", WM_MOUSEMOVE);
    QTest::qWait(500);
    // With place left empty the icon has no rectangle, so no hover is reported; only the move
    // message itself reaches the callback.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, WM_MOUSEMOVE);
}

TEST_F(TrayManagerTest, TheStatusImageGoesToTheOwnIcon)
{
    IconRecord own("ZAQ/Tray", "ZAQ/Icon/unavailable", kTrayHasIcon);
    tray->AddIcon(&own.info);
    // The status image goes to the icon with id "ZAQ/Tray", replacing its image, so image
    // uniqueness now applies to the new image and no longer to the old one.
    tray->ShowStatusImage("ZAQ/Icon/away");
    // The own icon now carries the away image, so a second icon with it is refused and the old image is free.
    IconRecord away("other", "ZAQ/Icon/away", 0);
    EXPECT_EQ(tray->AddIcon(&away.info), 0);
    IconRecord unavailable("other", "ZAQ/Icon/unavailable", 0);
    EXPECT_EQ(tray->AddIcon(&unavailable.info), 1);
    // After the status image change, the entry is marked as changed in its icon only.
    EXPECT_EQ(tray->GetIconData("ZAQ/Tray")->uFlags, NIF_ICON);
}

} // namespace
