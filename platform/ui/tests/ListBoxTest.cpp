/*
 * Tests CListBox, a window wrapping a QListView. The tests cover the list messages and their error
 * returns, selection by mouse, keys and program, scrolling, owner-drawn measuring and painting,
 * the frame and scroll-bar width the rows get, the background brush the parent picks, tab stops
 * and what assistive tools read. ListParent records each WM_COMMAND notice as an (id, code) pair
 * and counts the wheel turns that reach it. RecordingList keeps every measure and draw request and
 * can swallow clicks or keys. That shows input on the view's viewport passes through the window's
 * handlers first and reaches the view only through the base handler.
 */
#include "Brush.h"
#include "Color.h"
#include "ListBox.h"
#include "ImagePixels.h"
#include "WheelTurn.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

constexpr UINT kListId = 40;
// Every list here is made with LBS_NOTIFY and a vertical scroll bar, and the LBN_ notices the
// tests count come from lists with this style.
constexpr DWORD kPlainStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY;
constexpr COLORREF kListBrushColor = RGB(0xE0, 0xF0, 0xC0);

// Records the notices its list boxes send and paints list boxes on a brush of its own.
class ListParent : public CWnd
{
public:
    ListParent() { Create(QString(), QString(), WS_POPUP, CRect(0, 0, 300, 300), nullptr, 0); }
    // Shows and activates the parent, then waits for it to become active; the result is ignored,
    // so a test goes on even if the wait gives up.
    void Show()
    {
        ShowWindow(SW_SHOW);
        activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(this);
    }
    // Counts the recorded notices whose code, the second of each pair, equals code.
    int Count(UINT code) const
    {
        int count = 0;
        for (const auto& notice : notices)
            count += notice.second == code;
        return count;
    }

    std::vector<std::pair<UINT, UINT>> notices;
    bool colourLists = false;
    int wheels = 0;

protected:
    // Returning TRUE stops a turn here; the wheel test counts these to see which turns the list
    // handed on.
    BOOL OnMouseWheel(UINT, short, CPoint) override
    {
        ++wheels;
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        notices.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    // Answers its own brush only for CTLCOLOR_LISTBOX requests while colourLists is set; every
    // other request goes to the base.
    HBRUSH OnCtlColor(CDC* dc, QWidget* control, UINT kind) override
    {
        if (colourLists && kind == CTLCOLOR_LISTBOX)
            return &m_listBrush;
        return CWnd::OnCtlColor(dc, control, kind);
    }

private:
    CBrush m_listBrush{kListBrushColor};
};

// An owner-drawn list that measures row i as 20 + 5 i pixels high (18 for a fixed list), fills each row with its
// item data as a colour, and keeps what it was asked.
class RecordingList : public CListBox
{
public:
    std::vector<MEASUREITEMSTRUCT> measured;
    std::map<UINT, DRAWITEMSTRUCT> drawn;
    bool swallowLeftButton = false;
    int leftButtonDowns = 0;
    DWORD leftButtonPos = 0;
    bool swallowKeys = false;
    int keyDowns = 0;
    int wheels = 0;
    int focuses = 0;

