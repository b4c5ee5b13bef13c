/*
 * Tests the splitter control, which reparents two panes and lays them out on either side of a
 * 3-pixel bar, either side by side (vertical) or stacked (horizontal). The fixture creates both
 * panes under a shown parent and hands them to Create together with the two minimum sizes. Resize
 * and Drag drive the splitter through MoveWindow and synthesized mouse messages sent in splitter
 * coordinates. Feedback finds the rubber band that shows a drag in progress. The tests pin down
 * the starting position, which pane keeps its size on a resize, where a drag is clamped, and how
 * hidden panes and orientation switches keep the stored positions.
 */
#include "ControlParent.h"
#include "UISplitter.h"

#include <QRubberBand>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr UINT kSplitterId = 1400;

class Splitter : public testing::Test
{
protected:
    void Make(DWORD orientation, UINT firstMinimum, UINT secondMinimum)
    {
        // Only the first pane gets WS_TABSTOP. The splitter's own layout replaces the 10 x 10
        // rectangles of both panes once Create runs.
        ASSERT_TRUE(
            first.Create(QString(), QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 10, 10), &parent, 1));
        ASSERT_TRUE(second.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 2));
        // Create answers 1 on success and 0 on failure, as SplitterCreate shows. The two minimums
        // are pixels along the split axis.
        ASSERT_EQ(splitter.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | orientation, &parent, &first, &second,
                                  kSplitterId, CRect(0, 0, 300, 200), firstMinimum, secondMinimum),
                  1);
        parent.Show();
    }
    void Resize(int width, int height) { splitter.MoveWindow(0, 0, width, height); }
    // Sends the press, one move and, optionally, the release. With release false the drag stays
    // open, so a test can inspect the feedback or cancel the drag.
    void Drag(CPoint from, CPoint to, bool release = true)
    {
        splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        if (release)
            splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    }
    // The rubber band is looked up among the parent's children, so this returns null until a drag
    // has made one.
    QRubberBand* Feedback() { return parent.findChild<QRubberBand*>(); }

    ControlParent parent;
    CWnd first;
    CWnd second;
    CUISplitter splitter;
};

// A splitter whose creation handler reports failure, used to exercise Create's failure path.
class FailingSplitter : public CUISplitter
{
protected:
    int OnCreate() override { return -1; }
};

} // namespace

TEST(SplitterCreate, AnswersZeroWhenItsWindowCannotBeMadeAndLeavesThePanes)
{
    ControlParent parent;
    CWnd pane;
    pane.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 1);
    FailingSplitter splitter;
    EXPECT_EQ(splitter.GetSplitterStyle(), 0u);
    // Creation fails in OnCreate, so Create returns 0, the pane keeps its original parent and the
    // style stays 0.
    EXPECT_EQ(splitter.Create(WS_CHILD | CUISplitter::kVertical, &parent, &pane, nullptr, 9, CRect(0, 0, 100, 100)), 0);
    EXPECT_EQ(pane.GetParent(), &parent);
    EXPECT_EQ(splitter.GetSplitterStyle(), 0u);
}

TEST(SplitterPanes, ThePaneObjectsOutliveTheSplitterTheirWindowsGoWithIt)
{
    ControlParent parent;
    CWnd pane;
    pane.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 1);
    {
        // Destroying the splitter destroys the windows of the panes it adopted. The CWnd objects
        // stay usable, with no handle and no parent widget.
        CUISplitter splitter;
        ASSERT_EQ(splitter.Create(WS_CHILD | WS_VISIBLE | CUISplitter::kVertical, &parent, &pane, nullptr, 9,
                                  CRect(0, 0, 100, 100)),
                  1);
        EXPECT_EQ(pane.GetParent(), &splitter);
    }
    EXPECT_EQ(pane.GetSafeHwnd(), nullptr);
    EXPECT_EQ(pane.parentWidget(), nullptr);
}

TEST_F(Splitter, AVerticalSplitterStartsWithTheLeftPaneTwiceItsMinimumAndKeepsThatWidth)
{
    Make(CUISplitter::kVertical, 40, 50);
    EXPECT_EQ(splitter.GetSplitterStyle(), CUISplitter::kVertical);
    EXPECT_EQ(first.GetParent(), &splitter);
    // With minimums of 40 and 50 in a 300 x 200 splitter, the left pane starts at 2 x 40 = 80
    // wide. The bar takes x 80 to 82, and the right pane starts at 83 with 300 - 83 = 217.
    EXPECT_EQ(first.geometry(), QRect(0, 0, 80, 200));
    EXPECT_EQ(second.geometry(), QRect(83, 0, 217, 200)) << "a gap of the bar's width";
    EXPECT_EQ(splitter.GetSplitterPos(), 80);
    // Shrinking the splitter to 100 wide keeps the left width at 80 and leaves the right pane only
    // 17, which is below its minimum of 50.
    Resize(100, 150);
    EXPECT_EQ(first.geometry(), QRect(0, 0, 80, 150));
    EXPECT_EQ(second.geometry(), QRect(83, 0, 17, 150)) << "no minimum applies on a resize";
}

