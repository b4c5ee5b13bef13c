/*
 * Tests the navigation list, a tree of keyed nodes under a root that is sorted and laid out when
 * painted, together with hit testing, mouse and keyboard selection, scrolling, hover tracking and
 * drawing. NoticeParent acts as the list's parent, recording each WM_VLC_SELECTION notice and
 * optionally running a hook inside the handler. The NavigationList fixture opens a 190-pixel list
 * in a 300-pixel popup. Tests call Paint so the list sorts its nodes and computes row rectangles
 * and content height before they query them.
 */
#include "VistaListControl.h"

#include "Color.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Copies the notice's fields, because the handler only receives a pointer to the notice.
struct Notice
{
    CVLCTreeNode* node;
    CVLCTreeNode* previous;
    int32_t code;
};

// The list's parent: records every selection notice.
class NoticeParent : public CWnd
{
public:
    NoticeParent()
    {
        OnMessage(WM_VLC_SELECTION, [this](WPARAM, LPARAM lParam) {
            const auto* notice = reinterpret_cast<const VLCSelectionNotice*>(lParam);
            notices.push_back(Notice{notice->node, notice->previous, notice->code});
            // The hook runs inside the handler, so a test can change the list while the list is
            // still delivering the notice.
            if (onNotice)
                onNotice();
            return LRESULT(0);
        });
    }
    std::vector<Notice> notices;
    std::function<void()> onNotice;
};

class NavigationList : public testing::Test
{
protected:
    void Open(int height = 200)
    {
        parent.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 300, height), nullptr, 0);
        ASSERT_TRUE(list.Create(CVistaListControl::windowClass, QString(), WS_CHILD | WS_VISIBLE,
                                CRect(0, 0, 190, height), &parent, 0));
        // A fixed font keeps row heights, and with them the pixel positions the tests expect, the
        // same on every system.
        list.SetTextFont(8, 0, 0, QStringLiteral("Verdana"), 2);
        parent.ShowWindow(SW_SHOW);
    }
    QImage Paint() { return list.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    void Click(int x, int y) { list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
    CVLCTreeNode* Add(const QString& key, const QString& text, const QString& parentKey = QString(), int order = 0)
    {
        return list.InsertItem(key, parentKey, text, 1, order, nullptr);
    }
    QStringList TopLevelTexts() const
    {
        QStringList texts;
        // Walks only the root's direct children through the sibling chain, in their stored order.
        for (CVLCTreeNode* node = list.rootNode->firstChild; node != nullptr; node = node->next)
            texts << node->text;
        return texts;
    }

    NoticeParent parent;
    CVistaListControl list;
};

} // namespace

TEST_F(NavigationList, InsertsUnderTheParentKeyOrAtTheTopAndFindsInPreOrder)
{
    CVLCTreeNode* a = list.InsertItem(QStringLiteral("a"), QString(), QStringLiteral("A"), 5, 0, nullptr);
    CVLCTreeNode* b =
        list.InsertItem(QStringLiteral("b"), QStringLiteral("missing"), QStringLiteral("B"), 0, 0, nullptr);
    // Both entries share the key "dup": the first lies under "a", the second at the top after "b".
    CVLCTreeNode* child = Add(QStringLiteral("dup"), QStringLiteral("C"), QStringLiteral("a"));
    Add(QStringLiteral("dup"), QStringLiteral("D"));
    EXPECT_EQ(a->parent, list.rootNode);
    EXPECT_EQ(b->parent, list.rootNode) << "an unknown parent key puts the entry at the top";
    EXPECT_EQ(child->parent, a);
    EXPECT_EQ(a->style, 1);
    EXPECT_EQ(b->style, 3);
    EXPECT_EQ(list.FindItem(QString()), list.rootNode);
    EXPECT_EQ(list.FindItem(QStringLiteral("dup")), child) << "the first in pre-order wins";
    EXPECT_EQ(list.FindItem(QStringLiteral("A")), nullptr) << "keys compare with case";
    // With no paint yet, nothing is sorted, so the top level keeps insertion order.
    EXPECT_EQ(TopLevelTexts(), (QStringList{"A", "B", "D"}));
}

