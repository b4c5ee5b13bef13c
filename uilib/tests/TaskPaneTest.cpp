/*
 * Tests the task pane window: groups with a caption and a collapse button stacked down the pane,
 * command links inside them, hover tracking and posting commands. It also covers filling the pane
 * from menu and toolbar resources, the logo of an empty pane, scrolling, and the style handed to
 * items. Each test adds groups and items through the pane's API and paints once, so heights and
 * rectangles are computed. It then checks the public layout fields or sends synthesized mouse and
 * scroll messages. Expected positions are built from the fixture's caption height and link step,
 * plus the text extents that TextWidth and TextHeight measure in the pane font.
 */
#include "TaskPaneFixture.h"

#include "Color.h"
#include "ImageList.h"
#include "System.h"
#include "WinThread.h"
#include "TestModule.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr UINT kMenuId = 7101;
constexpr UINT kToolBarId = 7102;
constexpr UINT kMaskedBitmapId = 7103;
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A picture of solid squares side by side, saved as PNG.
QString SaveStrip(const QTemporaryDir& folder, const QString& name, int size, const std::vector<QColor>& colours)
{
    // One opaque square of size x size per colour, laid out left to right. The file lies in the
    // caller's temporary folder, so it lasts as long as that folder object does.
    QImage strip(size * static_cast<int>(colours.size()), size, QImage::Format_ARGB32);
    for (size_t i = 0; i < colours.size(); ++i)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                strip.setPixel(static_cast<int>(i) * size + x, y, colours[i].rgba());
    const QString path = folder.filePath(name);
    strip.save(path);
    return path;
}

int TextWidth(const QString& text)
{
    CDC dc;
    dc.CreateInfoDC(nullptr);
    dc.SelectObject(&TaskPaneFont());
    CRect extent(0, 0, 1000, 100);
    // DT_CALCRECT only measures: it shrinks the 1000-wide rectangle to the extent of the text.
    dc.DrawText(text, &extent, DT_SINGLELINE | DT_CALCRECT);
    return extent.Width();
}

int TextHeight()
{
    CDC dc;
    dc.CreateInfoDC(nullptr);
    dc.SelectObject(&TaskPaneFont());
    // The height of one line in the pane font, used to find where a link's vertically centred text
    // ends.
    return dc.GetTextExtent(QStringLiteral("Jeden")).cy;
}

} // namespace

