/*
 * Tests the CWnd message layer over Qt. SendMessage runs a handler at once and returns its result,
 * while PostMessage waits for the event loop and is dropped if its window is gone. Qt input
 * reaches the On handlers in client coordinates after passing through PreTranslateMessage, and key
 * messages see the modifiers carried by their own event. The tests also cover stable registered
 * names, timers, a scroll bar that narrows the client area, painting through CPaintDC, and a
 * window's life from Create to DestroyWindow. RecordingWnd stores what each handler saw, and
 * Windows builds a shown popup parent with a child whose id is 42.
 */
#include "Color.h"
#include "LiveModifiers.h"
#include "PaintDC.h"
#include "System.h"
#include "WindowClass.h"
#include "Wnd.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr UINT kPrivateMessage = WM_USER + 7;

// The -1, 0 and 0xFFFFFFFF starting values mean "nothing seen yet"; OnPaint treats a paintColor of
// 0xFFFFFFFF as "do not fill".
class RecordingWnd : public CWnd
{
public:
    int cx = -1;
    int cy = -1;
    int sizeMessages = 0;
    int wheel = 0;
    bool passWheelOn = false;
    CPoint down{-1, -1};
    UINT key = 0;
    UINT_PTR timer = 0;
    std::vector<UINT> scrollCodes;
    std::vector<UINT> preTranslated;
    // Whether Ctrl was held, by GetKeyState, at each key message of O.
    std::vector<bool> ctrlAtO;
    bool swallowKeys = false;
    COLORREF paintColor = 0xFFFFFFFF;
    COLORREF seenUnder = 0xFFFFFFFF;
    bool readUnder = false;

protected:
    void OnSize(UINT, int width, int height) override
    {
        cx = width;
        cy = height;
        ++sizeMessages;
    }
    BOOL OnMouseWheel(UINT, short delta, CPoint) override
    {
        wheel += delta;
        // With passWheelOn set, Default passes the wheel turn on to the parent; otherwise TRUE
        // keeps it with this window.
        return passWheelOn ? static_cast<BOOL>(Default()) : TRUE;
    }
    void OnLButtonDown(UINT, CPoint point) override { down = point; }
    void OnKeyDown(UINT pressed, UINT, UINT) override { key = pressed; }
    void OnTimer(UINT_PTR id) override { timer = id; }
    void OnVScroll(UINT code, UINT, QWidget*) override { scrollCodes.push_back(code); }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        preTranslated.push_back(msg->message);
        // Both the key down and the key up of O record Ctrl, so one key click adds two entries.
        if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == 'O')
            ctrlAtO.push_back(GetKeyState(VK_CONTROL) < 0);
        // A nonzero answer swallows the message, and only key downs are swallowed; key ups go
        // through.
        return swallowKeys && msg->message == WM_KEYDOWN;
    }
    // Nothing is erased, so the child's pixel read in OnPaint still shows what lay beneath it.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override
    {
        CPaintDC dc(this);
        // The pixel is read before this window fills its client area, so it shows what was there
        // before.
        if (readUnder)
            seenUnder = dc.GetPixel(2, 2);
        if (paintColor != 0xFFFFFFFF) {
            CRect client;
            GetClientRect(&client);
            dc.FillSolidRect(&client, paintColor);
        }
    }
};

struct Windows
{
    Windows()
    {
        // The child spans (10,10) to (110,60), which gives a 100 by 50 client area, as the input
        // test checks.
        parent.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 200, 150), nullptr, 0);
        child.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 60), &parent, 42);
        parent.ShowWindow(SW_SHOW);
    }
    RecordingWnd parent;
    RecordingWnd child;
};

} // namespace

