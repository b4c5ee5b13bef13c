/*
 * Drives the transfer list inside the open transfer window, with rows made through the fixture's
 * service calls. The cases check painted pixels, row rectangles, hit tests, icon-set placement,
 * clicks forwarded to the window, keyboard selection, scrolling and the close behaviour. Each case
 * paints before it reads row rectangles or icon areas.
 */
#include "TransferFixture.h"

#include "Messages.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The fills expected for drawn transfer rows and selected rows; an unselected file row shows the
// background.
constexpr QRgb kTransferFill = qRgb(0x44, 0x44, 0x44);
constexpr QRgb kSelectedTransferFill = qRgb(0, 0, 0);
constexpr QRgb kSelectedFileFill = qRgb(0xE1, 0xE1, 0xE1);
constexpr QRgb kBackground = qRgb(0xFF, 0xFF, 0xFF);

// The transfer window open with its list, rows added through the services.
class FTCtrlTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        transfers->ShowTransfers();
        // Without the window the list has no control to draw into, so the case stops here.
        ASSERT_NE(list().GetSafeHwnd(), nullptr);
    }
    CFTCtrl& list() { return transfers->m_list; }
    QImage Paint() { return list().grab().toImage(); }
    QPoint Centre(const QRect& rect) const { return rect.center(); }
    void Click(QPoint point, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(&list(), button, Qt::NoModifier, point);
    }
};

TEST_F(FTCtrlTest, AnEmptyListShowsItsPictureAndTextWithoutAScrollBar)
{
    const QImage image = Paint();
    const QPoint middle(image.width() / 2, image.height() / 2);
    EXPECT_EQ(image.pixel(middle), qRgb(0xFF, 0, 0xFF)) << "the empty-list picture sits in the middle";
    bool text = false;
    // Searches a band from 34 to 54 pixels below the centre for any pixel that is not background.
    for (int y = middle.y() + 24 + 10; y < middle.y() + 24 + 30 && !text; ++y)
        for (int x = 0; x < image.width() && !text; ++x)
            text = image.pixel(x, y) != kBackground;
    EXPECT_TRUE(text) << "the text lies under the picture";
    // Passes with either no vertical bar or a bar with nothing to scroll.
    EXPECT_FALSE(list().IsScrollBarEnabled(SB_VERT) && list().GetScrollLimit(SB_VERT) > 0);
}

TEST_F(FTCtrlTest, RowsHaveTheirHeightsColoursAndHitAreas)
{
    const uint32_t handle = Init(u"bob");
    const uint32_t file = AddFile(handle, u"a.txt", 1000);
    Row(handle).expanded = 1;
    QImage image = Paint();
    const QRect transferRect = Row(handle).rowRect;
    const QRect fileRect = Row(file).rowRect;
    // The transfer row sits 4 from the top and 8 from the left, 64 high plus a 4-pixel gap; its
    // file follows directly below at 72, indented to 16, 32 plus 4 high.
    EXPECT_EQ(transferRect.top(), 4);
    EXPECT_EQ(transferRect.left(), 8);
    EXPECT_EQ(transferRect.height(), 64 + 4);
    EXPECT_EQ(fileRect.top(), 4 + 64 + 4);
    EXPECT_EQ(fileRect.left(), 16);
    EXPECT_EQ(fileRect.height(), 32 + 4);
    EXPECT_EQ(image.pixel(200, transferRect.top() + 40), kTransferFill);
    EXPECT_EQ(image.pixel(200, fileRect.top() + 16), kBackground) << "an unselected file row has no box";

    // x = 5 lies left of the row's 8 yet still hits it.
    EXPECT_EQ(list().HitTest(QPoint(5, transferRect.top() + 10)), &Row(handle)) << "the left edge counts from 4";
    EXPECT_EQ(list().HitTest(QPoint(300, fileRect.top() + 5)), &Row(file));
    EXPECT_EQ(list().HitTest(QPoint(300, fileRect.bottom() + 20)), nullptr);

    // Selecting the file and then its transfer leaves only the transfer selected.
    Click(QPoint(300, fileRect.top() + 16));
    image = Paint();
    EXPECT_EQ(image.pixel(200, fileRect.top() + 16), kSelectedFileFill);
    Click(QPoint(300, transferRect.top() + 40));
    image = Paint();
    EXPECT_EQ(image.pixel(200, transferRect.top() + 40), kSelectedTransferFill);
    EXPECT_EQ(Row(file).selected, 0);
}