TEST_F(NavigationList, PaintSortsByOrderThenCaptionWithoutCaseAndKeepsEqualEntriesInOrder)
{
    Open();
    // Orders are 2, 1, 1, 3, 3; sorting by order, then by caption without case, gives "a" and "B2"
    // (order 1), then "b", then both "same" entries in insertion order.
    Add(QStringLiteral("1"), QStringLiteral("b"), QString(), 2);
    Add(QStringLiteral("2"), QStringLiteral("B2"), QString(), 1);
    Add(QStringLiteral("3"), QStringLiteral("a"), QString(), 1);
    CVLCTreeNode* first = Add(QStringLiteral("4"), QStringLiteral("same"), QString(), 3);
    Add(QStringLiteral("5"), QStringLiteral("same"), QString(), 3);
    Paint();
    EXPECT_EQ(TopLevelTexts(), (QStringList{"a", "B2", "b", "same", "same"}));
    // The fourth node is the first "same" added, which shows the sort is stable and relinks the
    // nodes themselves.
    EXPECT_EQ(list.rootNode->firstChild->next->next->next, first);
    EXPECT_EQ(list.FindItem(QStringLiteral("3")), list.rootNode->firstChild) << "searches see the sorted order";
}

TEST_F(NavigationList, RowsAre23PixelsApartWithIndentedChildrenAndHitTestsUseTheWholeWidth)
{
    Open();
    CVLCTreeNode* first = Add(QStringLiteral("a"), QStringLiteral("A"));
    CVLCTreeNode* child = Add(QStringLiteral("a1"), QStringLiteral("A1"), QStringLiteral("a"));
    CVLCTreeNode* second = Add(QStringLiteral("b"), QStringLiteral("B"));
    CVLCTreeNode* hidden = Add(QStringLiteral("b1"), QStringLiteral("B1"), QStringLiteral("b"));
    // Collapses "b" so its child is neither laid out nor hit.
    list.ToggleNode(second, 0);
    Paint();
    // Rows are 18 pixels high and start 23 apart, at 14, 37 and 60; a child is indented 8 pixels
    // beyond its parent, and every row ends at 186.
    EXPECT_EQ(CRect(first->rect), CRect(8, 14, 186, 32));
    EXPECT_EQ(CRect(child->rect), CRect(16, 37, 186, 55));
    EXPECT_EQ(CRect(second->rect), CRect(8, 60, 186, 78));
    EXPECT_EQ(list.FindNodeByPoint(CPoint(5, 20)), first) << "the indentation counts";
    EXPECT_EQ(list.FindNodeByPoint(CPoint(5, 40)), child);
    EXPECT_EQ(list.FindNodeByPoint(CPoint(100, 34)), nullptr) << "the gap between rows";
    EXPECT_EQ(list.FindNodeByPoint(CPoint(100, 150)), nullptr) << "below the last entry";
    EXPECT_TRUE(CRect(hidden->rect).IsRectEmpty());
    EXPECT_EQ(list.FindNodeByPoint(CPoint(0, 0)), nullptr);
}

TEST_F(NavigationList, ClicksSelectAndTellTheParentWithThePreviousEntry)
{
    Open();
    CVLCTreeNode* first = Add(QStringLiteral("a"), QStringLiteral("A"));
    CVLCTreeNode* second = Add(QStringLiteral("b"), QStringLiteral("B"));
    Paint();
    // With rows at 14 to 32 and 37 to 55, y = 20 hits the first entry and y = 45 the second, while
    // y = 150 hits nothing.
    Click(50, 20);
    Click(50, 45);
    Click(50, 45);
    Click(50, 150);
    ASSERT_EQ(parent.notices.size(), 3u) << "a click below the last entry changes nothing";
    EXPECT_EQ(parent.notices[0].node, first);
    EXPECT_EQ(parent.notices[0].previous, nullptr);
    EXPECT_EQ(parent.notices[0].code, 1);
    EXPECT_EQ(parent.notices[1].previous, first);
    EXPECT_EQ(parent.notices[2].node, second);
    EXPECT_EQ(parent.notices[2].previous, second) << "a click on the selected entry tells again";
    EXPECT_FALSE(first->selected);
    EXPECT_TRUE(second->selected);
    EXPECT_EQ(list.GetFirstSelected(list.rootNode), second);

    list.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(50, 20));
    EXPECT_TRUE(first->selected) << "the right button selects";
    EXPECT_EQ(parent.notices.size(), 3u) << "without a notice";
    // lastSelected follows only notified selections, so it still names the second entry.
    EXPECT_EQ(list.lastSelected, second);

    // An unknown key clears the selection without a notice and leaves lastSelected alone.
    list.SelectItem(QStringLiteral("nothing"));
    EXPECT_EQ(parent.notices.size(), 3u);
    EXPECT_EQ(list.GetFirstSelected(list.rootNode), nullptr);
    EXPECT_EQ(list.lastSelected, second);

    list.DeleteAll();
    EXPECT_EQ(list.GetFirstSelected(list.rootNode), nullptr);
    CVLCTreeNode* fresh = Add(QStringLiteral("c"), QStringLiteral("C"));
    list.SelectItem(QStringLiteral("c"));
    ASSERT_EQ(parent.notices.size(), 4u);
    EXPECT_EQ(parent.notices[3].node, fresh);
    EXPECT_EQ(parent.notices[3].previous, nullptr) << "deleted entries are forgotten";
}

