/*
 * Tests the conversation tab strip by painting it into an image and sampling pixels, and by
 * sending it mouse clicks. The fixture builds a popup chat window with the strip as its child,
 * plus three fake tabs whose selected item and typing flag the strip reads through IChatTabState.
 * Each inserted tab's lParam is its fake tab seen as a CWnd*. A temporary folder holds a solid
 * close-box image, loaded into an image manager installed as the global g_pGraphManager; TearDown
 * clears that global before freeing the manager. Close requests are recorded as (tab, control)
 * pairs through a callback, and middle clicks reach the parent window as a registered message.
 */
#include "ChatTabState.h"
#include "GraphManager.h"
#include "RegistryFixture.h"
#include "TabHost.h"
#include "TreeNode.h"

#include "Color.h"
#include "System.h"
#include "ImagePixels.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Colours the tests compare sampled pixels against. The close and status images are filled with
// the last two, so a matching pixel shows which image was drawn there.
constexpr COLORREF kGrey = RGB(0xAA, 0xAA, 0xAA);
constexpr COLORREF kTypingMark = RGB(0x70, 0x78, 0x64);
constexpr COLORREF kCloseColor = RGB(0xD0, 0x10, 0x10);
constexpr COLORREF kStatusColor = RGB(0x10, 0xB0, 0x10);

// Returns a square image of one opaque colour, so any pixel inside the drawn image equals that
// colour.
QImage Solid(int size, COLORREF color)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    return image;
}

// A conversation tab as the strip sees it.
class FakeTab : public CWnd, public IChatTabState
{
public:
    CTreeNode* GetSelectedItem() const override { return item; }
    bool IsPeerTyping() const override { return typing; }

    // Set per test: AddTabs gives the first tab the item carrying a status icon and marks the
    // second as typing; the third keeps both defaults.
    CTreeNode* item = nullptr;
    bool typing = false;
};