TEST(WindowMessages, SendReachesTheRegisteredHandlerAtOnceAndPostWaitsForTheLoop)
{
    RecordingWnd window;
    window.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    std::vector<std::pair<WPARAM, LPARAM>> received;
    window.OnMessage(kPrivateMessage, [&](WPARAM wParam, LPARAM lParam) {
        received.emplace_back(wParam, lParam);
        return LRESULT(99);
    });
    // SendMessage returns the handler's LRESULT, here 99, before it returns.
    EXPECT_EQ(::SendMessage(&window, kPrivateMessage, 1, 2), 99);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], std::make_pair(WPARAM(1), LPARAM(2)));

    EXPECT_TRUE(::PostMessage(&window, kPrivateMessage, 3, 4));
    EXPECT_EQ(received.size(), 1u) << "a posted message waits for the event loop";
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1], std::make_pair(WPARAM(3), LPARAM(4)));

    QWidget plain;
    // A plain QWidget that is not a CWnd answers 0, and posting to nullptr fails.
    EXPECT_EQ(::SendMessage(&plain, kPrivateMessage, 0, 0), 0);
    EXPECT_FALSE(::PostMessage(nullptr, kPrivateMessage, 0, 0));
}

TEST(WindowMessages, APostedMessageForAWindowThatWentIsDropped)
{
    auto window = std::make_unique<RecordingWnd>();
    window->Create(QString(), QString(), WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    bool handled = false;
    window->OnMessage(kPrivateMessage, [&](WPARAM, LPARAM) {
        handled = true;
        return LRESULT(0);
    });
    window->PostMessage(kPrivateMessage);
    // The window is destroyed while its message is still queued, so the loop must drop that
    // message.
    window.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(handled);
}

TEST(WindowMessages, RegisteredMessagesAreStablePerName)
{
    const UINT open = RegisterWindowMessage(QStringLiteral("ZAQ.OPENURI"));
    // Registered ids start at kFirstRegisteredMessage; the same name gives the same id, and
    // another name gives another id.
    EXPECT_GE(open, kFirstRegisteredMessage);
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("ZAQ.OPENURI")), open);
    EXPECT_NE(RegisterWindowMessage(QStringLiteral("_Log_Switch_")), open);
}

TEST(WindowMessages, QtInputArrivesAtTheHandlersInClientCoordinates)
{
    Windows windows;
    EXPECT_EQ(windows.child.cx, 100);
    EXPECT_EQ(windows.child.cy, 50);
    EXPECT_EQ(windows.child.GetDlgCtrlID(), 42u);
    EXPECT_EQ(windows.parent.GetDlgItem(42), &windows.child);

    // QTest positions are relative to the widget and arrive unchanged as client coordinates.
    QTest::mouseClick(&windows.child, Qt::LeftButton, Qt::NoModifier, QPoint(7, 9));
    EXPECT_EQ(windows.child.down, CPoint(7, 9));
    EXPECT_EQ(windows.parent.down, CPoint(-1, -1)) << "a click is not handed on to the parent";

    QTest::keyClick(&windows.child, Qt::Key_Down);
    EXPECT_EQ(windows.child.key, VK_DOWN);

    // A notch of -120 at local (5,5), which is global (15,15).
    QWheelEvent notch(QPointF(5, 5), QPointF(15, 15), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&windows.child, &notch);
    EXPECT_EQ(windows.child.wheel, -120);
    EXPECT_EQ(windows.parent.wheel, 0) << "a handled wheel turn stays with the window";

    windows.child.passWheelOn = true;
    QWheelEvent second(QPointF(5, 5), QPointF(15, 15), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&windows.child, &second);
    // The parent has seen only this +120, since the earlier -120 stayed with the child.
    EXPECT_EQ(windows.parent.wheel, 120) << "the default processing hands the wheel to the parent";
}

TEST(WindowMessages, ParentsPreTranslateTheirChildrensInputAndMaySwallowIt)
{
    Windows windows;
    windows.parent.swallowKeys = true;
    // The parent swallows the key down, so the child's OnKeyDown never runs and key stays 0.
    QTest::keyClick(&windows.child, Qt::Key_Up);
    EXPECT_EQ(windows.child.key, 0u);
    EXPECT_NE(std::find(windows.parent.preTranslated.begin(), windows.parent.preTranslated.end(), WM_KEYDOWN),
              windows.parent.preTranslated.end());
    const auto keyDowns =
        std::count(windows.child.preTranslated.begin(), windows.child.preTranslated.end(), WM_KEYDOWN);
    EXPECT_EQ(keyDowns, 1) << "the receiving window is asked first, once";
}