TEST(TaskPaneGroup, MakeXPColorLightensEachChannelTowardsWhiteOnlyForFractionsUpToOne)
{
    struct Case
    {
        COLORREF color;
        double fraction;
        COLORREF expected;
    };
    // Each channel moves the given fraction of the way to 255, truncated. For example, 100 at 0.5
    // gives 100 + 155 * 0.5 = 177.5, so 177, and 0 gives 127. Fractions below 0 or above 1 leave
    // the colour as it was.
    const Case cases[] = {
        {RGB(100, 0, 255), 0.5, RGB(177, 127, 255)}, {RGB(10, 20, 30), 0.15, RGB(46, 55, 63)},
        {RGB(10, 20, 30), 1.0, RGB(255, 255, 255)},  {RGB(10, 20, 30), 0.0, RGB(10, 20, 30)},
        {RGB(10, 20, 30), -0.5, RGB(10, 20, 30)},    {RGB(10, 20, 30), 1.5, RGB(10, 20, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDirectUIGroup::MakeXPColor(c.color, c.fraction), c.expected) << c.fraction;
}

TEST_F(TaskPane, GroupsAndItemsAreAddedByIndexAndMissingGroupsChangeNothing)
{
    EXPECT_EQ(pane.AddGroup(QStringLiteral("A")), 0);
    EXPECT_EQ(pane.AddGroup(QStringLiteral("B")), 1);
    EXPECT_EQ(pane.AddGroup(QStringLiteral("C")), 2);
    EXPECT_TRUE(pane.AddItemCommand(1, QStringLiteral("Otwórz"), 501));
    // Group indices start at 0. An index with no group makes AddItemCommand answer false and add
    // nothing.
    EXPECT_FALSE(pane.AddItemCommand(5, QStringLiteral("Nic"), 502));
    CDirectUIItem item(QStringLiteral("x"), 1, -1);
    EXPECT_EQ(pane.AddItem(5, &item), 0) << "the caller keeps an item no group took";
    // A negative index is refused the same way.
    EXPECT_EQ(pane.AddItem(-1, &item), 0);
    EXPECT_TRUE(pane.ChangeGroupName(2, QStringLiteral("Cc")));
    EXPECT_FALSE(pane.ChangeGroupName(3, QStringLiteral("D")));
    EXPECT_EQ(pane.GetGroupName(2), QStringLiteral("Cc"));
    EXPECT_TRUE(pane.GetGroupName(7).isEmpty());
    // RemoveGroup answers 1 for a removed group. Afterwards the remaining groups shift down, so
    // index 2 no longer exists and answers 0.
    EXPECT_EQ(pane.RemoveGroup(0), 1);
    EXPECT_EQ(pane.RemoveGroup(2), 0);
    ASSERT_EQ(pane.groups.size(), 2u);
    EXPECT_EQ(pane.GetGroupName(0), QStringLiteral("B"));
    ASSERT_EQ(pane.groups[0]->items.size(), 1u);
    // The item added to the old group 1 moved with its group to index 0. AddItemCommand gives it
    // no image, -1.
    EXPECT_EQ(pane.groups[0]->items[0]->commandId, 501);
    EXPECT_EQ(pane.groups[0]->items[0]->image, -1);
}

TEST_F(TaskPane, GroupsStackTenPixelsApartAndLinksHitOnlyTheirTextExtent)
{
    pane.AddGroup(QStringLiteral("Pierwsza"));
    pane.AddItemCommand(0, QStringLiteral("Jeden"), 501);
    pane.AddItemCommand(0, QStringLiteral("Dwa"), 502);
    pane.AddGroup(QStringLiteral("Druga"));
    pane.AddItemCommand(1, QStringLiteral("Trzy"), 503);
    Paint();

    const CDirectUIGroup& first = *pane.groups[0];
    const CDirectUIGroup& second = *pane.groups[1];
    // A group's height is its caption plus one link step per item.
    EXPECT_EQ(first.height, caption + 2 * step);
    EXPECT_EQ(second.height, caption + step);
    // In a pane 300 wide the collapse button runs from 300 - 10 - caption - 1 to 285 across, and
    // from 12 to caption + 8 down, because the first group starts 10 below the pane's top.
    EXPECT_EQ(first.buttonRect, CRect(kPaneWidth - 10 - caption - 1, 12, kPaneWidth - 15, 10 + caption - 2));
    // The second group starts 10 below the first one's bottom, at 10 + first.height, and its
    // button sits 2 lower.
    EXPECT_EQ(second.buttonRect.top, 10 + first.height + 10 + 2);

    // A link's hit rectangle runs from its item's top to the bottom of its centred text.
    const CDirectUIItem& one = *first.items[0];
    const CDirectUIItem& two = *first.items[1];
    const int textHeight = TextHeight();
    // The text is centred in a step with integer division. For example, a step of 22 and a text
    // height of 13 give 11 - 6 + 13 = 18.
    const int textBottom = step / 2 - textHeight / 2 + textHeight;
    EXPECT_EQ(one.rect, CRect(21, 10 + caption, 21 + TextWidth(QStringLiteral("Jeden")), 10 + caption + textBottom));
    EXPECT_EQ(two.rect.top, 10 + caption + step);
    EXPECT_LT(textBottom, step);

    Move(25, 10 + caption + 2);
    EXPECT_EQ(pane.hoverItem, &one);
    // While a link is under the mouse, the hovered group stays null.
    EXPECT_EQ(pane.hoverGroup, nullptr);
    Move(25, 10 + caption + step + 2);
    EXPECT_EQ(pane.hoverItem, &two);
    EXPECT_TRUE(two.flags & CDirectUIItem::kHover);
    EXPECT_FALSE(one.flags & CDirectUIItem::kHover);
    Move(one.rect.right + 20, 10 + caption + 2);
    EXPECT_EQ(pane.hoverItem, nullptr) << "right of the text is no link";
    Move(first.buttonRect.left + 3, first.buttonRect.top + 3);
    EXPECT_EQ(pane.hoverGroup, &first);
    // The lowest bit of the group's state marks its hovered button.
    EXPECT_EQ(first.state & 1, 1);
}

TEST_F(TaskPane, ClickingTheButtonCollapsesTheGroupAndMovesTheNextOneUp)
{
    pane.AddGroup(QStringLiteral("A"));
    pane.AddItemCommand(0, QStringLiteral("Jeden"), 501);
    pane.AddItemCommand(0, QStringLiteral("Dwa"), 502);
    pane.AddGroup(QStringLiteral("B"));
    Paint();
    const CRect button = pane.groups[0]->buttonRect;
    Move(button.left + 2, button.top + 2);
    // The press alone collapses the group, with no button-up sent.
    pane.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.left + 2, button.top + 2));
    EXPECT_TRUE(pane.groups[0]->collapsed);
    Paint();
    EXPECT_EQ(pane.groups[0]->height, caption);
    // Collapsed, the first group is only its caption tall, so the next button starts at 10 +
    // caption + 10 + 2.
    EXPECT_EQ(pane.groups[1]->buttonRect.top, 10 + caption + 10 + 2);
    // Items of a collapsed group no longer take hits.
    EXPECT_EQ(pane.groups[0]->HitTest(pane.groups[0]->items[0]->rect.TopLeft()), nullptr);

    // ExpandGroup answers 1 for a change. It answers 0 for a group that is already open or for an
    // index past the end.
    EXPECT_EQ(pane.ExpandGroup(0, 1), 1);
    EXPECT_FALSE(pane.groups[0]->collapsed);
    EXPECT_EQ(pane.groups[0]->Expand(1), 0) << "an open group does not change";
    EXPECT_EQ(pane.ExpandGroup(4, 1), 0);
}