TEST_F(NavigationList, ShowsTheScrollBarOnlyWhenTheRowsDoNotFit)
{
    Open(200);
    for (int i = 0; i < 8; ++i)
        Add(QString::number(i), QStringLiteral("Strona %1").arg(i));
    Paint();
    // Eight rows of 23 pixels give 184, which fits in the 200-pixel list.
    EXPECT_EQ(list.contentHeight, 184);
    EXPECT_FALSE(list.GetStyle() & WS_VSCROLL);
    Add(QStringLiteral("8"), QStringLiteral("Strona 8"));
    Add(QStringLiteral("9"), QStringLiteral("Strona 9"));
    Paint();
    // Ten rows give 230, more than 200, so the vertical bar appears with a page equal to the list
    // height.
    EXPECT_EQ(list.contentHeight, 230);
    EXPECT_TRUE(list.GetStyle() & WS_VSCROLL);
    SCROLLINFO info;
    list.GetScrollInfo(SB_VERT, &info);
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 238);
    EXPECT_EQ(info.nPage, 200u);
}

TEST_F(NavigationList, OneWheelNotchScrollsSixLinesAndSmallDeltasNothing)
{
    Open(200);
    for (int i = 0; i < 40; ++i)
        Add(QString::number(i), QStringLiteral("Strona %1").arg(i));
    Paint();
    ASSERT_GT(list.lineStep, 4);
    // Deltas of 19 and -19 are each below one notch of 120, and together they leave the position
    // at 0.
    list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(19)));
    list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-19)));
    EXPECT_EQ(list.GetScrollPos(SB_VERT), 0);
    // One notch of -120 scrolls down by six lines of lineStep pixels.
    list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)));
    EXPECT_EQ(list.GetScrollPos(SB_VERT), 6 * list.lineStep);
    list.SendMessage(WM_VSCROLL, SB_PAGEUP);
    EXPECT_EQ(list.GetScrollPos(SB_VERT), 0);
    // Page down moves by the 200-pixel page; a thumb-track to 5000 is clamped to the scroll limit.
    list.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(list.GetScrollPos(SB_VERT), 200);
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5000));
    EXPECT_EQ(list.GetScrollPos(SB_VERT), list.GetScrollLimit(SB_VERT));
}

TEST_F(NavigationList, DownArrowWalksVisibleEntriesWithoutNotices)
{
    Open();
    CVLCTreeNode* a = Add(QStringLiteral("a"), QStringLiteral("A"));
    CVLCTreeNode* a1 = Add(QStringLiteral("a1"), QStringLiteral("A1"), QStringLiteral("a"));
    CVLCTreeNode* a2 = Add(QStringLiteral("a2"), QStringLiteral("A2"), QStringLiteral("a"));
    CVLCTreeNode* b = Add(QStringLiteral("b"), QStringLiteral("B"));
    Add(QStringLiteral("b1"), QStringLiteral("B1"), QStringLiteral("b"));
    CVLCTreeNode* c = Add(QStringLiteral("c"), QStringLiteral("C"));
    list.ToggleNode(b, 0);
    struct Case
    {
        CVLCTreeNode* from;
        CVLCTreeNode* to;
    };
    // With b collapsed, the arrow goes from a into its first child, from a2 out to b, from b past
    // the hidden b1 to c, and stays on c as the last entry.
    const Case cases[] = {{a, a1}, {a2, b}, {b, c}, {c, c}};
    for (const Case& step : cases) {
        list.SelectItem(step.from->key);
        const size_t notices = parent.notices.size();
        list.SendMessage(WM_KEYDOWN, VK_DOWN);
        EXPECT_EQ(list.GetFirstSelected(list.rootNode), step.to) << step.from->text.toStdString();
        EXPECT_EQ(parent.notices.size(), notices);
    }
    list.SelectItem(QStringLiteral("b"));
    list.SendMessage(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(list.GetFirstSelected(list.rootNode), b) << "the up arrow moves nothing";
}

TEST_F(NavigationList, DeletedNodesAreForgottenAsHoverAndSelection)
{
    Open();
    CVLCTreeNode* a = Add(QStringLiteral("a"), QStringLiteral("A"));
    Add(QStringLiteral("a1"), QStringLiteral("A1"), QStringLiteral("a"));
    CVLCTreeNode* b = Add(QStringLiteral("b"), QStringLiteral("B"));
    Paint();
    // y = 40 falls in the second row, a1.
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 40));
    ASSERT_NE(list.hoverNode, nullptr);
    EXPECT_TRUE(list.hoverNode->hover);
    EXPECT_EQ(list.cursor().shape(), Qt::PointingHandCursor);
    // Deleting a also removes the hovered a1, so hoverNode is cleared and b becomes the first
    // top-level node.
    list.DeleteNode(a, 1);
    EXPECT_EQ(list.hoverNode, nullptr);
    EXPECT_EQ(list.rootNode->firstChild, b);
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 20));
    Paint();
    // After Paint has laid b out in the first row, the same point hovers it.
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 20));
    EXPECT_EQ(list.hoverNode, b);
    list.DeleteAll();
    EXPECT_EQ(list.hoverNode, nullptr);

    CVLCTreeNode* c = Add(QStringLiteral("c"), QStringLiteral("C"));
    // The parent empties the list while handling the notice, so the list must not keep the deleted
    // node as lastSelected.
    parent.onNotice = [&] { list.DeleteAll(); };
    list.SelectItem(QStringLiteral("c"));
    EXPECT_EQ(parent.notices.back().node, c);
    EXPECT_EQ(list.lastSelected, nullptr) << "a node the parent deleted while told is not kept";
}