    // Copies the request before filling in the height, so measured keeps the width the list
    // offered. Variable rows get heights 20, 25 and 30 for items 0, 1 and 2, and a fixed list gets
    // 18.
    void MeasureItem(LPMEASUREITEMSTRUCT measure) override
    {
        measured.push_back(*measure);
        measure->itemHeight = (GetStyle() & LBS_OWNERDRAWFIXED) ? 18 : 20 + 5 * measure->itemID;
    }
    // Keeps the last draw request for each item and fills its rect with the item data read as a
    // colour. The DC is detached again before dc goes out of scope, so the handle stays with the
    // caller.
    void DrawItem(LPDRAWITEMSTRUCT draw) override
    {
        drawn[draw->itemID] = *draw;
        CDC dc;
        dc.Attach(draw->hDC);
        dc.FillSolidRect(&draw->rcItem, static_cast<COLORREF>(draw->itemData));
        dc.Detach();
    }

protected:
    // Stores the screen position packed by GetMessagePos and calls the base only when not
    // swallowing, so a swallowed click never reaches the view.
    void OnLButtonDown(UINT flags, CPoint point) override
    {
        ++leftButtonDowns;
        leftButtonPos = GetMessagePos();
        if (!swallowLeftButton)
            CListBox::OnLButtonDown(flags, point);
    }
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override
    {
        ++keyDowns;
        if (!swallowKeys)
            CListBox::OnKeyDown(key, repeat, flags);
    }
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override
    {
        ++wheels;
        return CListBox::OnMouseWheel(flags, delta, point);
    }
    void OnSetFocus(QWidget* oldWindow) override
    {
        ++focuses;
        CListBox::OnSetFocus(oldWindow);
    }
};

CRect ItemRect(const CListBox& list, int index)
{
    CRect rect;
    list.GetItemRect(index, &rect);
    return rect;
}

// Grabbing renders the widget, and the owner-drawn tests rely on that render to produce the
// measure and draw requests they check.
QImage Shown(QWidget& window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Adds numbered items until the list holds `count`.
void FillTo(CListBox& list, int count)
{
    // Starts from the current count, so it adds only the missing items and does nothing if the
    // list already holds count or more.
    for (int i = list.GetCount(); i < count; ++i)
        list.AddString(QStringLiteral("Pozycja %1").arg(i));
}

} // namespace

TEST(ListBoxControl, AnswersTheListMessagesAndTheirErrors)
{
    ListParent parent;
    CListBox list;
    ASSERT_TRUE(list.Create(kPlainStyle, CRect(0, 0, 150, 100), &parent, kListId));
    EXPECT_EQ(list.AddString(QStringLiteral("b")), 0);
    // Inserting at 0 puts "a" first and moves "b" to index 1. Inserting at 5, beyond the two
    // items, answers LB_ERR.
    EXPECT_EQ(list.InsertString(0, QStringLiteral("a")), 0);
    EXPECT_EQ(list.InsertString(5, QStringLiteral("x")), LB_ERR);
    EXPECT_EQ(list.GetCount(), 2);
    QString text;
    EXPECT_EQ(list.GetText(1, text), 1);
    EXPECT_EQ(text, QStringLiteral("b"));
    EXPECT_EQ(list.GetText(2, text), LB_ERR);
    EXPECT_EQ(list.GetTextLen(-1), LB_ERR);
    EXPECT_EQ(list.SetItemData(1, 42), LB_OKAY);
    EXPECT_EQ(list.GetItemData(1), 42u);
    // The error is read back through the same unsigned return as item data, so it is cast to
    // LRESULT before the comparison.
    EXPECT_EQ(static_cast<LRESULT>(list.GetItemData(9)), LB_ERR);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_EQ(list.SetCurSel(1), 1);
    EXPECT_EQ(list.SetCurSel(4), LB_ERR);
    EXPECT_EQ(list.GetCurSel(), 1);
    // DeleteString answers the items left, 1, and the selected item, with its data 42, moves from
    // index 1 to 0.
    EXPECT_EQ(list.DeleteString(0), 1);
    EXPECT_EQ(list.GetCurSel(), 0) << "the selection moves with its item";
    EXPECT_EQ(list.GetItemData(0), 42u);
    EXPECT_EQ(list.DeleteString(3), LB_ERR);
    EXPECT_TRUE(parent.notices.empty()) << "changes made by the program send no notices";
}

TEST(ListBoxControl, ClicksSelectAndNotifyAndTheViewScrolls)
{
    ListParent parent;
    CListBox list;
    ASSERT_TRUE(list.Create(kPlainStyle, CRect(0, 0, 150, 100), &parent, kListId));
    parent.Show();
    for (int i = 0; i < 30; ++i)
        list.AddString(QStringLiteral("Pozycja %1").arg(i));
    const int height = list.GetItemHeight(0);
    ASSERT_GT(height, 0);

    // y = height + height / 2 is the middle of row 1.
    QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, QPoint(10, height + height / 2));
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(parent.Count(LBN_SELCHANGE), 1);
    EXPECT_TRUE(list.GetListView()->verticalScrollBar()->isVisible()) << "more items than room: the bar shows";
    // The key checks that follow need the view to hold the keyboard focus.
    ASSERT_EQ(QApplication::focusWidget(), list.GetListView()) << "a click gives the list the keys";
    QTest::keyClick(list.GetListView(), Qt::Key_Down);
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(parent.Count(LBN_SELCHANGE), 2);
    QTest::mouseDClick(&list, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    EXPECT_EQ(parent.Count(LBN_DBLCLK), 1);

    BOOL outside = FALSE;
    // y = 2 * height + 1 lies just inside row 2, so the hit is on an item and outside stays FALSE.
    EXPECT_EQ(list.ItemFromPoint(CPoint(10, 2 * height + 1), outside), 2u);
    EXPECT_FALSE(outside);

    QTest::keyClick(list.GetListView(), Qt::Key_End);
    EXPECT_EQ(list.GetCurSel(), 29);
    EXPECT_GT(list.GetTopIndex(), 0) << "the selection is scrolled into view";
    CRect last;
    list.GetItemRect(29, &last);
    EXPECT_LE(last.bottom, 100);
    EXPECT_EQ(list.SetTopIndex(0), LB_OKAY);
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.SendMessage(WM_VSCROLL, SB_BOTTOM);
    // SB_BOTTOM leaves a full page of rows at the bottom, so the top index is 30 minus the whole
    // rows that fit in 100 pixels; with rows 16 high, 30 - 6 = 24.
    EXPECT_EQ(list.GetTopIndex(), 30 - 100 / height);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetTopIndex(), 0);
}