// The chat window: it records the middle clicks its strip tells it of.
class ChatWindow : public CWnd
{
public:
    std::vector<std::pair<WPARAM, CPoint>> middleClicks;

protected:
    // The registered message is looked up by name on each call, so the strip and this window only
    // need to agree on the string. The POINT that lParam points at is copied at once rather than
    // the pointer being kept.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RegisterWindowMessage(QStringLiteral("zaqNMMClick"))) {
            middleClicks.emplace_back(wParam, *reinterpret_cast<const POINT*>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class TabStrip : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // The folder must exist before the close image is saved into it, or every later load
        // fails.
        ASSERT_TRUE(folder.isValid());
        images = std::make_unique<CGraphManager>(folder.path() + u'/', folder.path() + u'/',
                                                 [](const QString&, const QString&) {});
        // The close image is an 8-pixel square registered under the id Image/TabClose. The
        // assertion below treats a negative return from LoadImageFile as failure.
        ASSERT_TRUE(Solid(8, kCloseColor).save(folder.filePath(QStringLiteral("close.png"))));
        ASSERT_GE(images->LoadImageFile(folder.path() + u'/', QString(), QStringLiteral("close.png"),
                                        QStringLiteral("Image/TabClose")),
                  0);
        // The strip is handed no image manager directly, so the global is set for the painting
        // tests; TearDown clears it before images is freed.
        g_pGraphManager = images.get();

        // A one-entry icon set whose current status is index 0 gives the first tab's item a
        // 16-pixel status image of kStatusColor. The slot stores a pointer to status, so status
        // must live as long as the fixture.
        status.name = QStringLiteral("TLEN/Icon/available");
        status.image = CxImage(Solid(16, kStatusColor));
        CIconSet slot;
        slot.name = QStringLiteral("TLEN/Icon");
        slot.statusImages.push_back(&status);
        slot.currentStatus = 0;
        ala.contact.netClass = QStringLiteral("TLEN");
        ala.icons.push_back(slot);

        ASSERT_TRUE(window.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 500, 300), nullptr, 0));
        // The strip starts 5 pixels below the window's top and ends at 300, so its client area is
        // 500 by 295; the empty-strip test uses that as its display rectangle.
        ASSERT_TRUE(strip.Create(WS_CHILD | WS_VISIBLE, CRect(0, 5, 500, 300), &window, 1031));
        // The fake tabs are hidden children of the chat window, not of the strip.
        for (FakeTab* tab : {&first, &second, &third})
            tab->Create(QString(), QString(), WS_CHILD, CRect(0, 0, 10, 10), &window, 0);
        // Each close-box click is appended as (tab index, whether Ctrl was held); the strip itself
        // decides nothing here.
        strip.SetCloseRequest([this](int tab, bool control) { closeRequests.emplace_back(tab, control); });
        window.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        g_pGraphManager = nullptr;
        images.reset();
        RegistryFixture::TearDown();
    }

    // Inserts three tabs with image indexes 0, 1 and 0 and selects the first. The tests call the
    // tab with image 1 the attention tab and expect it faded to orange.
    void AddTabs()
    {
        first.item = &ala;
        second.typing = true;
        // The static_cast makes the stored value the address of the CWnd base, which matches a
        // reader that casts the lParam back to CWnd*.
        strip.InsertItem(0, QStringLiteral("Ala"), 0, reinterpret_cast<LPARAM>(static_cast<CWnd*>(&first)));
        strip.InsertItem(1, QStringLiteral("Bob"), 1, reinterpret_cast<LPARAM>(static_cast<CWnd*>(&second)));
        strip.InsertItem(2, QStringLiteral("Cezary"), 0, reinterpret_cast<LPARAM>(static_cast<CWnd*>(&third)));
        strip.SetCurSel(0);
    }
    // If the item has no rectangle, EXPECT_TRUE fails the test but the empty rectangle is still
    // returned, so the caller can go on.
    CRect Rect(int item) const
    {
        CRect rect;
        EXPECT_TRUE(strip.GetItemRect(item, &rect));
        return rect;
    }
    QImage Paint() { return strip.grab().toImage(); }

    QTemporaryDir folder;
    std::unique_ptr<CGraphManager> images;
    CGraphEntry status;
    CTreeNode ala;
    ChatWindow window;
    CTabHost strip;
    FakeTab first;
    FakeTab second;
    FakeTab third;
    std::vector<std::pair<int, bool>> closeRequests;
};

TEST_F(TabStrip, WithoutTabsOnlyTheStripAndTheLineUnderItArePainted)
{
    const QImage image = Paint();
    CRect display(0, 0, 500, 295);
    // AdjustRect(FALSE) shrinks the 295-pixel client rectangle to the display area below the tabs,
    // so display.top - 1 is the row of the line under the strip.
    strip.AdjustRect(FALSE, &display);
    EXPECT_EQ(PixelAt(image, CPoint(50, 4)), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelAt(image, CPoint(50, display.top - 1)), kGrey);
    EXPECT_NE(PixelAt(image, CPoint(1, display.top - 1)), kGrey) << "the line keeps 3 pixels from the edges";
}

