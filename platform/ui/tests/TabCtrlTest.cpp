/*
 * Tests CTabCtrl, whose view is a QTabBar, inside a parent window that records its WM_NOTIFY
 * notices. The tests cover selection tracking across inserts and deletes, masked item fields, item
 * rectangles and hit tests, the display area from AdjustRect, and which actions notify. A click
 * first sends TCN_SELCHANGING, and a nonzero answer from the parent refuses the change. SetCurSel,
 * keys and the wheel send nothing, and keys and the wheel do not move the selection.
 */
#include "Bitmap.h"
#include "TabCtrl.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds a tab control and records its notices; it can refuse a change of selection.
class TabParent : public CWnd
{
public:
    TabParent()
    {
        Create(QString(), QString(), WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0);
        // The handler checks that every notice comes from the control with id 1031.
        OnMessage(WM_NOTIFY, [this](WPARAM wParam, LPARAM lParam) {
            const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
            EXPECT_EQ(wParam, 1031u);
            notices.push_back(notice->code);
            // A nonzero answer to TCN_SELCHANGING refuses the change; every other notice is
            // answered with zero.
            return LRESULT(notice->code == TCN_SELCHANGING && refuseChange ? 1 : 0);
        });
        tabs->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), this, 1031);
    }
    CTabCtrl* tabs = new CTabCtrl;
    std::vector<UINT> notices;
    bool refuseChange = false;
};

// The tab the control shows as selected.
int ShownSelection(const CTabCtrl& tabs)
{
    // Reads the QTabBar's own index, so a view that disagrees with GetCurSel is caught.
    return qobject_cast<QTabBar*>(tabs.GetControl())->currentIndex();
}

QPoint CentreOf(const CTabCtrl& tabs, int item)
{
    CRect rect;
    EXPECT_TRUE(tabs.GetItemRect(item, &rect));
    return QPoint(rect.CenterPoint().x, rect.CenterPoint().y);
}

} // namespace

TEST(TabCtrl, InsertionsAndDeletionsKeepTheSelectedTabAndItsData)
{
    TabParent parent;
    CTabCtrl& tabs = *parent.tabs;
    EXPECT_EQ(tabs.InsertItem(0, QStringLiteral("ala"), 0, 11), 0);
    EXPECT_EQ(tabs.InsertItem(5, QStringLiteral("bob"), 1, 22), 1) << "past the end appends";
    EXPECT_EQ(tabs.GetCurSel(), -1) << "inserting selects nothing";
    // SetCurSel answers the previous selection, which is -1 because nothing was selected yet.
    EXPECT_EQ(tabs.SetCurSel(1), -1);
    // Inserting at 0 moves "bob" from index 1 to 2, and the selection follows it to 2.
    EXPECT_EQ(tabs.InsertItem(0, QStringLiteral("cyd"), -1, 33), 0);
    EXPECT_EQ(tabs.GetCurSel(), 2) << "the selection moves with its tab";

    TCITEM item;
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    ASSERT_TRUE(tabs.GetItem(2, &item));
    EXPECT_EQ(item.pszText, QStringLiteral("bob"));
    EXPECT_EQ(item.iImage, 1);
    EXPECT_EQ(item.lParam, 22);

    item.mask = TCIF_IMAGE;
    item.iImage = 0;
    // The text is set but TCIF_TEXT is not in the mask, so SetItem must leave the tab's text
    // alone.
    item.pszText = QStringLiteral("not taken");
    ASSERT_TRUE(tabs.SetItem(2, &item));
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    tabs.GetItem(2, &item);
    EXPECT_EQ(item.pszText, QStringLiteral("bob")) << "only the masked fields change";
    EXPECT_EQ(item.iImage, 0);

    // Deleting index 0 moves the selected "bob" from 2 to 1.
    EXPECT_TRUE(tabs.DeleteItem(0));
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_TRUE(tabs.DeleteItem(1));
    EXPECT_EQ(tabs.GetCurSel(), -1) << "deleting the selected tab leaves none selected";
    // Only one tab is left, at index 0, so index 1 is out of range; SetCurSel(4) and GetItem(7)
    // are out of range too.
    EXPECT_FALSE(tabs.DeleteItem(1));
    EXPECT_EQ(tabs.SetCurSel(4), -1);
    EXPECT_FALSE(tabs.GetItem(7, &item));
}

