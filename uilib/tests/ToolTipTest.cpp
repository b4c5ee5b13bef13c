/*
 * Checks CUIToolTip on a real owner window. It covers finding the tool under a point, the show and
 * hide cycle driven by relayed messages and WM_TIMER, fades, the display notification, placement,
 * painting with shape and transparency, markup with tables, lent images and links, the registry
 * helpers, toolbar and menu tips, and the debug mode. The fixture sets the initial and auto-pop
 * delays to kNever, so most tests step the cycle themselves by sending TipTimerShow,
 * TipTimerFadeIn or TipTimerFadeOut. A few use short real delays and wait. CRecordingToolTip logs
 * every transparency passed to OnRedrawTooltip, and CNotifyWindow captures and may change each
 * display notice.
 */
#include "UIToolTip.h"

#include "Button.h"
#include "DC.h"
#include "XImage.h"
#include "sys/Module.h"

#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Long enough never to fire on their own while a test drives the steps with WM_TIMER.
constexpr UINT kNever = 1000000;
// The tests look for these colours in painted pixels and in the notified tool record.
constexpr COLORREF kBackground = RGB(255, 255, 200);
constexpr COLORREF kBorder = RGB(0, 0, 160);

// Records the repaints the tool-tip asks for at once (fade steps, hover) and the transparencies it paints at.
class CRecordingToolTip : public CUIToolTip
{
public:
    std::vector<int> repaints;
    std::vector<int> paints;

    // A null dc stands for a repaint request and goes to repaints. A real dc is an actual paint
    // and goes to paints. The base call keeps the tip's behaviour unchanged.
    void OnRedrawTooltip(CDC* dc, int transparency) override
    {
        (dc == nullptr ? repaints : paints).push_back(transparency);
        CUIToolTip::OnRedrawTooltip(dc, transparency);
    }
};

// Receives the display notice and may change the point or the text.
class CNotifyWindow : public CWnd
{
public:
    // The notice is copied before newPoint or newText are applied, so the recorded fields hold
    // what the tip sent, not what the handler changed.
    CNotifyWindow()
    {
        OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM lParam) {
            auto* notice = reinterpret_cast<NMTIPDISPLAY*>(lParam);
            header = notice->header;
            toolWindow = notice->toolWindow;
            tool = *notice->tool;
            point = CPoint(*notice->point);
            if (newPoint)
                *notice->point = *newPoint;
            if (newText)
                notice->tool->text = *newText;
            ++count;
            return 0;
        });
    }

    // Counts the notices received, so a test can tell that a notice came even when no tip appears.
    int count = 0;
    NMHDR header;
    HWND toolWindow = nullptr;
    tagUITOOLTIP_INFO tool;
    CPoint point;
    // Left empty, these leave the notice unchanged. Set, they overwrite the point or the tool's
    // text in it.
    std::optional<CPoint> newPoint;
    std::optional<QString> newText;
};