TEST_F(TabStrip, TabsShowSelectionAttentionTypingStatusAndTheCloseBox)
{
    AddTabs();
    const QImage image = Paint();
    const CRect selected = Rect(0);
    const CRect attention = Rect(1);
    const CRect plain = Rect(2);

    // Sampled one row above the item rectangle: the test expects the selected tab's paint to reach
    // above its rectangle.
    const COLORREF selectedTop = PixelAt(image, CPoint(selected.left + 20, selected.top - 1));
    EXPECT_GE(GetBValue(selectedTop), 0xF0) << "the selected tab fades to white at its top";
    const COLORREF attentionTop = PixelAt(image, CPoint(attention.left + 20, attention.top + 1));
    EXPECT_GE(GetRValue(attentionTop), 0xF0);
    EXPECT_LE(GetBValue(attentionTop), 0x80) << "a tab that wants attention fades to orange";
    // The third tab is unselected, not typing and has image 0, so its top row is flat button face.
    EXPECT_EQ(PixelAt(image, CPoint(plain.left + 20, plain.top)), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelAt(image, CPoint(1, selected.CenterPoint().y)), kGrey) << "the first tab keeps its left border";

    // Bob types: two lines along the top of his (grown) tab, 8 pixels in from its sides.
    EXPECT_EQ(PixelAt(image, CPoint(attention.left + 10, attention.top - 1)), kTypingMark);
    // Rows top - 1 and top both carry the typing mark, so the second tab also reaches one row
    // above its rectangle; the third tab's row above does not.
    EXPECT_EQ(PixelAt(image, CPoint(attention.left + 10, attention.top)), kTypingMark);
    EXPECT_NE(PixelAt(image, CPoint(plain.left + 10, plain.top - 1)), kTypingMark);

    // The status image is expected at (left + 4, top + 5); adding 3 samples inside its 16-pixel
    // square. Only the first tab has an item, so the third shows none.
    EXPECT_EQ(PixelAt(image, CPoint(selected.left + 4 + 3, selected.top + 5 + 3)), kStatusColor);
    EXPECT_NE(PixelAt(image, CPoint(plain.left + 4 + 3, plain.top + 5 + 3)), kStatusColor);
    // Every tab gets a close box with its 8-pixel image at (right - 10, top + 5); adding 2 lands
    // inside it. For a tab ending at x = 200 the sample is at x = 192, y = top + 7.
    for (const CRect& rect : {selected, attention, plain})
        EXPECT_EQ(PixelAt(image, CPoint(rect.right - 10 + 2, rect.top + 5 + 2)), kCloseColor);
}

TEST_F(TabStrip, AClickInTheCloseBoxAsksToCloseThatTabAndElsewhereOnlySelects)
{
    AddTabs();
    const CRect attention = Rect(1);
    const CRect plain = Rect(2);
    // The test expects this point, 4 pixels in from the right edge and 3 below the top, to count
    // as inside the close box, although the drawn image starts at top + 5.
    const CPoint inBox(attention.right - 4, attention.top + 3);
    QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(inBox.x, inBox.y));
    QTest::mouseClick(&strip, Qt::LeftButton, Qt::ControlModifier, QPoint(inBox.x, inBox.y));
    const std::vector<std::pair<int, bool>> requested{{1, false}, {1, true}};
    EXPECT_EQ(closeRequests, requested);

    // Two points on the third tab outside its close box: one well left of the right edge, one near
    // the right edge but at the bottom. Each must only select the tab.
    for (const CPoint& outside : {CPoint(plain.left + 30, plain.top + 3), CPoint(plain.right - 4, plain.bottom - 2)}) {
        closeRequests.clear();
        // Reselecting tab 0 each round makes the GetCurSel check prove that this click did the
        // selecting.
        strip.SetCurSel(0);
        QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, QPoint(outside.x, outside.y));
        EXPECT_TRUE(closeRequests.empty());
        EXPECT_EQ(strip.GetCurSel(), 2);
    }
}

TEST_F(TabStrip, AMiddleClickTellsTheChatWindowWhere)
{
    AddTabs();
    const CRect plain = Rect(2);
    const QPoint at(plain.left + 30, plain.top + 4);
    // Ctrl is held so the test can check that the key state reaches wParam as MK_CONTROL.
    QTest::mouseClick(&strip, Qt::MiddleButton, Qt::ControlModifier, at);
    ASSERT_EQ(window.middleClicks.size(), 1u);
    // The point arrives unchanged, in the strip's own client coordinates rather than the window's.
    EXPECT_EQ(window.middleClicks[0].second, CPoint(at.x(), at.y()));
    EXPECT_NE(window.middleClicks[0].first & MK_CONTROL, 0u);
}

} // namespace