TEST_F(TaskPane, DisabledLinksTakeNoHitsAndCollapsedGroupsReportNoChange)
{
    pane.AddGroup(QStringLiteral("A"));
    pane.AddItemCommand(0, QStringLiteral("Jeden"), 501);
    pane.AddGroup(QStringLiteral("B"));
    pane.AddItemCommand(1, QStringLiteral("Dwa"), 502);
    Paint();
    CDirectUIItem& one = *pane.groups[0]->items[0];
    CDirectUIItem& two = *pane.groups[1]->items[0];

    // The pane's EnableItem finds the item by its command id, 501.
    pane.EnableItem(501, 0);
    EXPECT_EQ(one.flags, CDirectUIItem::kDisabled);
    EXPECT_FALSE(one.HitTest(one.rect.TopLeft()));
    EXPECT_EQ(one.EnableItem(0), 0) << "already disabled";
    EXPECT_EQ(one.EnableItem(1), 1);
    EXPECT_EQ(one.flags, 0);

    pane.groups[1]->collapsed = 1;
    EXPECT_EQ(pane.groups[1]->EnableItem(502, 0), 0) << "a collapsed group reports nothing to repaint";
    EXPECT_EQ(two.flags, CDirectUIItem::kDisabled) << "but its item changes";
}

TEST_F(TaskPane, ALinkClickPostsItsCommandToTheMainWindow)
{
    CommandRecorder mainWindow;
    mainWindow.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    // Link commands go to the thread's main window. It is reset at the end because mainWindow is
    // destroyed when the test returns.
    AfxGetThread()->SetMainWnd(&mainWindow);
    pane.AddGroup(QStringLiteral("A"));
    pane.AddItemCommand(0, QStringLiteral("Jeden"), 501);
    Paint();
    const CRect link = pane.groups[0]->items[0]->rect;
    Click(link.left + 2, link.top + 2);
    EXPECT_TRUE(mainWindow.commands.empty()) << "posted, not sent";
    QCoreApplication::processEvents();
    ASSERT_EQ(mainWindow.commands.size(), 1u);
    EXPECT_EQ(mainWindow.commands[0].wParam, 501u);
    // A plain command link sends no argument, so lParam is 0.
    EXPECT_EQ(mainWindow.commands[0].lParam, 0);
    AfxGetThread()->SetMainWnd(nullptr);
}