// An owner window at (100, 100), 400 x 300, with an area window at (10, 10), 200 x 120, in it holding two tools side
// by side over its top 100 rows, a disabled button and an editable combo box with whole-window tools. Tips shown at a
// point of their own lie right of the owner.
class ToolTip : public testing::Test
{
protected:
    // In screen terms the area covers (110, 110) to (310, 230). Its left tool covers x 110 to 210
    // and its right tool x 210 to 310, both on rows 110 to 210.
    void SetUp() override
    {
        ASSERT_TRUE(owner.Create(QString(), QString(), WS_POPUP, CRect(100, 100, 500, 400), nullptr, 0));
        ASSERT_TRUE(area.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 130), &owner, 1));
        button = new QPushButton(QStringLiteral("x"), &owner);
        button->setGeometry(220, 10, 80, 30);
        button->setEnabled(false);
        combo = new QComboBox(&owner);
        combo->setEditable(true);
        combo->setGeometry(220, 60, 120, 26);
        ASSERT_TRUE(hosted.Create(QStringLiteral("y"), WS_CHILD | WS_VISIBLE, CRect(220, 100, 300, 130), &owner, 2));
        owner.ShowWindow(SW_SHOW);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

        // Every tool is registered after the owner is on screen. Auto-pop and the initial delay
        // are set to kNever, so only WM_TIMER messages sent by a test move the tip on.
        ASSERT_TRUE(tip.Create(&owner, TRUE));
        const CRect left(0, 0, 100, 100);
        const CRect right(100, 0, 200, 100);
        tip.AddTool(&area, QStringLiteral("<b>left</b>"), &left, 1);
        tip.AddTool(&area, QStringLiteral("right"), &right, 2);
        tip.AddTool(button, QStringLiteral("disabled"));
        tip.AddTool(combo, QStringLiteral("combo"));
        tip.AddTool(&hosted, QStringLiteral("hosted"));
        tip.SetColorBk(kBackground);
        tip.SetBorder(kBorder, 1, 1);
        tip.SetDelayTime(TipDelayAutoPop, kNever);
        tip.SetDelayTime(TipDelayInitial, kNever);
        tip.SetDelayTime(TipDelayAnimation, 0);
    }

    // Destroys the tip window while the owner still exists.
    void TearDown() override { tip.DestroyWindow(); }

    // Moves the cursor and relays the move, as the owner's message loop does.
    void MoveTo(const CPoint& screen)
    {
        QCursor::setPos(screen.ToQPoint());
        Relay(WM_MOUSEMOVE, screen);
    }

    // Builds a MSG addressed to the owner with the screen position in pt, the way the owner's loop
    // would hand it over.
    void Relay(UINT message, const CPoint& screen = CPoint(0, 0), WPARAM wParam = 0)
    {
        MSG msg;
        msg.hwnd = &owner;
        msg.message = message;
        msg.wParam = wParam;
        msg.pt = screen;
        tip.RelayEvent(&msg);
    }

    // Runs the step for timer id at once, with no wait.
    void Timer(UINT_PTR id) { tip.SendMessage(WM_TIMER, id); }

    // Lets the window system paint the tip, which makes it the displayed one.
    void Paint() { tip.grab(); }

    // Paints into a fully transparent ARGB image the size of the tip. Any alpha left at 0 shows
    // where the tip paints nothing or paints invisibly.
    QImage PaintOnImage(int transparency)
    {
        QImage image(tip.width(), tip.height(), QImage::Format_ARGB32);
        image.fill(0);
        CDC dc;
        dc.CreateImageDC(&image);
        tip.OnRedrawTooltip(&dc, transparency);
        return image;
    }

    CWnd owner;
    CWnd area;
    QPushButton* button = nullptr;
    QComboBox* combo = nullptr;
    CButton hosted;
    CRecordingToolTip tip;
    // Screen points. left is (50, 50) in the area, inside tool 1. right is (150, 50), inside tool
    // 2. beside lies right of the owner, which ends at x 500.
    const CPoint left{160, 160};
    const CPoint right{260, 160};
    const CPoint beside{600, 500};
};

} // namespace

