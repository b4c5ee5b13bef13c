#include "ControlParent.h"
#include "UIToolBarCtrl.h"

#include "System.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kParentColor = RGB(0xC0, 0x40, 0x40);

class ToolBar : public testing::Test
{
protected:
    void SetUp() override
    {
        images.Create(16, 16, ILC_COLOR32, 2, 1);
        QImage square(16, 16, QImage::Format_ARGB32);
        square.fill(QColor(0, 0, 200));
        AddImage(images, square);
        AddImage(images, square);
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
            buttons[1].fsStyle = BTNS_SEP;
            buttons[1].iBitmap = 0;
            buttons[2].iBitmap = 1;
            buttons[2].idCommand = 602;
            buttons[2].fsStyle = BTNS_CHECK;
            ASSERT_TRUE(toolbar->AddButtons(3, buttons));
        }
        parent.Show();
    }
    // What the parent shows at the toolbar's place.
    QImage ShownAt(const CToolBarCtrl& toolbar) { return Shown(parent).copy(toolbar.geometry()); }
    void Click(CToolBarCtrl& toolbar, int index)
    {
        CRect rect;
        toolbar.GetItemRect(index, &rect);
        const CPoint point = rect.CenterPoint();
        toolbar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        toolbar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    }

    ControlParent parent{kParentColor};
    CImageList images;
    CUIToolBarCtrl transparent;
    CToolBarCtrl plain;
};

} // namespace

TEST_F(ToolBar, ShowsWhatItsParentPaintedBetweenAndBesideItsButtons)
{
    CRect separator;
    transparent.GetItemRect(1, &separator);
    EXPECT_EQ(separator.Width(), 8);
    const QImage shown = ShownAt(transparent);
    EXPECT_EQ(PixelAt(shown, 290, 15), kParentColor);
    EXPECT_EQ(PixelAt(shown, separator.left + 1, 15), kParentColor);
    CRect first;
    transparent.GetItemRect(0, &first);
    EXPECT_EQ(PixelAt(shown, first.CenterPoint().x, 6), RGB(0, 0, 200)) << "the image above the text";
    EXPECT_EQ(PixelAt(ShownAt(plain), 290, 15), GetSysColor(COLOR_BTNFACE)) << "a plain toolbar erases";
}

TEST_F(ToolBar, AClickOnAnEnabledButtonTellsTheParentItsCommand)
{
    Click(transparent, 0);
    EXPECT_EQ(parent.Count(601, BN_CLICKED), 1);
    Click(transparent, 2);
    EXPECT_TRUE(transparent.IsButtonChecked(602)) << "a check button ticks";
    Click(transparent, 2);
    EXPECT_FALSE(transparent.IsButtonChecked(602));
    EXPECT_EQ(parent.Count(602, BN_CLICKED), 2);
    transparent.EnableButton(601, FALSE);
    Click(transparent, 0);
    EXPECT_EQ(parent.Count(601, BN_CLICKED), 1);
    Click(transparent, 1);
    EXPECT_EQ(parent.commands.size(), 3u) << "separators send nothing";
}

TEST_F(ToolBar, TheButtonUnderThePointerIsRaised)
{
    CRect first;
    transparent.GetItemRect(0, &first);
    EXPECT_EQ(transparent.HitTest(first.CenterPoint()), 0);
    transparent.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(first.CenterPoint().x, first.CenterPoint().y));
    EXPECT_EQ(transparent.GetHotItem(), 0);
    const QImage hot = ShownAt(transparent);
    EXPECT_EQ(PixelAt(hot, first.left, first.top), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(PixelAt(hot, first.right - 1, first.bottom - 1), GetSysColor(COLOR_BTNSHADOW));
    transparent.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(transparent.GetHotItem(), -1);
    EXPECT_EQ(PixelAt(ShownAt(transparent), first.left, first.top), kParentColor);
}