TEST(VLCTreeNode, ACopyOwnsItsOwnIcon)
{
    // Copy construction and assignment duplicate the icon rather than share the pointer, and
    // self-assignment leaves the icon valid.
    CVLCTreeNode node(QStringLiteral("Sieć"));
    node.icon = new CxImage(QImage(4, 4, QImage::Format_ARGB32));
    node.key = QStringLiteral("net");
    CVLCTreeNode copy(node);
    EXPECT_EQ(copy.text, node.text);
    EXPECT_EQ(copy.key, node.key);
    ASSERT_NE(copy.icon, nullptr);
    EXPECT_NE(copy.icon, node.icon);
    EXPECT_EQ(copy.icon->GetWidth(), 4);

    CVLCTreeNode assigned;
    assigned.icon = new CxImage(QImage(2, 2, QImage::Format_ARGB32));
    assigned = node;
    EXPECT_NE(assigned.icon, node.icon);
    EXPECT_EQ(assigned.icon->GetWidth(), 4);
    const CVLCTreeNode& itself = assigned;
    assigned = itself;
    EXPECT_EQ(assigned.icon->GetWidth(), 4);
}

TEST_F(NavigationList, PaintsTheBackgroundAndTheSelectedRowInBold)
{
    Open(300);
    // A picture path that cannot be loaded leaves the plain colour behind the rows.
    list.SetBackgroundBitmap(QStringLiteral("/nonexistent.png"));
    Add(QStringLiteral("a"), QStringLiteral("Ogólne"));
    Add(QStringLiteral("b"), QStringLiteral("Ogólne"));
    list.SelectItem(QStringLiteral("a"));
    const QImage picture = Paint();
    EXPECT_EQ(ColorRefFromArgb(picture.pixel(150, 250)), 0x00895C31u) << "the list's blue";
    // Counts pixels whose red channel is above 0xC0 in one 18-pixel row between x 8 and 186, the
    // row box found by the layout test.
    const auto light = [&](int top) {
        int count = 0;
        for (int y = top; y < top + 18; ++y)
            for (int x = 8; x < 186; ++x)
                if (GetRValue(ColorRefFromArgb(picture.pixel(x, y))) > 0xC0)
                    ++count;
        return count;
    };
    const int selected = light(14);
    const int normal = light(37);
    EXPECT_GT(normal, 20) << "white captions";
    EXPECT_GT(selected, normal + normal / 10) << "the selected caption is bold";

    // A second list, given no background path, is expected to load a picture of its own.
    CVistaListControl pictured;
    pictured.Create(CVistaListControl::windowClass, QString(), WS_CHILD | WS_VISIBLE, CRect(190, 0, 380, 300), &parent,
                    1);
    pictured.SetTextFont(8, 0, 0, QStringLiteral("Verdana"), 2);
    const QImage withPicture = pictured.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_TRUE(pictured.backgroundImage.IsValid()) << "the library's picture";
    EXPECT_NE(ColorRefFromArgb(withPicture.pixel(185, 295)), 0x00895C31u) << "the picture lies in the lower right";
}
