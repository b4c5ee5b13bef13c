/*
 * Tests the command bar: adding named items with an off and an on image, setting item state by
 * exact name, painting, and mouse handling. The fixture builds a 120 by 20 bar inside a popup
 * parent, plus two 12-pixel solid pictures that the fixture owns. ClickableBar reaches into the
 * bar's protected items to add the mouse flag and a callback, which items added through AddItem
 * lack. RecordCall logs each callback into the global g_calls, which SetUp clears. The mouse tests
 * paint first, so the items have laid-out rectangles.
 */
#include "UICommandBar.h"

#include "GraphEntry.h"

#include "Color.h"
#include "System.h"
#include "ImagePixels.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Colours of the off and on pictures, and of the separator line that the paint test samples.
constexpr UINT kBarId = 1080;
constexpr COLORREF kOffColor = RGB(0x10, 0x80, 0x10);
constexpr COLORREF kOnColor = RGB(0xE0, 0x20, 0x20);
constexpr COLORREF kSeparatorGrey = RGB(0x88, 0x88, 0x88);

// Makes a 12-pixel picture entry of one colour, with width and height set to match. The bar is
// given only raw pointers, so the fixture keeps the owning pointers alive.
std::unique_ptr<CGraphEntry> Picture(const QString& name, COLORREF color)
{
    auto entry = std::make_unique<CGraphEntry>();
    entry->name = name;
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    entry->image = CxImage(image);
    entry->width = entry->height = 12;
    return entry;
}

// A bar whose items may be made clickable, as an owner with its own operation would make them.
class ClickableBar : public CUICommandBar
{
public:
    using CUICommandBar::m_bHover;

    // Marks every item with this name clickable: kFlagMouse lets it react to the mouse, and its
    // procedure is called with userData and the mouse message.
    void MakeClickable(const QString& name, ItemProc procedure, intptr_t userData)
    {
        for (Item& item : m_items)
            if (item.name == name) {
                item.flags |= kFlagMouse;
                item.procedure = procedure;
                item.userData = userData;
            }
    }
};

// Calls recorded by RecordCall as (user data, message) pairs; it is global because the item
// procedure takes no object.
std::vector<std::pair<intptr_t, UINT>> g_calls;

void RecordCall(intptr_t userData, UINT message)
{
    g_calls.emplace_back(userData, message);
}

class CommandBar : public testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        ASSERT_TRUE(parent.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 200, 40), nullptr, 0));
        ASSERT_TRUE(bar.Create(CRect(0, 0, 120, 20), &parent, kBarId));
        parent.ShowWindow(SW_SHOW);
    }

    QImage Paint() { return bar.grab().toImage(); }

    // Returns the state of the first item with that name, or -1 when there is none.
    int StateOf(const QString& name) const
    {
        for (const CUICommandBar::Item& item : bar.Items())
            if (item.name == name)
                return item.state;
        return -1;
    }

    // Sends a mouse message directly, packing x and y into lParam and the key flags into wParam,
    // as Windows mouse messages do.
    void Mouse(UINT message, int x, int y, UINT keys = 0) { bar.SendMessage(message, keys, MAKELPARAM(x, y)); }

    std::unique_ptr<CGraphEntry> off = Picture(QStringLiteral("IC/Tn/Off"), kOffColor);
    std::unique_ptr<CGraphEntry> on = Picture(QStringLiteral("IC/Tn/On"), kOnColor);
    CWnd parent;
    ClickableBar bar;
};

