/*
 * Checks a Qt-backed toolbar wrapper by building two toolbars as children of a ControlParent
 * constructed with kParentColor: a CUIToolBarCtrl ("transparent") at the top and a plain
 * CToolBarCtrl 100 pixels lower. Each gets the same image list and three buttons: command 601, a
 * separator, and check button 602. The tests read pixels the parent shows, press buttons with
 * synchronous WM_LBUTTONDOWN/UP pairs, move the pointer with QTest, send TB_ messages, and send a
 * tooltip help event. SetUp must finish creating, filling and showing both toolbars before any
 * test reads item rectangles or pixels.
 */
#include "ControlParent.h"
#include "UIToolBarCtrl.h"

#include "System.h"
#include "ToolTipCtrl.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QToolBar>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Every comparison against this colour separates the parent's own paint from anything a toolbar
// draws. It differs from the blue image, so the two can't be confused.
constexpr COLORREF kParentColor = RGB(0xC0, 0x40, 0x40);

class ToolBar : public testing::Test
{
protected:
    void SetUp() override
    {
        // 16 x 16 32-bit images, room for 2, growing by 1. Both entries are the same blue square,
        // so buttons 0 and 2 differ only by image index, and any RGB(0, 0, 200) pixel inside a
        // button comes from its image.
        images.Create(16, 16, ILC_COLOR32, 2, 1);
        QImage square(16, 16, QImage::Format_ARGB32);
        square.fill(QColor(0, 0, 200));
        AddImage(images, square);
        AddImage(images, square);
        // The same set-up runs for both toolbars. The cast gives the initializer list a single
        // element type. The plain bar sits at y 100, so the two 40-pixel bands don't overlap when
        // the parent is captured.
        for (CToolBarCtrl* toolbar : {static_cast<CToolBarCtrl*>(&transparent), &plain}) {
            const int top = toolbar == &plain ? 100 : 0;
            ASSERT_TRUE(toolbar->Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE,
                                        CRect(0, top, 300, top + 40), &parent, 1500));
            toolbar->SetImageList(&images);
            toolbar->AddStrings({QStringLiteral("Nowy"), QStringLiteral("Zapisz")});
            TBBUTTON buttons[3];
            buttons[0].iBitmap = 0;
            buttons[0].idCommand = 601;
            buttons[0].iString = 0;
            // With iBitmap 0 the separator takes the style's own width, which the first test
            // expects to be narrower than a button.
            buttons[1].fsStyle = BTNS_SEP;
            buttons[1].iBitmap = 0;
            buttons[2].iBitmap = 1;
            buttons[2].idCommand = 602;
            // A check button toggles its checked state on each click, which the click test relies
            // on when it presses 602 twice.
            buttons[2].fsStyle = BTNS_CHECK;
            ASSERT_TRUE(toolbar->AddButtons(3, buttons));
        }
        // Shown only after both bars are filled, so the first paint already holds every button.
        parent.Show();
    }
    // What the parent shows at the toolbar's place.
    QImage ShownAt(const CToolBarCtrl& toolbar) { return Shown(parent).copy(toolbar.geometry()); }
    // Presses and releases at the centre of item index, in toolbar client coordinates. SendMessage
    // handles both messages before returning, so counts and states can be checked on the next
    // line.
    void Click(CToolBarCtrl& toolbar, int index)
    {
        CRect rect;
        toolbar.GetItemRect(index, &rect);
        const CPoint point = rect.CenterPoint();
        toolbar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        toolbar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    }

    // Members are destroyed in reverse order, so both toolbars go before the image list they use
    // and before the parent that holds them.
    ControlParent parent{kParentColor};
    CImageList images;
    CUIToolBarCtrl transparent;
    CToolBarCtrl plain;
};

} // namespace