TEST_F(TaskPane, RemovingAGroupsItemsForgetsTheItemUnderTheMouse)
{
    pane.AddGroup(QStringLiteral("A"));
    pane.AddItemCommand(0, QStringLiteral("Jeden"), 501);
    pane.AddGroup(QStringLiteral("B"));
    pane.AddItemCommand(1, QStringLiteral("Dwa"), 502);
    Paint();
    const CRect link = pane.groups[0]->items[0]->rect;
    Move(link.left + 2, link.top + 2);
    ASSERT_EQ(pane.hoverItem, pane.groups[0]->items[0].get());

    // Clearing another group's items leaves hoverItem alone, while clearing the hovered item's own
    // group resets it.
    pane.groups[1]->RemoveAllItems();
    EXPECT_NE(pane.hoverItem, nullptr) << "an item of another group stays";
    pane.groups[0]->RemoveAllItems();
    EXPECT_EQ(pane.hoverItem, nullptr);
    // The pane goes on without touching the deleted item.
    Move(link.left + 40, link.top + 2);
    Click(link.left + 2, link.top + 2);
    pane.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(static_cast<QWidget*>(&pane)), HTCLIENT);
    Paint();
    // The emptied group shrinks to its caption.
    EXPECT_EQ(pane.groups[0]->height, caption);
}

TEST_F(TaskPane, FillsFromAMenuResourceWhoseSeparatorEndsAGroup)
{
    // The menu bar holds a popup with a separator (the empty MenuTemplate) before its third
    // command, then a second popup, then a plain command, then one more popup after it.
    RegisterMenu(
        TestModule(), kMenuId,
        {MenuTemplate{QStringLiteral("Plik"),
                      0,
                      {MenuTemplate{QStringLiteral("Otwórz"), 601, {}}, MenuTemplate{QStringLiteral("Zapisz"), 602, {}},
                       MenuTemplate{}, MenuTemplate{QStringLiteral("Zamknij"), 603, {}}}},
         MenuTemplate{QStringLiteral("Pomoc"), 0, {MenuTemplate{QStringLiteral("O programie"), 604, {}}}},
         MenuTemplate{QStringLiteral("Koniec"), 605, {}},
         MenuTemplate{QStringLiteral("Za końcem"), 0, {MenuTemplate{QStringLiteral("x"), 606, {}}}}});
    // A group added beforehand does not survive InitFromMenu.
    pane.AddGroup(QStringLiteral("Stara"));
    ASSERT_TRUE(pane.InitFromMenu(kMenuId));
    ASSERT_EQ(pane.groups.size(), 2u) << "the entry without a popup ends the menu bar";
    EXPECT_EQ(pane.GetGroupName(0), QStringLiteral("Plik"));
    // Only the two commands before the separator join the first group; the command after the
    // separator is not added.
    ASSERT_EQ(pane.groups[0]->items.size(), 2u);
    EXPECT_EQ(pane.groups[0]->items[1]->text, QStringLiteral("Zapisz"));
    EXPECT_EQ(pane.groups[0]->items[1]->commandId, 602);
    EXPECT_EQ(pane.groups[1]->items[0]->commandId, 604);

    // An unknown menu id answers false and still leaves the pane with no groups.
    EXPECT_FALSE(pane.InitFromMenu(kMenuId + 50));
    EXPECT_TRUE(pane.groups.empty());
}