TEST(ListBoxControl, SelectingByProgramScrollsTheItemIntoViewWithoutANotice)
{
    ListParent parent;
    CListBox list;
    ASSERT_TRUE(list.Create(kPlainStyle, CRect(0, 0, 150, 100), &parent, kListId));
    parent.Show();
    for (int i = 0; i < 30; ++i)
        list.AddString(QStringLiteral("Pozycja %1").arg(i));
    EXPECT_EQ(list.SetCurSel(20), 20);
    EXPECT_GT(list.GetTopIndex(), 0);
    EXPECT_LE(ItemRect(list, 20).bottom, 100);
    // Clearing the selection with -1 still answers LB_ERR, and GetCurSel then reports no
    // selection.
    EXPECT_EQ(list.SetCurSel(-1), LB_ERR);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_TRUE(parent.notices.empty());
}

TEST(ListBoxControl, MouseInputOnTheViewReachesTheWindowFirst)
{
    ListParent parent;
    RecordingList list;
    ASSERT_TRUE(list.Create(kPlainStyle, CRect(0, 0, 150, 100), &parent, kListId));
    parent.Show();
    for (int i = 0; i < 5; ++i)
        list.AddString(QStringLiteral("Pozycja %1").arg(i));
    QWidget* viewport = list.GetListView()->viewport();
    const QPoint onThird = ItemRect(list, 2).CenterPoint().ToQPoint();

    list.swallowLeftButton = true;
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onThird);
    EXPECT_EQ(list.leftButtonDowns, 1);
    EXPECT_EQ(list.GetCurSel(), LB_ERR) << "a handler that keeps the click from Default() keeps it from the view";
    // The stored message position is in screen coordinates, so it is compared with the click point
    // mapped to the screen.
    const QPoint screen = viewport->mapToGlobal(onThird);
    EXPECT_EQ(GET_X_LPARAM(list.leftButtonPos), screen.x());
    EXPECT_EQ(GET_Y_LPARAM(list.leftButtonPos), screen.y());

    list.swallowLeftButton = false;
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onThird);
    EXPECT_EQ(list.leftButtonDowns, 2);
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(parent.Count(LBN_SELCHANGE), 1);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, onThird);
    EXPECT_EQ(parent.Count(LBN_DBLCLK), 1);
    // y = 95 is below the five rows, and the double click there is still reported while the
    // selection stays on row 2.
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(10, 95));
    EXPECT_EQ(parent.Count(LBN_DBLCLK), 2) << "below the last item too";
    EXPECT_EQ(list.GetCurSel(), 2);
}