TEST_F(ToolBar, ShowsWhatItsParentPaintedBetweenAndBesideItsButtons)
{
    CRect first;
    CRect separator;
    transparent.GetItemRect(0, &first);
    transparent.GetItemRect(1, &separator);
    EXPECT_GT(separator.Width(), 0);
    EXPECT_LT(separator.Width(), first.Width()) << "the style's separator, narrower than a button";
    EXPECT_GE(separator.left, first.right);
    // The capture is cut to the toolbar's geometry, so pixel coordinates in it match the item
    // rectangles from GetItemRect. The toolbar is 300 wide, so x 290 lies right of every button.
    const QImage shown = ShownAt(transparent);
    EXPECT_EQ(PixelAt(shown, 290, 15), kParentColor);
    EXPECT_EQ(PixelAt(shown, separator.left, 15), kParentColor);
    // Scans the first button's centre column downwards and stops at the first blue pixel, which is
    // the top of its image.
    int imageTop = -1;
    for (int y = first.top; y < first.bottom && imageTop < 0; ++y)
        if (PixelAt(shown, first.CenterPoint().x, y) == RGB(0, 0, 200))
            imageTop = y;
    EXPECT_GE(imageTop, first.top);
    EXPECT_LT(imageTop + 8, first.CenterPoint().y) << "the image above the text";
    // At the same spot the plain bar shows the system button face instead of the parent's colour.
    EXPECT_EQ(PixelAt(ShownAt(plain), 290, 15), GetSysColor(COLOR_BTNFACE)) << "a plain toolbar erases";
}

TEST_F(ToolBar, AClickOnAnEnabledButtonTellsTheParentItsCommand)
{
    // One press on command 601 reaches the parent as a single BN_CLICKED.
    Click(transparent, 0);
    EXPECT_EQ(parent.Count(601, BN_CLICKED), 1);
    Click(transparent, 2);
    EXPECT_TRUE(transparent.IsButtonChecked(602)) << "a check button ticks";
    Click(transparent, 2);
    EXPECT_FALSE(transparent.IsButtonChecked(602));
    EXPECT_EQ(parent.Count(602, BN_CLICKED), 2);
    // Once 601 is disabled, a press on it adds nothing, so its count stays at 1.
    transparent.EnableButton(601, FALSE);
    Click(transparent, 0);
    EXPECT_EQ(parent.Count(601, BN_CLICKED), 1);
    Click(transparent, 1);
    // Three in all: one for 601 and two for 602. The press on index 1 is on the separator.
    EXPECT_EQ(parent.commands.size(), 3u) << "separators send nothing";
}

TEST_F(ToolBar, TheButtonUnderThePointerIsRaised)
{
    CRect first;
    transparent.GetItemRect(0, &first);
    // The centre of the first item's rectangle hit-tests back to index 0, so the rectangles and
    // HitTest agree.
    EXPECT_EQ(transparent.HitTest(first.CenterPoint()), 0);
    // Captures only the first button's area, so later comparisons look at that button alone.
    const auto look = [&] { return ShownAt(transparent).copy(first.ToQRect()); };
    QTest::mouseMove(&transparent, first.CenterPoint().ToQPoint());
    EXPECT_EQ(transparent.GetHotItem(), 0);
    const QImage hotLook = look();

    // (310, 230) lies outside both toolbars: they are 300 wide and cover rows 0 to 40 and 100 to
    // 140.
    QTest::mouseMove(&parent, QPoint(310, 230));
    EXPECT_EQ(transparent.GetHotItem(), -1);
    EXPECT_NE(look(), hotLook) << "Qt raises only the button under the pointer";
    // A button that isn't hot draws nothing at its corner, so the parent's colour shows through
    // there.
    EXPECT_EQ(PixelAt(look(), 0, 0), kParentColor);

    QTest::mouseMove(&transparent, first.CenterPoint().ToQPoint());
    EXPECT_EQ(transparent.GetHotItem(), 0);
    // Coming back onto the button gives exactly the first hot image, so the hot look can be
    // reproduced.
    EXPECT_EQ(look(), hotLook);
}