TEST_F(TaskPane, TakesItemIconsFromAToolbarResourceButNotFromItsFirstButton)
{
    QTemporaryDir folder;
    // The toolbar buttons are 501, a separator (0), 502 and 503, with 16 x 16 images.
    RegisterToolBar(TestModule(), kToolBarId, ToolBarTemplate{QSize(16, 16), {501, 0, 502, 503}});
    RegisterResource(TestModule(), RT_BITMAP, kToolBarId,
                     SaveStrip(folder, QStringLiteral("bar.png"), 16, {Qt::red, Qt::green, Qt::blue}));
    RegisterResource(TestModule(), RT_BITMAP, kMaskedBitmapId,
                     SaveStrip(folder, QStringLiteral("masked.png"), 16, {Qt::magenta, Qt::darkCyan}));
    pane.AddGroup(QStringLiteral("A"));
    pane.AddItemCommand(0, QStringLiteral("Pierwszy"), 501);
    pane.AddItemCommand(0, QStringLiteral("Drugi"), 502);
    pane.AddItemCommand(0, QStringLiteral("Trzeci"), 503);
    pane.AddItemCommand(0, QStringLiteral("Obcy"), 999);

    // Passing 0xFFFFFFFF as the bitmap id takes the images from the toolbar's own bitmap: red,
    // green and blue squares.
    ASSERT_TRUE(pane.SetToolbarImages(kToolBarId, 0xFFFFFFFF, ILC_COLOR32, 0, 16));
    const auto& items = pane.groups[0]->items;
    EXPECT_EQ(items[0]->image, -1) << "the first button lends no image";
    // Image indices follow button positions with the separator counted, so 502 gets 2 and 503 gets
    // 3. Command 501, at position 0, gets none, and 999 is not on the toolbar.
    EXPECT_EQ(items[1]->image, 2) << "separators count";
    EXPECT_EQ(items[2]->image, 3);
    EXPECT_EQ(items[3]->image, -1);
    EXPECT_EQ(pane.imageList.GetImageCount(), 3);

    // A separate bitmap with a mask colour replaces the list, giving two images.
    ASSERT_TRUE(pane.SetToolbarImages(kToolBarId, kMaskedBitmapId, ILC_COLOR32, kMagenta, 16));
    EXPECT_EQ(pane.imageList.GetImageCount(), 2);
    EXPECT_EQ(pane.imageList.GetImage(0).pixel(4, 4), 0u) << "the mask colour is transparent";
    // An unknown toolbar id or an image size of 0 answers false.
    EXPECT_FALSE(pane.SetToolbarImages(kToolBarId + 50, kMaskedBitmapId, ILC_COLOR32, kMagenta, 16));
    EXPECT_FALSE(pane.SetToolbarImages(kToolBarId, kMaskedBitmapId, ILC_COLOR32, kMagenta, 0));

    ASSERT_TRUE(pane.SetToolbarImages(kToolBarId, 0xFFFFFFFF, ILC_COLOR32, 0, 16));
    // Index 1 is the green square of the toolbar bitmap.
    items[2]->image = 1;
    const QImage picture = Paint();
    const CRect link = items[2]->rect;
    EXPECT_EQ(link.left, 11 + 10) << "the icon is part of the link";
    // The third item sits two steps below the caption, and its 16-pixel icon is centred vertically
    // in its step. Sampling 8 in from the corner hits the middle of the icon.
    const int iconTop = 10 + caption + 2 * step + (step - 16) / 2;
    EXPECT_EQ(ColorRefFromArgb(picture.pixel(link.left + 8, iconTop + 8)), RGB(0, 255, 0));
}

TEST_F(TaskPane, AnEmptyPaneShowsTheLogoAboveTheCentredText)
{
    CBitmap logo;
    // A 48 x 48 logo whose left half is dark red and whose right half is magenta.
    QImage picture(48, 48, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 255));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 24; ++x)
            picture.setPixel(x, y, qRgb(200, 0, 0));
    logo.CreateFromImage(picture);
    pane.SetLogo(&logo);
    const QImage shown = Paint();
    const int left = (kPaneWidth - 48) / 2;
    // In a pane 400 high this is (400 - 48) / 2 - 48 = 128, one logo height above the centred
    // position.
    const int top = (kPaneHeight - 48) / 2 - 48;
    EXPECT_EQ(ColorRefFromArgb(shown.pixel(left + 10, top + 10)), RGB(200, 0, 0));
    EXPECT_NE(ColorRefFromArgb(shown.pixel(left + 40, top + 10)), kMagenta) << "magenta is transparent";

    int darkLeft = kPaneWidth;
    int darkRight = -1;
    int darkTop = kPaneHeight;
    int darkBottom = -1;
    for (int y = 0; y < kPaneHeight; ++y)
        for (int x = 0; x < kPaneWidth; ++x)
            if (qGray(shown.pixel(x, y)) < 100 && (y < top || y >= top + 48)) {
                darkLeft = std::min(darkLeft, x);
                darkRight = std::max(darkRight, x);
                darkTop = std::min(darkTop, y);
                darkBottom = std::max(darkBottom, y);
            }
    ASSERT_GE(darkRight, 0) << "\"Brak danych\" is drawn";
    EXPECT_NEAR((darkLeft + darkRight) / 2.0, kPaneWidth / 2.0, 2.0);
    EXPECT_NEAR((darkTop + darkBottom) / 2.0, kPaneHeight / 2.0, 3.0);
    // Glyph edges are lighter than the threshold, so the dark span is a little narrower than the advance.
    EXPECT_LE(darkRight - darkLeft, TextWidth(QStringLiteral("Brak danych")));
    EXPECT_GE(darkRight - darkLeft, TextWidth(QStringLiteral("Brak danych")) - 8);
}