TEST(ListBoxControl, KeysWheelTurnsAndFocusOfTheViewReachTheWindowOnceAndFirst)
{
    ListParent parent;
    RecordingList list;
    ASSERT_TRUE(list.Create(kPlainStyle, CRect(0, 0, 150, 100), &parent, kListId));
    parent.Show();
    FillTo(list, 3);
    list.SetCurSel(0);
    QListView* view = list.GetListView();
    view->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(list.focuses, 1) << "the view's taking the focus is the window's";

    list.swallowKeys = true;
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(list.keyDowns, 1);
    EXPECT_EQ(list.GetCurSel(), 0) << "a handler that keeps the key from Default() keeps it from the view";
    list.swallowKeys = false;
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(list.keyDowns, 2);
    EXPECT_EQ(list.GetCurSel(), 1);

    TurnWheelDown(view->viewport());
    EXPECT_EQ(list.wheels, 1) << "the window hears of a turn once, though Qt hands it from the viewport to the view";
    EXPECT_EQ(parent.wheels, 1) << "a turn with nothing to scroll goes on to the parent";

    // With 30 rows there is something to scroll, so the second turn moves the view and no longer
    // reaches the parent.
    FillTo(list, 30);
    QApplication::processEvents();
    TurnWheelDown(view->viewport());
    EXPECT_EQ(list.wheels, 2);
    EXPECT_GT(list.GetTopIndex(), 0) << "the view scrolls by the turn handed on to it";
    EXPECT_EQ(parent.wheels, 1);
}

TEST(ListBoxControl, OwnerDrawnRowsAreMeasuredAndPaintedByTheOwner)
{
    const struct
    {
        const char* name;
        DWORD style;
        int heights[3];
        size_t measures;
    } cases[] = {
        {"variable", LBS_OWNERDRAWVARIABLE, {20, 25, 30}, 3},
        {"fixed", LBS_OWNERDRAWFIXED, {18, 18, 18}, 1},
    };
    const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 220)};
    for (const auto& test : cases) {
        ListParent parent;
        RecordingList list;
        ASSERT_TRUE(list.Create(kPlainStyle | LBS_HASSTRINGS | test.style, CRect(10, 10, 160, 110), &parent, kListId));
        parent.Show();
        for (int i = 0; i < 3; ++i) {
            list.AddString(QStringLiteral("Pozycja %1").arg(i));
            list.SetItemData(i, colours[i]);
        }
        list.SetFocus();
        // With the focus on the list and row 1 selected, only row 1 is drawn with ODS_SELECTED and
        // ODS_FOCUS.
        list.SetCurSel(1);
        const QImage shown = Shown(list);
        EXPECT_EQ(list.measured.size(), test.measures) << test.name;
        int top = 0;
        for (int i = 0; i < 3; ++i) {
            const CRect rect = ItemRect(list, i);
            EXPECT_EQ(list.GetItemHeight(i), test.heights[i]) << test.name << ' ' << i;
            // Rows start at the top and stack: variable rows span 0 to 20, 20 to 45 and 45 to 75,
            // all 150 wide because three rows fit without a scroll bar.
            EXPECT_EQ(rect, CRect(0, top, 150, top + test.heights[i])) << test.name << ' ' << i;
            top = rect.bottom;
            ASSERT_EQ(list.drawn.count(i), 1u) << test.name << ' ' << i;
            const DRAWITEMSTRUCT& drawn = list.drawn[i];
            EXPECT_EQ(CRect(drawn.rcItem), rect) << test.name << ' ' << i;
            EXPECT_EQ(drawn.CtlType, ODT_LISTBOX);
            EXPECT_EQ(drawn.CtlID, kListId);
            EXPECT_EQ(drawn.hwndItem, static_cast<HWND>(&list));
            EXPECT_EQ(drawn.itemState, i == 1 ? ODS_SELECTED | ODS_FOCUS : 0u) << test.name << ' ' << i;
            // The centre of each row shows its item data colour, so the row was painted by
            // DrawItem.
            EXPECT_EQ(PixelAt(shown, rect.CenterPoint()), colours[i]) << test.name << ' ' << i;
        }
    }
}

TEST(ListBoxControl, RowsAreMeasuredInTheWidthTheViewGivesThem)
{
    ListParent parent;
    RecordingList list;
    ASSERT_TRUE(
        list.Create(kPlainStyle | LBS_HASSTRINGS | LBS_OWNERDRAWVARIABLE, CRect(0, 0, 150, 100), &parent, kListId));
    // Filled before it shows, as dialogs fill their lists.
    for (int i = 0; i < 6; ++i)
        list.AddString(QStringLiteral("Pozycja %1").arg(i));
    parent.Show();
    static_cast<void>(Shown(list));
    ASSERT_TRUE(list.GetListView()->verticalScrollBar()->isVisible());
    // The visible scroll bar takes its width from the viewport, so rowWidth is less than the
    // 150-pixel window.
    const int rowWidth = list.GetListView()->viewport()->width();
    ASSERT_LT(rowWidth, 150);
    ASSERT_EQ(list.measured.size(), 6u);
    // Rows 0 to 2 fill 75 of the 100 pixels, row 3 overflows them: the rows after it have the scroll bar beside them.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<int>(list.measured[static_cast<size_t>(i)].itemWidth), i <= 3 ? 150 : rowWidth) << i;
    EXPECT_EQ(ItemRect(list, 4).Width(), rowWidth);
}