TEST_F(ToolTip, DefaultsAndSettings)
{
    CUIToolTip fresh;
    // These defaults are checked on a tip that was never created, so they don't depend on a
    // window.
    EXPECT_EQ(fresh.GetDelayTime(TipDelayInitial), 500u);
    EXPECT_EQ(fresh.GetDelayTime(TipDelayAutoPop), 5000u);
    EXPECT_EQ(fresh.GetDelayTime(TipDelayFadeIn), 0u);
    EXPECT_EQ(fresh.GetDelayTime(TipDelayFadeOut), 0u);
    EXPECT_EQ(fresh.GetDelayTime(TipDelayAnimation), 0u);
    // An index with no delay reads 0. In the same way, size index 9 reads 0 and SetSize ignores
    // it.
    EXPECT_EQ(fresh.GetDelayTime(7), 0u);
    EXPECT_EQ(fresh.GetDirection(), static_cast<UINT>(TipDirAboveLeft));
    EXPECT_EQ(fresh.GetSize(TipSizeRoundX), 16);
    EXPECT_EQ(fresh.GetSize(TipSizeAnchorMargin), 16);
    EXPECT_EQ(fresh.GetSize(9), 0);
    fresh.SetSize(9, 5);
    EXPECT_EQ(fresh.GetSize(9), 0);
    // FALSE switches to the plain sizes: margins 3 and 1 and no anchor band.
    fresh.SetDefaultSizes(FALSE);
    EXPECT_EQ(fresh.GetSize(TipSizeMarginX), 3);
    EXPECT_EQ(fresh.GetSize(TipSizeMarginY), 1);
    EXPECT_EQ(fresh.GetSize(TipSizeAnchorHeight), 0);

    fresh.SetTransparency(40);
    // 101 is out of range and is ignored, so 40 stays.
    fresh.SetTransparency(101);
    EXPECT_EQ(fresh.GetTransparency(), 40);
    EXPECT_FALSE(fresh.IsNotify());
    EXPECT_EQ(CUIToolTip::GetVersionC(), QStringLiteral("2.2 beta"));
    EXPECT_EQ(CUIToolTip::GetVersionI(), 34);
    EXPECT_EQ(fresh.RelayEvent(nullptr), FALSE);

    MSG key;
    key.message = WM_KEYDOWN;
    EXPECT_EQ(fresh.RelayEvent(&key), FALSE) << "without a window nothing happens";

    auto shortLived = std::make_unique<CWnd>();
    ASSERT_TRUE(shortLived->Create(QString(), QString(), WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(fresh.Create(shortLived.get(), FALSE));
    fresh.ShowHelpTooltip(beside, QStringLiteral("help"));
    EXPECT_TRUE(fresh.IsVisible());
    // Destroying the owner takes the tip's window with it, so the tip is no longer visible.
    shortLived.reset();
    EXPECT_EQ(fresh.GetSafeHwnd(), nullptr) << "the tip's window goes with its owner's";
    EXPECT_FALSE(fresh.IsVisible());
}

TEST_F(ToolTip, FindsTheToolOfTheWindowUnderThePoint)
{
    struct Case
    {
        const char* what;
        CPoint ownerPoint;
        QWidget* window;
        UINT id;
        const char* text;
    };
    // Points are in owner coordinates. (60, 60) is area point (50, 50), in tool 1. (60, 120) is
    // area row 110, below both tools. (260, 73) falls on the combo box's edit field. (250, 115)
    // falls on the Qt control behind hosted.
    const Case cases[] = {
        {"left tool of the area", {60, 60}, &area, 1, "<b>left</b>"},
        {"right tool of the area", {160, 60}, &area, 2, "right"},
        {"the area outside its tools", {60, 120}, nullptr, 0, ""},
        {"a disabled control gets no tip", {250, 25}, nullptr, 0, ""},
        {"the edit field of a drop-down combo box stands for it", {260, 73}, combo, 0, "combo"},
        {"a window's Qt control stands for the window", {250, 115}, &hosted, 0, "hosted"},
        {"the owner itself is no child window", {350, 250}, nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        tagUITOOLTIP_INFO info;
        EXPECT_EQ(tip.FindTool(c.ownerPoint, info), c.window) << c.what;
        if (c.window == nullptr)
            continue;
        EXPECT_EQ(info.toolId, c.id) << c.what;
        EXPECT_EQ(info.text, QString::fromUtf8(c.text)) << c.what;
    }
}

TEST_F(ToolTip, ShowsAfterTheMouseRestsOnAToolForTheInitialDelayAndHidesAfterTheAutoPop)
{
    // Real timing: the tip shows 300 ms after the last move onto a tool and hides 150 ms after it
    // is shown.
    constexpr UINT kInitial = 300;
    tip.SetDelayTime(TipDelayInitial, kInitial);
    tip.SetDelayTime(TipDelayAutoPop, 150);
    MoveTo(left);
    // Only 150 of the 300 ms pass on the left tool, so the move to the right tool comes before
    // anything shows.
    QTest::qWait(150);
    QElapsedTimer rested;
    MoveTo(right);
    rested.start();
    EXPECT_FALSE(tip.IsVisible());
    ASSERT_TRUE(QTest::qWaitFor([this] { return tip.IsVisible() != FALSE; }, 5000));
    // Nine tenths of the delay leaves room for timer granularity while still proving the count
    // restarted at the second move.
    EXPECT_GE(rested.elapsed(), kInitial * 9 / 10) << "a move onto another tool restarts the initial delay";
    EXPECT_EQ(tip.GetShowState(), TipShown);
    ASSERT_TRUE(QTest::qWaitFor([this] { return tip.IsVisible() == FALSE; }, 5000));
    EXPECT_EQ(tip.GetShowState(), TipHidden);
}

TEST_F(ToolTip, NothingShowsWhenTheMouseMovedOnDuringTheInitialDelay)
{
    MoveTo(left);
    // The show step comes while the cursor is 5 pixels away from where the last relayed move left
    // it, so no tip appears.
    QCursor::setPos(QPoint(165, 165));
    Timer(TipTimerShow);
    EXPECT_FALSE(tip.IsVisible());
    EXPECT_EQ(tip.GetShowState(), TipHidden);

    QCursor::setPos(left.ToQPoint());
    Timer(TipTimerShow);
    EXPECT_TRUE(tip.IsVisible());
}

TEST_F(ToolTip, MouseMovesInsideTheToolFollowTheBehaviour)
{
    struct Case
    {
        const char* what;
        UINT behaviour;
        bool visibleAfterMove;
    };
    const Case cases[] = {
        {"a tool's tip shows once per entry", 0, false},
        {"keep in tool", TipBehaveKeepInTool, true},
        {"track the mouse", TipBehaveTrackMouse, true},
        {"multi-show asks again", TipBehaveMultiShow, false},
    };
    for (const Case& c : cases) {
        // Each round starts from a hidden tip: the previous round ended by moving away from every
        // tool.
        tip.SetBehaviour(c.behaviour);
        MoveTo(left);
        Timer(TipTimerShow);
        ASSERT_TRUE(tip.IsVisible()) << c.what;
        // Paint makes the shown tip the displayed one before the move inside the tool.
        Paint();
        const CPoint moved(left.x + 5, left.y + 5);
        MoveTo(moved);
        EXPECT_EQ(tip.IsVisible() != FALSE, c.visibleAfterMove) << c.what;
        if (c.behaviour == TipBehaveTrackMouse) {
            EXPECT_EQ(tip.pos(), moved.ToQPoint()) << "the tip's top-left corner follows the cursor";
        }
        if (c.behaviour == TipBehaveMultiShow) {
            Timer(TipTimerShow);
            EXPECT_TRUE(tip.IsVisible()) << c.what << ": shown again";
        }
        // Owner point (350, 250) lies on the owner itself, outside every tool window.
        MoveTo(CPoint(450, 350));
        EXPECT_FALSE(tip.IsVisible()) << c.what << ": leaving every tool hides the tip";
    }
}

TEST_F(ToolTip, KeysClicksAndWheelEndATipAtOnce)
{
    // A fade-out time is set, yet these inputs end the tip at once, with no fade.
    tip.SetDelayTime(TipDelayFadeOut, 30);
    for (UINT message : {WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_MBUTTONDOWN,
                         WM_MOUSEWHEEL, WM_NCLBUTTONDOWN}) {
        MoveTo(left);
        Timer(TipTimerShow);
        ASSERT_TRUE(tip.IsVisible());
        Relay(message, CPoint(450, 350));
        EXPECT_FALSE(tip.IsVisible()) << message;
        EXPECT_EQ(tip.GetShowState(), TipHidden) << message;
        // Leaving every tool first, so the next move onto left counts as a new entry.
        MoveTo(CPoint(450, 350));
    }
    MoveTo(left);
    Timer(TipTimerShow);
    tip.SendMessage(WM_ACTIVATEAPP, FALSE);
    EXPECT_FALSE(tip.IsVisible()) << "the application was deactivated";
}

TEST_F(ToolTip, FadeInStepsDownToTheTipsTransparencyThenStartsTheAutoPop)
{
    tip.SetTransparency(40);
    // With fade-in at kNever, each TipTimerFadeIn message is one step. Each step lowers the
    // transparency by 20.
    tip.SetDelayTime(TipDelayFadeIn, kNever);
    tip.SetDelayTime(TipDelayAutoPop, 20);
    MoveTo(left);
    Timer(TipTimerShow);
    ASSERT_TRUE(tip.IsVisible());
    EXPECT_EQ(tip.GetShowState(), TipAppearing);
    EXPECT_EQ(PaintOnImage(100).pixel(30, 40) >> 24, 0u) << "the first paint is invisible";
    Timer(TipTimerFadeIn);
    Timer(TipTimerFadeIn);
    // 60 ms is well past the 20 ms auto-pop, so the tip still appearing shows auto-pop hasn't
    // started.
    QTest::qWait(60);
    EXPECT_EQ(tip.GetShowState(), TipAppearing) << "no auto-pop before the tip settles";
    Timer(TipTimerFadeIn);
    // 100 goes to 80, then 60, then 40. The third step reaches the target and the tip settles.
    EXPECT_EQ(tip.repaints, (std::vector<int>{80, 60, 40}));
    EXPECT_EQ(tip.GetShowState(), TipShown);
    EXPECT_TRUE(QTest::qWaitFor([this] { return tip.IsVisible() == FALSE; }, 5000)) << "auto-pop started";
}

TEST_F(ToolTip, FadeInSettlesAtTheTransparencyOfTheTipBeingShownNotOfTheOneLastPainted)
{
    MoveTo(left);
    Timer(TipTimerShow);
    Paint();
    // The first tip was painted at the default transparency, then a key ended it.
    Relay(WM_KEYDOWN);
    ASSERT_FALSE(tip.IsVisible());

    // The next tip fades in before any paint of it: the last painted tip (opaque) is not the one shown.
    tip.SetTransparency(40);
    tip.SetDelayTime(TipDelayFadeIn, kNever);
    tip.repaints.clear();
    MoveTo(right);
    Timer(TipTimerShow);
    for (int step = 0; step < 3; ++step)
        Timer(TipTimerFadeIn);
    EXPECT_EQ(tip.GetShowState(), TipShown);
    // A step after settling repaints at 40, the new tip's value, not at the opaque value of the
    // last painted tip.
    Timer(TipTimerFadeIn);
    EXPECT_EQ(tip.repaints.back(), 40) << "settled at the shown tip's transparency";
}

TEST_F(ToolTip, FadeOutStepsUpToInvisibleThenHides)
{
    tip.SetTransparency(30);
    // Each fade-out step raises the transparency by 20: 30, 50, 70, 90. The fourth step would pass
    // 100, so it hides the tip instead of repainting.
    tip.SetDelayTime(TipDelayFadeOut, kNever);
    MoveTo(left);
    Timer(TipTimerShow);
    EXPECT_EQ(tip.GetShowState(), TipShown);
    tip.HideTooltip();
    EXPECT_EQ(tip.GetShowState(), TipDisappearing);
    Timer(TipTimerFadeOut);
    Timer(TipTimerFadeOut);
    Timer(TipTimerFadeOut);
    EXPECT_TRUE(tip.IsVisible());
    Timer(TipTimerFadeOut);
    EXPECT_EQ(tip.repaints, (std::vector<int>{50, 70, 90}));
    EXPECT_FALSE(tip.IsVisible());
    EXPECT_EQ(tip.GetShowState(), TipHidden);
}

TEST_F(ToolTip, ANewTipAskedForDuringTheFadeOutShowsWhenItEnds)
{
    // From 80 a single fade-out step reaches 100 and ends the fade-out.
    tip.SetTransparency(80);
    tip.SetDelayTime(TipDelayFadeOut, kNever);
    MoveTo(left);
    Timer(TipTimerShow);
    tip.HideTooltip();
    // Asked for with the initial delay: the delay starts when the fade-out ends.
    MoveTo(right);
    EXPECT_EQ(tip.GetShowState(), TipDisappearing);
    Timer(TipTimerFadeOut);
    EXPECT_EQ(tip.GetShowState(), TipHidden);
    // The kept request still waits for its show step after the fade-out has ended.
    Timer(TipTimerShow);
    EXPECT_TRUE(tip.IsVisible());

    // Asked for without delay: it shows as the fade-out ends.
    tip.HideTooltip();
    // A help tip asked for during the fade-out is shown the moment the fade-out ends, with no show
    // step.
    tip.ShowHelpTooltip(beside, QStringLiteral("help"));
    EXPECT_EQ(tip.GetShowState(), TipDisappearing);
    Timer(TipTimerFadeOut);
    EXPECT_EQ(tip.GetShowState(), TipShown);
    EXPECT_TRUE(tip.IsVisible());
}

TEST_F(ToolTip, HelpTipIgnoresMouseMovesAndStaysUntilHidden)
{
    // Auto-pop at 20 ms: the 60 ms wait below would end a normal tip.
    tip.SetDelayTime(TipDelayAutoPop, 20);
    tip.ShowHelpTooltip(beside, QStringLiteral("help"));
    EXPECT_TRUE(tip.IsVisible()) << "without delay";
    MoveTo(left);
    MoveTo(CPoint(450, 350));
    QTest::qWait(60);
    EXPECT_TRUE(tip.IsVisible()) << "no auto-pop, mouse moves ignored";
    tip.HideTooltip();
    EXPECT_FALSE(tip.IsVisible());
}

TEST_F(ToolTip, NotificationComesFirstAndMayMoveTheTipOrChangeItsText)
{
    CNotifyWindow notify;
    tip.SetNotify(&notify);
    tip.SetDirection(TipDirBelowLeft);
    MoveTo(left);
    // The notice comes at the show step, and the handler moves the point to (400, 300).
    notify.newPoint = CPoint(400, 300);
    Timer(TipTimerShow);
    ASSERT_EQ(notify.count, 1);
    EXPECT_EQ(notify.header.hwndFrom, &tip);
    EXPECT_EQ(notify.header.code, TIPN_DISPLAY);
    EXPECT_EQ(notify.toolWindow, &area);
    EXPECT_EQ(notify.point, left);
    EXPECT_EQ(notify.tool.text, QStringLiteral("<b>left</b>"));
    EXPECT_EQ(notify.tool.colorBegin, kBackground) << "completed from the settings";
    EXPECT_EQ(notify.tool.direction, static_cast<UINT>(TipDirBelowLeft));
    // Below-left puts the anchor 16 from the left on the top edge, so the top-left corner is at
    // (384, 300).
    EXPECT_EQ(tip.pos(), QPoint(400 - 16, 300)) << "placed at the changed point";

    Relay(WM_KEYDOWN);
    notify.newPoint.reset();
    // An empty text in the notice stops the tip from showing, though the notice itself still
    // arrives.
    notify.newText = QString();
    MoveTo(right);
    Timer(TipTimerShow);
    EXPECT_EQ(notify.count, 2);
    EXPECT_FALSE(tip.IsVisible()) << "the notice cleared the text";
}

TEST_F(ToolTip, FlipsBelowThePointNearTheTopOfTheScreen)
{
    tip.ShowHelpTooltip(CPoint(600, 10), QStringLiteral("help"));
    // The top edge is at the point's y of 10: there is no room above, so the tip is placed below.
    EXPECT_EQ(tip.pos().y(), 10) << "the default direction is above; there is no room";
    tip.HideTooltip();
    tip.ShowHelpTooltip(beside, QStringLiteral("help"));
    // With room above, the tip's bottom edge meets the point.
    EXPECT_EQ(tip.pos().y() + tip.height(), beside.y);
}

TEST_F(ToolTip, PaintsTheTipShapedAndAtItsTransparency)
{
    tip.SetDirection(TipDirBelowLeft);
    tip.ShowHelpTooltip(beside, QStringLiteral("<font color=#000000>MMMMMMMM</font>"));
    const QImage opaque = PaintOnImage(0);
    ASSERT_FALSE(opaque.isNull());
    // Below-left puts the anchor band on top, so the body starts at the band's height.
    const int bodyTop = tip.GetSize(TipSizeAnchorHeight);
    const QRgb inside = opaque.pixel(tip.width() / 2, bodyTop + 4);
    EXPECT_EQ(ColorRefFromArgb(inside), kBackground);
    EXPECT_EQ(qAlpha(inside), 255);
    EXPECT_EQ(ColorRefFromArgb(opaque.pixel(tip.width() / 2, bodyTop)), kBorder) << "the frame";
    EXPECT_EQ(qAlpha(opaque.pixel(0, bodyTop)), 0) << "rounded corner";
    // The middle of the band lies outside the triangle, and (17, 4) lies inside it, near the
    // anchor 16 from the left.
    EXPECT_EQ(qAlpha(opaque.pixel(tip.width() / 2, 2)), 0) << "the anchor band outside the triangle";
    EXPECT_EQ(qAlpha(opaque.pixel(17, 4)), 255) << "the anchor triangle";
    bool text = false;
    for (int x = 12; x < tip.width() - 12 && !text; ++x)
        text = qGray(opaque.pixel(x, bodyTop + 12 + 8)) < 60;
    EXPECT_TRUE(text) << "the markup is drawn in the text rectangle";

    const QRgb half = PaintOnImage(40).pixel(tip.width() / 2, bodyTop + 4);
    // Transparency 40 leaves 60 percent of 255, which is 153, while the colour channels stay the
    // background's.
    EXPECT_NEAR(qAlpha(half), 153, 1) << "60 percent opaque over what lies beneath";
    EXPECT_NEAR(qRed(half), GetRValue(kBackground), 2);
    EXPECT_NEAR(qBlue(half), GetBValue(kBackground), 2);

    // The border is set to width 0 and a new tip is shown, so the body's top row shows the
    // background.
    tip.SetBorder(kBorder, 0, 1);
    tip.HideTooltip();
    tip.ShowHelpTooltip(beside, QStringLiteral("x"));
    EXPECT_EQ(ColorRefFromArgb(PaintOnImage(0).pixel(tip.width() / 2, bodyTop)), kBackground)
        << "a border of width 0 is removed";
}

TEST_F(ToolTip, PaintsATableWithALentImageAndALink)
{
    QImage red(20, 12, QImage::Format_ARGB32);
    red.fill(0xFFFF0000);
    const CxImage image(red);
    // The tip lends the image under a handle, and the markup names that handle.
    const CUIToolTip::ImageHandle handle = tip.AddImage(&image);
    const QString text = QStringLiteral("<table><tr><td><ximage handle=%1></td><td><a href=http://127.0.0.1/>link</a>"
                                        "</td></tr></table>")
                             .arg(handle);
    tip.ShowHelpTooltip(beside, text);
    const QImage painted = PaintOnImage(0);
    int redPixels = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            redPixels += ColorRefFromArgb(painted.pixel(x, y)) == RGB(255, 0, 0) ? 1 : 0;
    // Exactly 20 x 12 red pixels, so the image is drawn once, unscaled.
    EXPECT_EQ(redPixels, 20 * 12);
    const int width = tip.width();
    tip.HideTooltip();

    tip.RemoveImage(handle);
    tip.ShowHelpTooltip(beside, text);
    // After RemoveImage the same markup gives a narrower tip, so the image's cell is gone.
    EXPECT_LT(tip.width(), width) << "an image taken back is no longer drawn";
}

TEST_F(ToolTip, HyperlinkHoverRepaintsOpaqueAndSetsTheHandCursor)
{
    tip.SetTransparency(50);
    tip.SetDirection(TipDirBelowLeft);
    tip.ShowHelpTooltip(beside, QStringLiteral("<a href=http://127.0.0.1/>MMMMMMMMMMMM</a><br>plain"));
    Paint();
    tip.repaints.clear();

    // The link sits at the start of the text rectangle: past the anchor band and the margins.
    const QPoint overLink = tip.mapToGlobal(QPoint(12 + 4, 16 + 12 + 4));
    QCursor::setPos(overLink);
    // WM_SETCURSOR is sent with the cursor over the link, as the window system would after a move.
    tip.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(&tip), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(tip.cursor().shape(), Qt::PointingHandCursor);
    // The tip's transparency is 50, but the repaint asked for on hover is at 0.
    EXPECT_EQ(tip.repaints, std::vector<int>{0}) << "the hover repaint of a half-transparent tip is opaque";

    // The bottom-right inner area holds the plain line and no link, so the cursor goes back to an
    // arrow.
    QCursor::setPos(tip.mapToGlobal(QPoint(tip.width() - 14, tip.height() - 14)));
    tip.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(&tip), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(tip.cursor().shape(), Qt::ArrowCursor);

    tip.EnableHyperlink(FALSE);
    tip.repaints.clear();
    // The repaint message is still answered with 1, but with hyperlinks off it no longer leads to
    // a repaint.
    EXPECT_EQ(tip.SendMessage(WM_TIP_REPAINT, 0), 1);
    EXPECT_TRUE(tip.repaints.empty()) << "hyperlinks off: repaint requests are ignored";
}

TEST_F(ToolTip, AClickOnAMessageLinkSendsItToTheOwnerAndEndsTheTip)
{
    constexpr UINT kLinkMessage = WM_USER + 9;
    QString received;
    LPARAM receivedParam = 0;
    // The link's msg attribute arrives as a UTF-16 string in wParam, with the lParam given to
    // SetCallbackHyperlink.
    owner.OnMessage(kLinkMessage, [&](WPARAM wParam, LPARAM lParam) {
        received = QString::fromUtf16(reinterpret_cast<const char16_t*>(wParam));
        receivedParam = lParam;
        return 0;
    });
    tip.SetCallbackHyperlink(&owner, kLinkMessage, 77);
    tip.SetDirection(TipDirBelowLeft);
    tip.ShowHelpTooltip(beside, QStringLiteral("<a msg=open-chat>MMMMMMMMMMMM</a>"));
    Paint();
    const QPoint overLink = tip.mapToGlobal(QPoint(12 + 4, 16 + 12 + 4));
    QCursor::setPos(overLink);
    // The click reaches the tip as a relayed press at the link's screen position.
    Relay(WM_LBUTTONDOWN, CPoint(overLink));
    EXPECT_EQ(received, QStringLiteral("open-chat"));
    EXPECT_EQ(receivedParam, 77);
    EXPECT_FALSE(tip.IsVisible());
}

TEST_F(ToolTip, RegistryFormsAndWindowsThatGo)
{
    auto control = std::make_unique<QLineEdit>(&owner);
    control->setGeometry(10, 200, 100, 24);
    control->show();
    const CRect rect(0, 0, 50, 24);
    // With a resource id and an icon size, the text is wrapped in a two-cell table, the icon in
    // front of the text.
    tip.AddTool(control.get(), QStringLiteral("text"), 9u, CSize(16, 16), &rect, 4);
    tagUITOOLTIP_INFO info;
    ASSERT_TRUE(tip.GetToolInfo(info, control.get(), 4u));
    EXPECT_EQ(info.text,
              QStringLiteral("<table><tr><td><icon idres=9 width=16 height=16></td><td>text</td></tr></table>"));
    // The bitmap form also writes its mask colour into the markup.
    tip.AddTool(control.get(), QStringLiteral("bmp"), 3u, RGB(255, 0, 255), CSize(8, 8), nullptr, 5);
    ASSERT_TRUE(tip.GetToolInfo(info, control.get(), 5u));
    EXPECT_EQ(
        info.text,
        QStringLiteral("<table><tr><td><bmp idres=3 mask=0xFF00FF width=8 height=8></td><td>bmp</td></tr></table>"));
    // Both this tool and tool 5 have a null rectangle, so tool 6 replaces tool 5.
    tip.AddTool(control.get(), QStringLiteral("icon"), CUIToolTip::ImageHandle(0x1A), nullptr, 6);
    ASSERT_TRUE(tip.GetToolInfo(info, control.get(), 6u));
    EXPECT_EQ(info.text, QStringLiteral("<table><tr><td><icon handle=0x1A></td><td>icon</td></tr></table>"))
        << "replaced the tool with the same empty rectangle";
    EXPECT_FALSE(tip.GetToolInfo(info, control.get(), 5u));

    tip.UpdateTipText(QStringLiteral("new"), control.get(), 4);
    // UpdateTipText and SetToolRect find tool 4 by its id. After the move the tool is found by its
    // new rectangle.
    tip.SetToolRect(control.get(), 4, CRect(50, 0, 100, 24));
    ASSERT_TRUE(tip.GetToolInfo(info, control.get(), CRect(50, 0, 100, 24)));
    EXPECT_EQ(info.text, QStringLiteral("new"));
    tip.DelTool(control.get(), 6);
    EXPECT_FALSE(tip.GetToolInfo(info, control.get(), 6u));

    QWidget* gone = control.get();
    control.reset();
    // Once the control is destroyed, looking up its tools by the old pointer finds nothing.
    EXPECT_FALSE(tip.GetToolInfo(info, gone, 4u)) << "a window's tools go with it";
}

TEST_F(ToolTip, ToolBarButtonsMenuItemsAndTheirStrings)
{
    // String 301 holds three lines. The toolbar tip uses the second; menu items use the first, or
    // the third when disabled.
    RegisterString(GetProgramModule(), 301, QStringLiteral("enabled\ntool bar\ndisabled"));

    CNotifyWindow notify;
    tip.SetNotify(&notify);
    auto* bar = new QWidget(&owner);
    bar->setGeometry(10, 240, 200, 30);
    auto* command = new QToolButton(bar);
    command->setGeometry(30, 0, 30, 30);
    command->setToolTip(QStringLiteral("own tip"));
    // The button's dialog control id, 301, becomes the tool id and picks the string.
    CWnd::SetDlgCtrlID(command, 301);
    bar->show();
    tip.AddToolBar(bar);
    // Screen (150, 350) is owner (50, 250), which is bar point (40, 10), inside the button at x 30
    // to 60.
    MoveTo(CPoint(100 + 10 + 40, 100 + 240 + 10));
    Timer(TipTimerShow);
    EXPECT_EQ(notify.toolWindow, bar);
    EXPECT_EQ(notify.tool.toolId, 301u);
    // The tool rectangle is the button's geometry in bar coordinates.
    EXPECT_EQ(notify.tool.rect, CRect(30, 0, 60, 30));
    EXPECT_EQ(notify.tool.text, QStringLiteral("tool bar"));
    QHelpEvent own(QEvent::ToolTip, QPoint(5, 5), QPoint(145, 345));
    QApplication::sendEvent(command, &own);
    EXPECT_FALSE(QToolTip::isVisible()) << "the bar's own tip is turned off";
    Relay(WM_KEYDOWN);

    QMenu menu;
    menu.addAction(QStringLiteral("item"))->setData(301u);
    menu.popup(QPoint(600, 100));
    ASSERT_EQ(CUIToolTip::GetRunningMenuWnd(), &menu);
    // With the right position, the notified point is the item's top-right corner in screen
    // coordinates.
    tip.MenuToolPosition(TipMenuPosRight);
    tip.OnMenuSelect(301, 0, &menu);
    Timer(TipTimerShow);
    EXPECT_EQ(notify.tool.text, QStringLiteral("enabled"));
    EXPECT_EQ(notify.toolWindow, &menu);
    const QRect item = menu.actionGeometry(menu.actions().front());
    EXPECT_EQ(notify.point, CPoint(menu.mapToGlobal(QPoint(item.width(), item.top()))));
    tip.OnMenuSelect(301, MF_DISABLED, &menu);
    Timer(TipTimerShow);
    EXPECT_EQ(notify.tool.text, QStringLiteral("disabled"));
    EXPECT_TRUE(tip.IsVisible());
    // Selecting a popup entry with id 0 ends the menu tip.
    tip.OnMenuSelect(0, MF_POPUP, &menu);
    EXPECT_FALSE(tip.IsVisible());
    menu.close();
    // An empty string is registered for 301 again, so later tests don't find this text.
    RegisterString(GetProgramModule(), 301, QString());
}

TEST_F(ToolTip, DebugTipDescribesTheWindowUnderTheMouse)
{
    // '<' is replaced by '?'. A 25-character string stays whole, while the 31-character one keeps
    // its first 21 characters and gains " ...".
    EXPECT_EQ(CUIToolTip::GetMaxDebugString(QStringLiteral("<b>")), QStringLiteral("?b>"));
    EXPECT_EQ(CUIToolTip::GetMaxDebugString(QStringLiteral("0123456789012345678901234567890")),
              QStringLiteral("012345678901234567890 ..."));
    EXPECT_EQ(CUIToolTip::GetMaxDebugString(QStringLiteral("0123456789012345678901234")),
              QStringLiteral("0123456789012345678901234"));

    CNotifyWindow notify;
    tip.SetNotify(&notify);
    tip.SetDebugMode(TRUE);
    MoveTo(left);
    Timer(TipTimerShow);
    // In debug mode the notice names the tip itself as the tool window.
    EXPECT_EQ(notify.toolWindow, &tip);
    const QString& text = notify.tool.text;
    EXPECT_TRUE(text.contains(CUIToolTip::CreateDebugCell(QStringLiteral("Control ID"), QStringLiteral("1"))));
    EXPECT_TRUE(text.contains(CUIToolTip::CreateDebugCell(QStringLiteral("Has Tooltip"), QStringLiteral("Yes"))));
    // The area's rectangle is given in screen coordinates: (110, 110) to (310, 230).
    EXPECT_TRUE(
        text.contains(CUIToolTip::CreateDebugCell(QStringLiteral("RECT"), QStringLiteral("(110, 110)-(310, 230)"))));
    // X is the cursor's owner-relative x: 160 - 100 = 60.
    EXPECT_TRUE(text.contains(CUIToolTip::CreateDebugCell(QStringLiteral("X"), QStringLiteral("60"))));
}