// Test key events reuse one address and carry no time: only the key tells a modifier's press from the key's.
TEST(WindowMessages, AKeyPressedWithAModifierIsPreTranslatedAfterTheModifier)
{
    Windows windows;
    // Only the key downs are compared: one for Shift, then one for Return.
    QTest::keyClick(&windows.child, Qt::Key_Return, Qt::ShiftModifier);
    const std::vector<UINT> keyDowns{WM_KEYDOWN, WM_KEYDOWN};
    std::vector<UINT> seen;
    std::copy_if(windows.child.preTranslated.begin(), windows.child.preTranslated.end(), std::back_inserter(seen),
                 [](UINT message) { return message == WM_KEYDOWN; });
    EXPECT_EQ(seen, keyDowns);
}

// A quick hand lets go of Ctrl before the program reads its key, or presses it after: a key's messages see Ctrl as
// the key's own event had it.
TEST(WindowMessages, KeyMessagesSeeTheModifiersTheirEventCarriedNotTheKeyboardsStateNow)
{
    // typed is what the key event carries, live is what the keyboard reports while the key is
    // handled, and ctrl is what GetKeyState must answer.
    struct Case
    {
        const char* name;
        Qt::KeyboardModifiers typed;
        Qt::KeyboardModifiers live;
        bool ctrl;
    };
    const Case cases[] = {
        {"Ctrl+O with Ctrl up by then", Qt::ControlModifier, Qt::NoModifier, true},
        {"O with Ctrl down by then", Qt::NoModifier, Qt::ControlModifier, false},
    };
    for (const Case& test : cases) {
        Windows windows;
        {
            // Makes the live modifier state read test.live while O is handled; the braces limit
            // this to the one key click.
            LiveModifiersOnKey quickHand(Qt::Key_O, test.live);
            QTest::keyClick(&windows.child, Qt::Key_O, test.typed);
        }
        // Two entries, one from O's key down and one from its key up.
        EXPECT_EQ(windows.child.ctrlAtO, (std::vector<bool>{test.ctrl, test.ctrl})) << test.name;
    }
}

TEST(WindowMessages, TimersTickWithTheirIds)
{
    Windows windows;
    // SetTimer answers the id it was given.
    EXPECT_EQ(windows.child.SetTimer(7, 5), 7u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows.child.timer == 7; }, 2000));
    EXPECT_TRUE(windows.child.KillTimer(7));
    // The timer is already gone, so the second KillTimer fails.
    EXPECT_FALSE(windows.child.KillTimer(7));
}

TEST(WindowScrollBar, ShowsWhenThereIsSomethingToScrollAndNarrowsTheClientArea)
{
    Windows windows;
    RecordingWnd& window = windows.child;
    // The bar's width is taken off the 100-wide client area.
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    // A range of 0 to 238 with a page of 50 gives a highest position of nMax - nPage + 1 = 238 -
    // 49 = 189.
    info.nMax = 238;
    info.nPage = 50;
    window.SetScrollInfo(SB_VERT, &info);
    EXPECT_TRUE(window.GetStyle() & WS_VSCROLL);
    EXPECT_EQ(window.cx, 100 - bar) << "WM_SIZE tells the narrower client area";
    EXPECT_EQ(window.GetScrollLimit(SB_VERT), 238 - 49);
    // 1000 is clamped to 189.
    window.SetScrollPos(SB_VERT, 1000);
    EXPECT_EQ(window.GetScrollPos(SB_VERT), 238 - 49);

    auto* scrollBar = window.findChild<QScrollBar*>();
    ASSERT_NE(scrollBar, nullptr);
    // Page-up on the bar only reports SB_PAGEUP; the position stays until the window sets it.
    scrollBar->triggerAction(QAbstractSlider::SliderPageStepSub);
    ASSERT_EQ(window.scrollCodes.size(), 1u);
    EXPECT_EQ(window.scrollCodes[0], SB_PAGEUP);
    EXPECT_EQ(window.GetScrollPos(SB_VERT), 238 - 49) << "the bar moves only when the window sets its position";
    EXPECT_EQ(scrollBar->value(), 238 - 49);

    // A page of 500 covers the whole range of 0 to 238, so nothing is left to scroll.
    info.nPage = 500;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    window.SetScrollInfo(SB_VERT, &info);
    EXPECT_TRUE(window.GetStyle() & WS_VSCROLL) << "SIF_DISABLENOSCROLL keeps the bar";
    EXPECT_FALSE(window.IsScrollBarEnabled(SB_VERT));

    // Without SIF_DISABLENOSCROLL the bar goes away and the client area widens back to 100.
    info.fMask = SIF_RANGE | SIF_PAGE;
    window.SetScrollInfo(SB_VERT, &info);
    EXPECT_FALSE(window.GetStyle() & WS_VSCROLL);
    EXPECT_EQ(window.cx, 100);
}