TEST_F(Splitter, APositionSetIsThePositionReadInBothOrientations)
{
    Make(CUISplitter::kVertical, 40, 50);
    // Both 5 and 290 lie outside the 40 and 50 minimums, yet SetSplitterPos applies them
    // unchanged.
    for (int position : {5, 150, 290}) {
        splitter.SetSplitterPos(position);
        EXPECT_EQ(splitter.GetSplitterPos(), position);
        EXPECT_EQ(first.geometry(), QRect(0, 0, position, 200));
        EXPECT_EQ(second.geometry().left(), position + 3);
    }
    // In the vertical orientation the position is the left pane's width. In the horizontal one it
    // is the top of the bottom pane, and the bar takes the 3 rows above it, so the top pane ends
    // at position - 3.
    splitter.MakeHorizSplitter();
    EXPECT_EQ(splitter.GetSplitterStyle(), CUISplitter::kHorizontal);
    for (int position : {3, 100, 199}) {
        splitter.SetSplitterPos(position);
        EXPECT_EQ(splitter.GetSplitterPos(), position);
        EXPECT_EQ(second.geometry(), QRect(0, position, 300, 200 - position));
        EXPECT_EQ(first.geometry().bottom() + 1, position - 3);
    }
}

TEST_F(Splitter, AHorizontalSplitterStartsWithAnEmptyBottomPaneAndKeepsItsHeightWhileTheMinimumsAllow)
{
    Make(CUISplitter::kHorizontal, 30, 40);
    // A bottom height of 0 makes the position equal to the full height, 200.
    EXPECT_EQ(splitter.GetSplitterPos(), 200) << "the bottom pane's height starts at 0";
    splitter.SetSplitterPos(120);
    // After SetSplitterPos(120) the bottom pane is 80 tall. Growing to 300 keeps that 80, so the
    // position becomes 300 - 80 = 220.
    Resize(300, 300);
    EXPECT_EQ(splitter.GetSplitterPos(), 220);
    EXPECT_EQ(second.geometry().height(), 80);
    // At 60 high, the minimums 30 and 40 plus the bar do not fit.
    Resize(300, 60);
    EXPECT_EQ(splitter.GetSplitterPos(), 30 + 1) << "the bar goes to the top minimum when both do not fit";
}

TEST_F(Splitter, DraggingStopsAtTheMinimumsAndShowsFeedbackMeanwhile)
{
    Make(CUISplitter::kVertical, 40, 50);
    // This is WM_SETCURSOR for the client area from the splitter itself. Together with a move onto
    // the bar at x 81, it must give the horizontal resize cursor.
    splitter.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(static_cast<HWND>(&splitter)), HTCLIENT);
    splitter.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(81, 100));
    EXPECT_EQ(splitter.cursor().shape(), Qt::SizeHorCursor);

    // The press at x 81 is one pixel into the bar. Moving to 290 puts the feedback at x 250, which
    // is 300 minus the right minimum of 50, while the panes stay where they were.
    Drag(CPoint(81, 100), CPoint(290, 100), false);
    ASSERT_NE(Feedback(), nullptr);
    EXPECT_TRUE(Feedback()->isVisible());
    EXPECT_EQ(Feedback()->geometry(), QRect(250, 0, 3, 200));
    EXPECT_EQ(splitter.GetSplitterPos(), 80) << "the panes move on release";
    splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(290, 100));
    EXPECT_FALSE(Feedback()->isVisible());
    // On release the position becomes 249, one less than where the feedback stopped, leaving the
    // right pane 300 - 252 = 48 wide.
    EXPECT_EQ(splitter.GetSplitterPos(), 250 - 1);
    EXPECT_EQ(second.geometry().width(), 300 - 252);

    Drag(CPoint(250, 10), CPoint(2, 10));
    // Dragging far left stops at the left minimum of 40 and again yields one less, 39. A later
    // resize keeps that width.
    EXPECT_EQ(splitter.GetSplitterPos(), 40 - 1);
    Resize(400, 200);
    EXPECT_EQ(splitter.GetSplitterPos(), 39) << "the dragged width is kept";
}

TEST_F(Splitter, DraggingAHorizontalBarKeepsTheNewBottomHeight)
{
    Make(CUISplitter::kHorizontal, 30, 40);
    splitter.SetSplitterPos(120);
    Drag(CPoint(100, 119), CPoint(100, 190));
    // The drag stops at 200 - 40 for the bottom minimum, and the position ends one further down,
    // at 161. That leaves the bottom pane 39 tall, and a resize to 250 keeps that height.
    EXPECT_EQ(splitter.GetSplitterPos(), 200 - 40 + 1);
    Resize(300, 250);
    EXPECT_EQ(second.geometry().height(), 39);
}

