/*
 * Tests the participant list: the order it sorts rows into before each paint, the geometry of rows
 * and icons, selection by mouse and keyboard, wheel scrolling and when the scroll bar appears. The
 * fixture puts a 200-pixel-wide list inside a parent window of the same size and sets the list's
 * font. Each check paints with grab() first, because row rectangles and order are only settled by
 * a paint.
 */
#include "MyListCtrl.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// White is the background and light grey is the fill of a selected row's box. 200 pixels is the
// width of the list and its parent.
constexpr QRgb kBackground = qRgb(0xFF, 0xFF, 0xFF);
constexpr QRgb kSelectedFill = qRgb(0xDE, 0xDE, 0xDE);
constexpr int kWidth = 200;

CxImage Picture(QRgb colour)
{
    // A solid 16x16 icon, so a pixel of its colour marks where it was drawn.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return CxImage(image);
}

// A participant list of a given height in a parent window, its font set as the chat page sets it.
class MyListCtrlTest : public testing::Test
{
protected:
    void SetUp() override { Open(100); }

    // Builds the parent first, then the list as its child with ID 1069, the same size.
    void Open(int height)
    {
        list = std::make_unique<CMyListCtrl>();
        parent = std::make_unique<CWnd>();
        parent->Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, kWidth, height), nullptr, 0);
        ASSERT_TRUE(list->Create(QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, height), parent.get(), 1069));
        list->SetTextFont(8, false, false, QStringLiteral("Verdana"), 1);
    }
    QImage Paint() { return list->grab().toImage(); }
    CMyTreeNode* Add(const QString& name, int32_t value) { return list->AddRow(name, QString(), name, value); }
    QStringList Shown()
    {
        Paint();
        QStringList names;
        for (CMyTreeNode* row = list->Root()->firstChild; row != nullptr; row = row->next)
            names << row->displayName;
        return names;
    }
    // A vertical scroll bar takes width from the client area, so a client narrower than the widget
    // means one is shown.
    bool ScrollBarShown() const
    {
        CRect client;
        list->GetClientRect(&client);
        return client.Width() < list->width();
    }
    // The delta goes in the high word of wParam. Casting through WORD keeps a negative delta's
    // bits.
    void Wheel(short delta) { list->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0); }
    void Click(QPoint point) { QTest::mouseClick(list.get(), Qt::LeftButton, Qt::NoModifier, point); }
    // The leftmost x in [from, to) of a pixel other than the background between the row's top and bottom.
    static int FirstInk(const QImage& image, const QRect& row, int from, int to)
    {
        // Skips the row's first and last lines, and answers -1 when every pixel scanned is
        // background.
        for (int x = from; x < to; ++x)
            for (int y = row.top() + 1; y < row.bottom(); ++y)
                if (image.pixel(x, y) != kBackground)
                    return x;
        return -1;
    }

    std::unique_ptr<CWnd> parent;
    std::unique_ptr<CMyListCtrl> list;
};

TEST_F(MyListCtrlTest, RowsSortByValueThenByNameIgnoringCaseBeforeEveryPaint)
{
    Add(QStringLiteral("Zed"), 1);
    CMyTreeNode* adam = Add(QStringLiteral("adam"), 2);
    CMyTreeNode* bea = Add(QStringLiteral("Bea"), 1);
    EXPECT_EQ(Shown(), QStringList({"Bea", "Zed", "adam"}));

    // Renaming keeps the value, so Zoe moves only among the value-1 rows, to just after Zed.
    bea->displayName = QStringLiteral("Zoe");
    EXPECT_EQ(Shown(), QStringList({"Zed", "Zoe", "adam"})) << "a rename keeps the value and moves among its equals";
    adam->displayName = QStringLiteral("Abe");
    EXPECT_EQ(Shown(), QStringList({"Zed", "Zoe", "Abe"}));
}

TEST_F(MyListCtrlTest, EqualRowsKeepTheirOrder)
{
    // Equal values with names differing only in case keep insertion order, and value 0 sorts
    // before value 1.
    Add(QStringLiteral("ala"), 1)->id = QStringLiteral("first");
    Add(QStringLiteral("ALA"), 1)->id = QStringLiteral("second");
    Add(QStringLiteral("Ala"), 0)->id = QStringLiteral("zero");
    Paint();
    QStringList ids;
    for (CMyTreeNode* row = list->Root()->firstChild; row != nullptr; row = row->next)
        ids << row->id;
    EXPECT_EQ(ids, QStringList({"zero", "first", "second"}));
}