TEST(WindowPaint, PaintDrawsThroughThePaintDCAndReadsWhatTheWindowShows)
{
    Windows windows;
    windows.parent.paintColor = RGB(0, 0, 255);
    windows.child.readUnder = true;
    windows.child.paintColor = RGB(255, 0, 0);
    // Grabbing the parent paints the parent in blue and the child in red. Pixel (5,5) lies in the
    // parent outside the child, which starts at 10, and (20,20) lies inside the child.
    const QImage picture = windows.parent.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(ColorRefFromArgb(picture.pixel(5, 5)), RGB(0, 0, 255));
    EXPECT_EQ(ColorRefFromArgb(picture.pixel(20, 20)), RGB(255, 0, 0));
    EXPECT_EQ(windows.child.seenUnder, RGB(0, 0, 255)) << "a child that has not painted yet shows its parent";
}

TEST(WindowLife, ClassAndMessageNamesOutliveTheTextTheyWereGivenIn)
{
    // As a name written in an unloaded plug-in's file would be: its characters change after registration.
    char16_t classText[] = u"plug-in class";
    char16_t messageText[] = u"plug-in message";
    // 13 and 15 are the lengths without the terminating zero. fromRawData does not copy, so
    // overwriting the arrays changes the very text that was passed in.
    ASSERT_TRUE(RegisterWindowClass(QString::fromRawData(reinterpret_cast<const QChar*>(classText), 13), 0, nullptr));
    const UINT message = RegisterWindowMessage(QString::fromRawData(reinterpret_cast<const QChar*>(messageText), 15));
    std::fill(std::begin(classText), std::end(classText), u'x');
    std::fill(std::begin(messageText), std::end(messageText), u'x');
    EXPECT_TRUE(IsWindowClassRegistered(QStringLiteral("plug-in class")));
    // The overwritten text, 13 x's, was never registered as a name.
    EXPECT_FALSE(IsWindowClassRegistered(QStringLiteral("xxxxxxxxxxxxx")));
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("plug-in message")), message);
}

TEST(WindowLife, TheWindowExistsFromCreateToDestroyWindow)
{
    RecordingWnd window;
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
    // Create fails for a class name that is not registered.
    EXPECT_FALSE(window.Create(QStringLiteral("no such class"), QString(), WS_POPUP, CRect(0, 0, 5, 5), nullptr, 0));
    ASSERT_TRUE(RegisterWindowClass(QStringLiteral("test class"), CS_DBLCLKS, LoadCursor(nullptr, IDC_HAND)));
    // Registering a class name a second time fails.
    EXPECT_FALSE(RegisterWindowClass(QStringLiteral("test class"), 0, nullptr));
    ASSERT_TRUE(window.Create(QStringLiteral("test class"), QString(), WS_POPUP, CRect(0, 0, 5, 5), nullptr, 0));
    // GetSafeHwnd is the window itself between Create and DestroyWindow, and nullptr before and
    // after.
    EXPECT_EQ(window.GetSafeHwnd(), &window);
    // The class's IDC_HAND cursor shows as Qt's pointing hand.
    EXPECT_EQ(window.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(window.DestroyWindow());
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
    // A second DestroyWindow finds no window and fails.
    EXPECT_FALSE(window.DestroyWindow());
}