TEST_F(Splitter, EscapeCancelsADragAndGivesTheFocusBack)
{
    Make(CUISplitter::kVertical, 40, 50);
    first.SetFocus();
    ASSERT_TRUE(first.hasFocus());
    Drag(CPoint(81, 100), CPoint(200, 100), false);
    // A drag takes the focus. Escape must then hand it back to the pane that had it, hide the
    // feedback and release the mouse capture.
    EXPECT_TRUE(splitter.hasFocus());
    QTest::keyClick(&splitter, Qt::Key_Escape);
    EXPECT_TRUE(first.hasFocus());
    EXPECT_FALSE(Feedback()->isVisible());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(200, 100));
    EXPECT_EQ(splitter.GetSplitterPos(), 80) << "a release after Escape does nothing";
    EXPECT_EQ(first.geometry().width(), 80);
}

TEST_F(Splitter, AHiddenRightPaneStaysHiddenWhenThePositionChanges)
{
    Make(CUISplitter::kVertical, 40, 50);
    splitter.HideRightPane();
    EXPECT_TRUE(second.isHidden());
    EXPECT_EQ(first.geometry(), QRect(0, 0, 300, 200));
    // While the right pane is hidden, the left pane fills the splitter and SetSplitterPos only
    // stores 120. ShowRightPane applies that value later.
    splitter.SetSplitterPos(120);
    EXPECT_TRUE(second.isHidden());
    EXPECT_EQ(first.geometry(), QRect(0, 0, 300, 200));
    Drag(CPoint(81, 100), CPoint(200, 100));
    EXPECT_EQ(first.geometry(), QRect(0, 0, 300, 200)) << "no bar while a pane is hidden";
    splitter.ShowRightPane();
    EXPECT_FALSE(second.isHidden());
    EXPECT_EQ(first.geometry(), QRect(0, 0, 120, 200));
    EXPECT_EQ(second.geometry(), QRect(123, 0, 177, 200));

    // Hiding the left pane gives the right pane the whole area. Showing it again restores the
    // stored 120.
    splitter.HideLeftPane();
    EXPECT_TRUE(first.isHidden());
    EXPECT_EQ(second.geometry(), QRect(0, 0, 300, 200));
    splitter.ShowLeftPane();
    EXPECT_EQ(first.geometry(), QRect(0, 0, 120, 200));
}

TEST_F(Splitter, WithTheBottomPaneHiddenAPressWhereTheBarWasStartsNoDrag)
{
    Make(CUISplitter::kHorizontal, 30, 40);
    splitter.SetSplitterPos(120);
    splitter.HideBottomPane();
    EXPECT_TRUE(second.isHidden());
    EXPECT_EQ(first.geometry(), QRect(0, 0, 300, 200));
    // The press at y 119 is where the bar would be, one row above position 120. With the bottom
    // pane hidden, no capture and no feedback appear.
    Drag(CPoint(100, 119), CPoint(100, 60), false);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(Feedback(), nullptr);
    splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 60));
    EXPECT_EQ(first.geometry(), QRect(0, 0, 300, 200));
    Resize(300, 250);
    EXPECT_EQ(first.geometry(), QRect(0, 0, 300, 250));
    splitter.ShowBottomPane();
    // The bottom height of 200 - 120 = 80 survives both the hide and the resize to 250, so the
    // pane comes back at 250 - 80 = 170.
    EXPECT_EQ(second.geometry(), QRect(0, 170, 300, 80)) << "the bottom pane comes back with its height";
}

TEST_F(Splitter, SwitchingOrientationsBringsBackEachOnesPosition)
{
    Make(CUISplitter::kVertical, 40, 50);
    splitter.SetSplitterPos(120);
    splitter.MakeHorizSplitter();
    EXPECT_EQ(splitter.GetSplitterStyle(), CUISplitter::kHorizontal);
    EXPECT_EQ(first.geometry().width(), 300);
    splitter.SetSplitterPos(150);
    // Each orientation stores its own position. The 120 set while vertical comes back after
    // switching, and the 150 set while horizontal comes back likewise.
    splitter.MakeVertSplitter();
    EXPECT_EQ(splitter.GetSplitterStyle(), CUISplitter::kVertical);
    EXPECT_EQ(splitter.GetSplitterPos(), 120);
    EXPECT_EQ(first.geometry(), QRect(0, 0, 120, 200));
    splitter.MakeHorizSplitter();
    EXPECT_EQ(splitter.GetSplitterPos(), 150);
    EXPECT_EQ(second.geometry(), QRect(0, 150, 300, 50));
}