TEST_F(MyListCtrlTest, RowsAreTwentyPixelsHighAtATwentyFivePixelPitchWithTheirBoxColours)
{
    CMyTreeNode* first = Add(QStringLiteral("a"), 1);
    CMyTreeNode* second = Add(QStringLiteral("b"), 2);
    second->selected = 1;
    const QImage image = Paint();
    // Rows start at x = 8 and end 4 pixels before the right edge: 200 − 4 − 8 = 188 wide, 20 high.
    // Each row starts 25 pixels below the last, so the second starts at 4 + 25 = 29.
    EXPECT_EQ(first->rowRect, QRect(8, 4, kWidth - 4 - 8, 20));
    EXPECT_EQ(second->rowRect, QRect(8, 29, kWidth - 4 - 8, 20));
    EXPECT_EQ(image.pixel(150, 14), kBackground) << "an unselected box is white";
    // The box of the second row spans y = 29 to 48. Its top-left pixel at (4, 29) stays white
    // because the corner is rounded, and x = 197 is outside it.
    EXPECT_EQ(image.pixel(6, 39), kSelectedFill) << "a selected box starts at x = 4";
    EXPECT_EQ(image.pixel(150, 39), kSelectedFill);
    EXPECT_EQ(image.pixel(150, 48), kSelectedFill) << "the box's last line";
    EXPECT_EQ(image.pixel(150, 49), kBackground) << "the gap below the box";
    EXPECT_EQ(image.pixel(4, 29), kBackground) << "the corner is rounded";
    EXPECT_EQ(image.pixel(kWidth - 3, 39), kBackground) << "the box ends 4 pixels before the right edge";
}

TEST_F(MyListCtrlTest, IconsSitEighteenPixelsApartAndTheCaptionFollowsThem)
{
    CMyTreeNode* plain = Add(QStringLiteral("Ivo"), 1);
    CMyTreeNode* pictured = Add(QStringLiteral("Ivo"), 2);
    pictured->AddIcon(Picture(qRgb(0xFF, 0, 0)), QStringLiteral("IC/Conf/Owner"));
    pictured->AddIcon(Picture(qRgb(0, 0xFF, 0)), QStringLiteral("IC/Conf/Voice"));
    const QImage image = Paint();
    const QRect row = pictured->rowRect;
    // The first icon fills x 0–15 of the row and the second starts 18 pixels in. The icon's
    // rectangle is stored relative to its own place, as (0, 0, 16, 16).
    EXPECT_EQ(image.pixel(row.left(), row.top() + 2), qRgb(0xFF, 0, 0));
    EXPECT_EQ(image.pixel(row.left() + 15, row.top() + 17), qRgb(0xFF, 0, 0));
    EXPECT_EQ(image.pixel(row.left() + 18, row.top() + 2), qRgb(0, 0xFF, 0));
    EXPECT_EQ(pictured->icons[0]->rectangle, QRect(0, 0, 16, 16));

    const int plainCaption = FirstInk(image, plain->rowRect, plain->rowRect.left(), kWidth);
    // The scan starts at row.left() + 34, past both icons (the second ends at 18 + 15 = 33), so
    // only caption ink is found.
    const int picturedCaption = FirstInk(image, row, row.left() + 34, kWidth);
    ASSERT_GE(plainCaption, 0);
    EXPECT_EQ(picturedCaption - row.left(), plainCaption - plain->rowRect.left() + 38)
        << "two icons put the caption 38 pixels in";

    pictured->ClearIcons();
    EXPECT_TRUE(pictured->icons.empty());
    EXPECT_NE(Paint().pixel(row.left(), row.top() + 2), qRgb(0xFF, 0, 0)) << "the picture is gone";
}