TEST(TabCtrl, TabsLieSideBySideAndHitTestsNameTheirParts)
{
    TabParent parent;
    CTabCtrl& tabs = *parent.tabs;
    CImageList images;
    // A 32 by 16 strip in a list of 16 by 16 images gives two images, so image 0 exists for the
    // first tab.
    images.Create(16, 16, ILC_COLOR32, 1, 1);
    CBitmap strip;
    strip.CreateBitmap(32, 16, 1, 32, nullptr);
    images.Add(&strip, CLR_NONE);
    tabs.SetImageList(&images);
    tabs.InsertItem(0, QStringLiteral("ala"), 0);
    // Image -1 gives the second tab no icon, so its left edge hits the label, as the probes
    // expect.
    tabs.InsertItem(1, QStringLiteral("a much longer label"), -1);

    CRect first, second;
    ASSERT_TRUE(tabs.GetItemRect(0, &first));
    ASSERT_TRUE(tabs.GetItemRect(1, &second));
    EXPECT_EQ(first.right, second.left);
    EXPECT_EQ(first.top, second.top);
    EXPECT_GT(second.Width(), first.Width());

    // Each probe holds a point, the tab expected under it and the TCHT flags expected. Points
    // right of the last tab or below the row hit nothing and answer -1.
    const struct
    {
        CPoint point;
        int item;
        UINT flags;
    } probes[] = {
        {CPoint(first.left + 8, first.CenterPoint().y), 0, TCHT_ONITEMICON},
        {CPoint(first.right - 3, first.CenterPoint().y), 0, TCHT_ONITEMLABEL},
        {CPoint(second.left + 8, second.CenterPoint().y), 1, TCHT_ONITEMLABEL},
        {CPoint(second.right + 5, second.CenterPoint().y), -1, TCHT_NOWHERE},
        {CPoint(first.left + 8, first.bottom + 20), -1, TCHT_NOWHERE},
    };
    for (const auto& probe : probes) {
        TCHITTESTINFO hit;
        hit.pt = probe.point;
        EXPECT_EQ(tabs.HitTest(&hit), probe.item) << probe.point.x << "," << probe.point.y;
        EXPECT_EQ(hit.flags, probe.flags) << probe.point.x << "," << probe.point.y;
    }

    CRect area(0, 0, 400, 300);
    tabs.AdjustRect(FALSE, &area);
    EXPECT_GE(area.top, first.bottom) << "the display area lies under the tabs";
    // With TRUE, AdjustRect turns a display area back into a window rectangle, so the round trip
    // returns the start.
    tabs.AdjustRect(TRUE, &area);
    EXPECT_EQ(area, CRect(0, 0, 400, 300));
}

TEST(TabCtrl, AClickSelectsUnlessTheParentRefusesAndAChoiceByCodeTellsNothing)
{
    TabParent parent;
    CTabCtrl& tabs = *parent.tabs;
    tabs.InsertItem(0, QStringLiteral("ala"));
    tabs.InsertItem(1, QStringLiteral("bob"));
    tabs.SetCurSel(0);
    parent.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Inserting and SetCurSel before the window was shown sent no notice.
    EXPECT_TRUE(parent.notices.empty());

    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, CentreOf(tabs, 1));
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(ShownSelection(tabs), 1);
    // A click on another tab first asks the parent, then tells it.
    EXPECT_EQ(parent.notices, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));

    parent.notices.clear();
    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, CentreOf(tabs, 1));
    // Clicking the tab that is already selected sends nothing.
    EXPECT_TRUE(parent.notices.empty()) << "the selected tab stays as it is";

    parent.refuseChange = true;
    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, CentreOf(tabs, 0));
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(ShownSelection(tabs), 1) << "the refused tab is not shown selected either";
    EXPECT_EQ(parent.notices, (std::vector<UINT>{TCN_SELCHANGING}));

    parent.notices.clear();
    // The right click comes while refuseChange is still set and yields only NM_RCLICK.
    QTest::mouseClick(&tabs, Qt::RightButton, Qt::NoModifier, CentreOf(tabs, 0));
    EXPECT_EQ(parent.notices, (std::vector<UINT>{NM_RCLICK}));
}

TEST(TabCtrl, KeysAndTheWheelLeaveTheSelectionAlone)
{
    TabParent parent;
    CTabCtrl& tabs = *parent.tabs;
    tabs.InsertItem(0, QStringLiteral("ala"));
    tabs.InsertItem(1, QStringLiteral("bob"));
    tabs.InsertItem(2, QStringLiteral("cyd"));
    tabs.SetCurSel(1);
    parent.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QWidget* bar = tabs.GetControl();
    bar->setFocus();

    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(ShownSelection(tabs), 1) << "a key";
    // Sends one vertical and one horizontal notch of 120, both at the centre of the selected tab.
    for (const QPoint& turn : {QPoint(0, -120), QPoint(-120, 0)}) {
        const QPoint at = CentreOf(tabs, 1);
        QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), turn, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(bar, &wheel);
        EXPECT_EQ(ShownSelection(tabs), 1) << "a turn of the wheel by " << turn.x() << "," << turn.y();
    }
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(ShownSelection(tabs), 1);
    EXPECT_TRUE(parent.notices.empty());
}

// Adding the first labelled tab does not move the display area; with no tabs, it already lies
// below where that tab's row ends.
TEST(TabCtrl, WithoutTabsTheDisplayAreaLiesWhereTabsWithLabelsLeaveIt)
{
    TabParent parent;
    CTabCtrl& tabs = *parent.tabs;
    CRect empty(0, 0, 400, 300);
    tabs.AdjustRect(FALSE, &empty);
    tabs.InsertItem(0, QStringLiteral("ala"));
    CRect filled(0, 0, 400, 300);
    tabs.AdjustRect(FALSE, &filled);
    EXPECT_EQ(empty, filled);
    CRect tab;
    ASSERT_TRUE(tabs.GetItemRect(0, &tab));
    EXPECT_GE(filled.top, tab.bottom);
}