TEST_F(TaskPane, ScrollsOnlyContentTallerThanThePaneByPixelsLinesAndWheelSteps)
{
    pane.AddGroup(QStringLiteral("A"));
    pane.AddItemCommand(0, QStringLiteral("Jeden"), 501);
    Paint();
    // A single item fits, so the pane has no vertical scroll bar style.
    EXPECT_FALSE(pane.CWnd::GetStyle() & WS_VSCROLL);

    for (int i = 0; i < 30; ++i)
        pane.AddItemCommand(0, QStringLiteral("Link %1").arg(i), 600 + i);
    Paint();
    ASSERT_TRUE(pane.CWnd::GetStyle() & WS_VSCROLL);
    SCROLLINFO info;
    pane.GetScrollInfo(SB_VERT, &info);
    // The range is the content height: 10 above the group, its caption, 31 links of one step each,
    // and 10 below. The page is the pane's height.
    EXPECT_EQ(info.nMax, 10 + caption + 31 * step + 10);
    EXPECT_EQ(static_cast<int>(info.nPage), kPaneHeight);

    pane.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    // A line down moves one pixel, a page down moves one step, and each wheel notch of 120 moves
    // one step in its direction.
    EXPECT_EQ(pane.GetScrollPos(SB_VERT), 1);
    pane.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(pane.GetScrollPos(SB_VERT), 1 + step);
    pane.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)));
    EXPECT_EQ(pane.GetScrollPos(SB_VERT), 1 + 2 * step);
    pane.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120));
    EXPECT_EQ(pane.GetScrollPos(SB_VERT), 1 + step);
    pane.SendMessage(WM_VSCROLL, SB_BOTTOM);
    // SB_BOTTOM goes to the scroll limit. SB_THUMBTRACK sets the position from the high word.
    EXPECT_EQ(pane.GetScrollPos(SB_VERT), pane.GetScrollLimit(SB_VERT));
    pane.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 2 * step));
    EXPECT_EQ(pane.GetScrollPos(SB_VERT), 2 * step);

    // The mouse meets the content moved up by the scroll position.
    Paint();
    const CDirectUIItem& third = *pane.groups[0]->items[2];
    // Item rectangles stay in content coordinates, so the mouse y is the item's top minus the
    // scroll position.
    Move(third.rect.left + 2, third.rect.top + 2 - 2 * step);
    EXPECT_EQ(pane.hoverItem, &third);

    pane.groups[0]->ToggleExpand();
    Paint();
    Paint();
    EXPECT_FALSE(pane.CWnd::GetStyle() & WS_VSCROLL) << "a collapsed group fits again";
}

TEST_F(TaskPane, SetStyleMeasuresAgainAndIsHandedToTheItems)
{
    struct StyleItem : CDirectUIItem
    {
        using CDirectUIItem::CDirectUIItem;
        // Records the pane style it was handed and answers a height that depends on it, so the
        // group's height reveals when it was measured again.
        int GetItemHeight(CDC*, int paneStyle, int) override
        {
            seenStyle = paneStyle;
            return 30 + paneStyle;
        }
        int seenStyle = -1;
    };
    pane.AddGroup(QStringLiteral("A"));
    auto* item = new StyleItem(QStringLiteral("x"), 1, -1);
    pane.AddItem(0, item);
    // A new pane has style 3, so the first paint measures the item as 33 tall.
    EXPECT_EQ(pane.GetStyle(), 3);
    Paint();
    EXPECT_EQ(item->seenStyle, 3);
    // SetStyle answers 1 and marks the group's height dirty, so the next paint measures 30 + 7 and
    // the group becomes caption + 37.
    EXPECT_EQ(pane.SetStyle(7), 1);
    EXPECT_TRUE(pane.groups[0]->heightDirty);
    Paint();
    EXPECT_EQ(pane.groups[0]->height, caption + 37);
}