TEST_F(FTCtrlTest, IconSetsSitAtTheRightEdgeAndTheGroupIconTogglesTheFiles)
{
    const uint32_t handle = Init(u"bob");
    const uint32_t file = AddFile(handle, u"a.txt", 10);
    Paint();
    const CIconSet* group = Row(handle).IconSet(QStringLiteral("IC/Group"));
    const CIconSet* open = Row(handle).IconSet(QStringLiteral("IC/Open"));
    const int right = list().width() - 4;
    // The first set added, "IC/Group", sits 18 in from the right edge and "IC/Open" 18 further
    // left, each 16 square and 8 below the row's top.
    EXPECT_EQ(group->area, QRect(right - 18, Row(handle).rowRect.top() + 8, 16, 16));
    EXPECT_EQ(open->area, QRect(right - 36, Row(handle).rowRect.top() + 8, 16, 16));
    EXPECT_TRUE(Row(file).rowRect.isNull()) << "a collapsed transfer does not draw its files";

    // A left click on the group image expands the transfer and shows image 1; a second click
    // collapses it again.
    Click(Centre(group->area));
    EXPECT_EQ(Row(handle).expanded, 1);
    EXPECT_EQ(group->currentStatus, 1);
    QImage image = Paint();
    EXPECT_EQ(image.pixel(Centre(group->area)), qRgb(0, 0xFF, 0)) << "the opened group picture";
    EXPECT_EQ(list().HitTest(Centre(Row(file).rowRect)), &Row(file));

    Click(Centre(group->area));
    EXPECT_EQ(Row(handle).expanded, 0);
    Paint();
    EXPECT_EQ(list().HitTest(Centre(Row(file).rowRect)), nullptr) << "hidden files are not hit";
}

TEST_F(FTCtrlTest, ClicksReachTheWindowWithTheIconSetUnderTheCursor)
{
    const QString folder = home.Path() + QStringLiteral("/in/");
    const uint32_t handle = Init(u"bob", reinterpret_cast<const char16_t*>(folder.utf16()));
    const uint32_t file = AddFile(handle, u"a.txt", 10);
    // Finishing the file gives its row an "IC/Open" image as well.
    Update(file, zaqTransferFinished, 10);
    Row(handle).expanded = 1;
    Paint();
    Click(Centre(Row(handle).IconSet(QStringLiteral("IC/Open"))->area));
    QTest::mouseDClick(&list(), Qt::LeftButton, Qt::NoModifier, Centre(Row(file).rowRect));
    Click(Centre(Row(handle).rowRect), Qt::RightButton);
    // The open image opens the transfer's folder as given, and the double-click opens the file
    // inside the folder as resolved; the right click selects the transfer but opens nothing, so
    // exactly two paths are recorded.
    EXPECT_EQ(opened, QStringList({folder, QDir(folder).canonicalPath() + QStringLiteral("/a.txt")}));
    EXPECT_EQ(Row(handle).selected, 1);
    EXPECT_EQ(Row(file).selected, 0);
}

TEST_F(FTCtrlTest, DownArrowWalksIntoExpandedRowsAndOnToTheNextTransfer)
{
    // The first transfer is expanded and selected, so the arrow steps into its file before moving
    // on.
    const uint32_t first = Init(u"a");
    const uint32_t file = AddFile(first, u"f", 1);
    const uint32_t second = Init(u"b");
    Row(first).expanded = 1;
    Row(first).selected = 1;
    list().setFocus();
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(list().SelectedRow(), &Row(file));
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(list().SelectedRow(), &Row(second));
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(list().SelectedRow(), &Row(second)) << "the last row keeps the selection";
}

TEST_F(FTCtrlTest, ManyRowsScrollByLinesAndTheWheel)
{
    // Twelve collapsed transfer rows of 68 pixels each overflow the list's height.
    for (int i = 0; i < 12; ++i)
        Init(u"peer");
    Paint();
    ASSERT_GT(list().GetScrollLimit(SB_VERT), 0);
    list().SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(list().GetScrollPos(SB_VERT), list().LineHeight());
    // A page up from one line down clamps at 0.
    list().SendMessage(WM_VSCROLL, SB_PAGEUP);
    EXPECT_EQ(list().GetScrollPos(SB_VERT), 0) << "the position stays at 0 or more";
    // A delta of -120 is one notch, scrolling down.
    QWheelEvent wheel(QPointF(50, 50), list().mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&list(), &wheel);
    EXPECT_EQ(list().GetScrollPos(SB_VERT), 6 * list().LineHeight()) << "six lines per notch";
    // Four pages from six lines reach the limit and stay there.
    list().SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    list().SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    list().SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    list().SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(list().GetScrollPos(SB_VERT), list().GetScrollLimit(SB_VERT));
    Paint();
    // After painting at the limit, the row of handle 1 is drawn shifted up from its top of 4 by
    // the scroll position.
    EXPECT_EQ(Row(1).rowRect.top(), 4 - list().GetScrollPos(SB_VERT));
}

TEST_F(FTCtrlTest, CloseAndEscapeOnlyHideTheWindow)
{
    // The close button's command and Escape both leave the window existing but hidden, so showing
    // it again needs no new window.
    transfers->SendMessage(WM_COMMAND, CWndFileTransfers::IDC_CLOSE);
    EXPECT_FALSE(transfers->isVisible());
    EXPECT_NE(transfers->GetSafeHwnd(), nullptr);
    transfers->ShowTransfers();
    QTest::keyClick(transfers.get(), Qt::Key_Escape);
    EXPECT_FALSE(transfers->isVisible());
    EXPECT_NE(transfers->GetSafeHwnd(), nullptr);
}

} // namespace