TEST_F(CommandBar, AnItemNameIsTakenOnceAndStatesAreSetByExactName)
{
    EXPECT_TRUE(bar.AddItem(QStringLiteral("TN"), off.get(), on.get()));
    EXPECT_TRUE(bar.AddItem(QStringLiteral("separator"), nullptr, nullptr));
    // A second TN is refused and the first item is left untouched: the count stays 2 and
    // imageOther is still off.
    EXPECT_FALSE(bar.AddItem(QStringLiteral("TN"), on.get(), off.get()));
    ASSERT_EQ(bar.Items().size(), 2u);
    EXPECT_EQ(bar.Items()[0].imageOther, off.get());
    // Items added through AddItem carry no flags, so they have no mouse reaction.
    EXPECT_EQ(bar.Items()[0].flags, 0u);

    struct Case
    {
        const char16_t* name;
        int answer;
        int tnState;
    };
    // Names must match exactly. Lowercase tn and TN with a trailing space return 0 and leave TN as
    // it is; only TN returns 1 and turns it on, and it then stays on through the later rows.
    const Case cases[] = {{u"tn", 0, 0}, {u"TN", 1, 1}, {u"TN ", 0, 1}, {u"missing", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(bar.SetItemState(QString::fromUtf16(c.name), CUICommandBar::kStateOn), c.answer);
        EXPECT_EQ(StateOf(QStringLiteral("TN")), c.tnState);
    }
}

TEST_F(CommandBar, PaintingPlacesItemsAndSeparatorsAndShowsTheStateImage)
{
    bar.AddItem(QStringLiteral("TN"), off.get(), on.get());
    bar.AddItem(QStringLiteral("separator"), nullptr, nullptr);
    bar.AddItem(QStringLiteral("X"), off.get(), on.get());

    QImage image = Paint();
    // Items are 20 wide and 16 high, starting at x = 4. The separator takes 10 pixels, so the
    // third item starts at 24 + 10 = 34.
    EXPECT_EQ(bar.Items()[0].rect, CRect(4, 0, 24, 16));
    EXPECT_EQ(bar.Items()[2].rect, CRect(34, 0, 54, 16));
    EXPECT_EQ(PixelAt(image, 7, 5), kOffColor);
    // x = 29 falls in the separator's gap between 24 and 34, where its grey line is drawn.
    EXPECT_EQ(PixelAt(image, 29, 8), kSeparatorGrey);
    EXPECT_EQ(PixelAt(image, 37, 5), kOffColor);
    // Past the last item, which ends at x = 54, the bar is plain button face.
    EXPECT_EQ(PixelAt(image, 100, 10), GetSysColor(COLOR_BTNFACE));

    bar.SetItemState(QStringLiteral("TN"), CUICommandBar::kStateOn);
    image = Paint();
    // Only TN switches to its on picture; the third item has the same pictures, but its state was
    // not touched, so it stays off.
    EXPECT_EQ(PixelAt(image, 7, 5), kOnColor);
    EXPECT_EQ(PixelAt(image, 37, 5), kOffColor);
}

TEST_F(CommandBar, AHoveredOrPressedItemIsLitOnlyWhileThePointerIsOverTheBar)
{
    bar.AddItem(QStringLiteral("B"), off.get(), on.get());
    const CPoint beside(22, 14); // inside the item's highlight, outside its picture
    struct Case
    {
        int state;
        BOOL hover;
        COLORREF lit;
    };
    // Hover and pressed light the spot in two different near-white colours, but only while
    // m_bHover is TRUE. With m_bHover FALSE, or in the normal state, it stays button face.
    const Case cases[] = {{CUICommandBar::kStateHover, TRUE, RGB(0xFE, 0xFE, 0xFE)},
                          {CUICommandBar::kStatePressed, TRUE, RGB(0xEE, 0xEE, 0xFF)},
                          {CUICommandBar::kStateHover, FALSE, GetSysColor(COLOR_BTNFACE)},
                          {CUICommandBar::kStateNormal, TRUE, GetSysColor(COLOR_BTNFACE)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        bar.SetItemState(QStringLiteral("B"), c.state);
        // m_bHover is set directly instead of moving the pointer over the bar.
        bar.m_bHover = c.hover;
        EXPECT_EQ(PixelAt(Paint(), beside.x, beside.y), c.lit);
    }
}

TEST_F(CommandBar, ItemsAddedThroughTheBarNeverReactToTheMouse)
{
    bar.AddItem(QStringLiteral("TN"), off.get(), on.get());
    Paint();
    // (10, 5) is inside the first item, which spans x = 4 to 24.
    Mouse(WM_MOUSEMOVE, 10, 5);
    EXPECT_EQ(StateOf(QStringLiteral("TN")), CUICommandBar::kStateNormal);
    Mouse(WM_LBUTTONDOWN, 10, 5, MK_LBUTTON);
    EXPECT_EQ(StateOf(QStringLiteral("TN")), CUICommandBar::kStateNormal);
    Mouse(WM_LBUTTONUP, 10, 5);
    EXPECT_EQ(StateOf(QStringLiteral("TN")), CUICommandBar::kStateNormal);
}

TEST_F(CommandBar, AClickableItemIsPressedAndCalledOnDownAndUpInsideIt)
{
    bar.AddItem(QStringLiteral("TN"), off.get(), on.get());
    bar.AddItem(QStringLiteral("B"), off.get(), on.get());
    bar.MakeClickable(QStringLiteral("B"), RecordCall, 42);
    Paint();

    // x = 30 lies past TN, which ends at 24, and inside B.
    Mouse(WM_MOUSEMOVE, 30, 5);
    EXPECT_EQ(StateOf(QStringLiteral("B")), CUICommandBar::kStateHover);
    Mouse(WM_LBUTTONDOWN, 30, 5, MK_LBUTTON);
    EXPECT_EQ(StateOf(QStringLiteral("B")), CUICommandBar::kStatePressed);
    Mouse(WM_LBUTTONUP, 30, 5);
    // After the release the pointer is still over B, so B goes back to hover, not normal.
    EXPECT_EQ(StateOf(QStringLiteral("B")), CUICommandBar::kStateHover);
    // The procedure is called on both press and release, each time with the user data 42.
    const std::vector<std::pair<intptr_t, UINT>> clicked{{42, WM_LBUTTONDOWN}, {42, WM_LBUTTONUP}};
    EXPECT_EQ(g_calls, clicked);

    // Released outside: no call, and the item is back to normal; a release without a press calls nothing.
    Mouse(WM_LBUTTONDOWN, 30, 5, MK_LBUTTON);
    // Released at x = 90, outside B: B returns to normal and gets no up call, so g_calls gains
    // only the new down call, three calls in all. The later release without a press adds none.
    Mouse(WM_LBUTTONUP, 90, 5);
    EXPECT_EQ(StateOf(QStringLiteral("B")), CUICommandBar::kStateNormal);
    Mouse(WM_LBUTTONUP, 30, 5);
    EXPECT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(StateOf(QStringLiteral("TN")), CUICommandBar::kStateNormal);
}

} // namespace