TEST_F(ToolBar, IsAQtToolBarAnsweringTheToolbarMessages)
{
    // The wrapper's control is a QToolBar, so the Qt-side checks below can go through its actions.
    ASSERT_NE(qobject_cast<QToolBar*>(plain.GetControl()), nullptr);
    EXPECT_EQ(plain.SendMessage(TB_BUTTONCOUNT), 3);
    EXPECT_EQ(plain.SendMessage(TB_COMMANDTOINDEX, 602), 2);
    // The width 24 is in the low word and the height 22 in the high word.
    EXPECT_EQ(plain.SendMessage(TB_GETBUTTONSIZE), MAKELONG(24, 22));

    // For TB_ENABLEBUTTON the command goes in wParam and the new state in the low word of lParam.
    EXPECT_TRUE(plain.SendMessage(TB_ENABLEBUTTON, 602, MAKELONG(FALSE, 0)));
    EXPECT_FALSE(plain.SendMessage(TB_ENABLEBUTTON, 777, MAKELONG(FALSE, 0))) << "no such command";
    EXPECT_FALSE(plain.IsButtonEnabled(602));
    TBBUTTON record;
    // TB_GETBUTTON fills a TBBUTTON for index 2. Its fsState must show that 602 is now disabled.
    ASSERT_TRUE(plain.SendMessage(TB_GETBUTTON, 2, reinterpret_cast<LPARAM>(&record)));
    EXPECT_EQ(record.idCommand, 602);
    EXPECT_EQ(record.fsState & TBSTATE_ENABLED, 0);
    EXPECT_TRUE(plain.SendMessage(TB_CHECKBUTTON, 602, MAKELONG(TRUE, 0)));
    EXPECT_TRUE(plain.SendMessage(TB_ISBUTTONCHECKED, 602));

    auto* bar = qobject_cast<QToolBar*>(plain.GetControl());
    // Action indices follow button indices, separator included, so action 2 is command 602.
    QAction* disabled = bar->actions().at(2);
    EXPECT_FALSE(bar->widgetForAction(disabled)->isEnabled()) << "Qt shows the disabled button";

    // Buttons are asked for 60 x 40. The item rectangle must be at least that large.
    EXPECT_TRUE(plain.SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(60, 40)));
    CRect wide;
    ASSERT_TRUE(plain.SendMessage(TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&wide)));
    EXPECT_GE(wide.Width(), 60);
    EXPECT_GE(wide.Height(), 40);

    // Deleting index 0 moves 602 from index 2 to 1 and removes one action. Index 5 doesn't exist,
    // so that call fails.
    EXPECT_TRUE(plain.SendMessage(TB_DELETEBUTTON, 0));
    EXPECT_FALSE(plain.SendMessage(TB_DELETEBUTTON, 5));
    EXPECT_EQ(plain.GetButtonCount(), 2);
    EXPECT_EQ(plain.CommandToIndex(602), 1);
    EXPECT_EQ(bar->actions().size(), 2);
    CRect second;
    plain.GetItemRect(1, &second);
    POINT centre = second.CenterPoint();
    // TB_HITTEST takes a POINT in lParam and returns the index of the button under it, here 1.
    EXPECT_EQ(plain.SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&centre)), 1);
}

TEST_F(ToolBar, AButtonShowsTheTipOfTheToolbarsWindowNotItsOwnText)
{
    // The tip is registered for the whole toolbar window, not for any single button.
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&parent));
    tips.AddTool(&transparent, QStringLiteral("Pasek"));
    auto* bar = qobject_cast<QToolBar*>(transparent.GetControl());
    // The help event goes straight to the widget Qt made for button 0, as if the pointer were
    // resting on it.
    QWidget* button = bar->widgetForAction(bar->actions().at(0));
    const QPoint centre = button->rect().center();
    QHelpEvent help(QEvent::ToolTip, centre, button->mapToGlobal(centre));
    QApplication::sendEvent(button, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Pasek"));
    // Hides the shared QToolTip so its text can't reach the next test.
    QToolTip::hideText();
}