TEST_F(MyListCtrlTest, LookupsAndRemovalWalkTheTreeDepthFirst)
{
    // The second argument is the parent row's key. A key that no row has, such as "none", puts the
    // row under the root.
    CMyTreeNode* parentRow = list->AddRow(QStringLiteral("p"), QString(), QStringLiteral("p"), 0);
    CMyTreeNode* child = list->AddRow(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("c"), 0);
    CMyTreeNode* orphan = list->AddRow(QStringLiteral("o"), QStringLiteral("none"), QStringLiteral("o"), 0);
    child->AddIcon(Picture(qRgb(1, 2, 3)), QStringLiteral("x"));
    EXPECT_EQ(child->parent, parentRow);
    EXPECT_EQ(orphan->parent, list->Root()) << "an unknown parent key puts the row at the top";
    EXPECT_EQ(child->kind, CMyTreeNode::kParticipant);
    EXPECT_EQ(list->FindRow(QStringLiteral("c")), child);
    // FindRow matches case exactly, and an empty key finds the root.
    EXPECT_EQ(list->FindRow(QStringLiteral("C")), nullptr) << "case matters";
    EXPECT_EQ(list->FindRow(QString()), list->Root());
    child->selected = 1;
    EXPECT_EQ(list->FindSelectedNode(list->Root()), child);

    // Removing a row removes its children with it, and removing the root clears every row but
    // keeps the root itself.
    list->RemoveRow(parentRow, 1);
    EXPECT_EQ(list->FindRow(QStringLiteral("c")), nullptr);
    EXPECT_EQ(list->Root()->firstChild, orphan);
    list->RemoveRow(list->Root(), 1);
    EXPECT_EQ(list->Root()->firstChild, nullptr) << "removing the root empties the list and keeps the root";
    EXPECT_EQ(list->FindRow(QString()), list->Root());
}

TEST_F(MyListCtrlTest, ClicksSelectFromTheLeftEdgeAndEmptySpaceClearsTheSelection)
{
    CMyTreeNode* first = Add(QStringLiteral("a"), 1);
    CMyTreeNode* second = Add(QStringLiteral("b"), 2);
    Paint();
    // x = 5 lies left of the row's start at 8 but inside the hit area, which begins at x = 4.
    Click(QPoint(5, first->rowRect.center().y()));
    EXPECT_EQ(first->selected, 1) << "the hit area starts at x = 4, left of the row's own start";
    Click(second->rowRect.center());
    EXPECT_EQ(first->selected, 0);
    EXPECT_EQ(second->selected, 1);
    // y = 90 is below both rows (the second ends at 49), so the click clears the selection.
    Click(QPoint(100, 90));
    EXPECT_EQ(second->selected, 0);

    QTest::mouseClick(list.get(), Qt::RightButton, Qt::NoModifier, first->rowRect.center());
    EXPECT_EQ(first->selected, 1) << "a right click selects an unselected row";
}

TEST_F(MyListCtrlTest, DownArrowMovesToTheNextRowAndStopsAtTheLast)
{
    CMyTreeNode* rows[] = {Add(QStringLiteral("a"), 1), Add(QStringLiteral("b"), 2), Add(QStringLiteral("c"), 3)};
    Paint();
    Click(rows[0]->rowRect.center());
    // Each Down press moves the selection one row. On the last row it stays put.
    const int expected[][3] = {{0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
    for (const auto& selection : expected) {
        QTest::keyClick(list.get(), Qt::Key_Down);
        EXPECT_EQ(rows[0]->selected, selection[0]);
        EXPECT_EQ(rows[1]->selected, selection[1]);
        EXPECT_EQ(rows[2]->selected, selection[2]);
    }
}

TEST_F(MyListCtrlTest, TheWheelScrollsOneLinePerWholeTwentyUnits)
{
    for (int i = 0; i < 20; ++i)
        Add(QString::number(i), i);
    Paint();
    const struct
    {
        short delta;
        int lines;
    } cases[] = {{19, 0}, {-19, 0}, {-120, 6}, {-40, 8}, {120, 2}, {-21, 3}};
    for (const auto& wheel : cases) {
        Wheel(wheel.delta);
        EXPECT_EQ(list->GetScrollPos(SB_VERT), wheel.lines * list->LineHeight()) << "after " << wheel.delta;
    }
}

TEST(MyListCtrlScrollBar, AppearsOnceTheRowsHeightPlusEightReachesTheClientHeight)
{
    const struct
    {
        int rows;
        int height;
        bool shown;
    } cases[] = {{0, 100, false}, {3, 84, false}, {3, 83, true}, {4, 100, true}};
    for (const auto& shape : cases) {
        CWnd parent;
        parent.Create(QString(), QString(), WS_VISIBLE, CRect(0, 0, kWidth, shape.height), nullptr, 0);
        CMyListCtrl list;
        ASSERT_TRUE(list.Create(QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, shape.height), &parent, 1069));
        for (int i = 0; i < shape.rows; ++i)
            list.AddRow(QString::number(i), QString(), QString::number(i), i);
        list.grab();
        list.grab();
        CRect client;
        list.GetClientRect(&client);
        EXPECT_EQ(client.Width() < list.width(), shape.shown) << shape.rows << " rows in " << shape.height;
        // An empty list paints only background.
        if (shape.rows == 0) {
            EXPECT_EQ(list.grab().toImage().pixel(kWidth / 2, shape.height / 2), kBackground);
        }
    }
}

} // namespace