TEST(ListBoxControl, WsBorderFramesTheRowsWhichAreMeasuredInsideTheFrame)
{
    for (const DWORD border : {DWORD{0}, WS_BORDER}) {
        ListParent parent;
        RecordingList list;
        ASSERT_TRUE(list.Create(kPlainStyle | LBS_HASSTRINGS | LBS_OWNERDRAWVARIABLE | border, CRect(0, 0, 150, 100),
                                &parent, kListId));
        parent.Show();
        list.AddString(QStringLiteral("Pozycja"));
        static_cast<void>(Shown(list));
        // Only WS_BORDER gives the view a frame. The viewport and the measured width both lose it
        // on each side, so a 1-pixel frame leaves 148.
        const int frame = list.GetListView()->frameWidth();
        EXPECT_EQ(frame > 0, border != 0) << border;
        EXPECT_EQ(list.GetListView()->viewport()->width(), 150 - 2 * frame) << border;
        ASSERT_EQ(list.measured.size(), 1u) << border;
        EXPECT_EQ(static_cast<int>(list.measured[0].itemWidth), 150 - 2 * frame) << border;
    }
}

TEST(ListBoxControl, TheBackgroundIsTheBrushTheParentAnswers)
{
    ListParent parent;
    parent.colourLists = true;
    CListBox list;
    ASSERT_TRUE(list.Create(kPlainStyle, CRect(0, 0, 150, 100), &parent, kListId));
    list.AddString(QStringLiteral("Jedyna"));
    parent.Show();
    const QImage shown = Shown(list);
    // Both the empty area below the only row and the right end of that row show the parent's
    // brush.
    EXPECT_EQ(PixelAt(shown, CPoint(75, 90)), kListBrushColor);
    EXPECT_EQ(PixelAt(shown, CPoint(140, ItemRect(list, 0).CenterPoint().y)), kListBrushColor);
}

TEST(ListBoxControl, TheTabKeyReachesTheListOnlyWithTabStop)
{
    const struct
    {
        DWORD style;
        bool reached;
    } cases[] = {{kPlainStyle | WS_TABSTOP, true}, {kPlainStyle, false}};
    for (const auto& test : cases) {
        ListParent parent;
        auto* before = new QLineEdit(&parent);
        before->setGeometry(0, 0, 100, 20);
        CListBox list;
        ASSERT_TRUE(list.Create(test.style, CRect(0, 30, 150, 130), &parent, kListId));
        auto* after = new QLineEdit(&parent);
        after->setGeometry(0, 140, 100, 20);
        parent.Show();
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        // Tab from the first edit reaches the list's view only when WS_TABSTOP is set, and the
        // window's hasFocus follows its view.
        EXPECT_EQ(QApplication::focusWidget() == list.GetListView(), test.reached) << test.style;
        EXPECT_EQ(list.hasFocus(), test.reached);
    }
}

TEST(ListBoxControl, AssistiveToolsReadTheItemTextsOfAnOwnerDrawnList)
{
    ListParent parent;
    RecordingList list;
    ASSERT_TRUE(
        list.Create(kPlainStyle | LBS_HASSTRINGS | LBS_OWNERDRAWVARIABLE, CRect(0, 0, 150, 100), &parent, kListId));
    list.AddString(QStringLiteral("Anna"));
    list.AddString(QStringLiteral("Bartek"));
    parent.Show();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list.GetListView());
    ASSERT_NE(view, nullptr);
    QStringList names;
    for (int i = 0; i < view->childCount(); ++i)
        names << view->child(i)->text(QAccessible::Name);
    // The view's accessible children carry the item texts, though the owner paints the rows.
    EXPECT_EQ(names, QStringList({"Anna", "Bartek"}));
}
