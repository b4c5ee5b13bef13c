/*
 * Checks how the banner paints a title and a second line on the plain button-face background with
 * no border, and how a picture set from a CxImage, an icon handle or a bitmap sits at the left and
 * pushes both texts right. SetUp creates each test's banner as a 300 by 48 child of a shown
 * parent, and the tests then read pixels of the shown picture.
 */
#include "ControlParent.h"
#include "UIBanner.h"

#include "System.h"

#include <gtest/gtest.h>

namespace {

class Banner : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp means the test body never reads pixels of a banner that was not
        // created.
        ASSERT_TRUE(banner.Create(QStringLiteral("Okno"), WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 48), &parent, 1600));
        parent.Show();
    }
    // Counts pixels in the half-open box [left, right) by [top, bottom) whose gray level is under
    // 100; each comparison adds 0 or 1.
    static int DarkPixels(const QImage& image, int left, int right, int top, int bottom)
    {
        int dark = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        return dark;
    }

    ControlParent parent;
    CUIBanner banner;
    // Top of a 32-pixel block centred in the 48-pixel banner: (48 - 32) / 2 = 8, so the title band
    // is rows 8 to 23 and the second line rows 25 to 39.
    static constexpr int kTop = (48 - 32) / 2;
};

} // namespace

TEST_F(Banner, PaintsTitleAndSecondLineOnThePlainBackground)
{
    const QImage shown = Shown(banner);
    EXPECT_EQ(PixelAt(shown, 290, 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelAt(shown, 0, 0), GetSysColor(COLOR_BTNFACE)) << "no border";
    EXPECT_GT(DarkPixels(shown, 0, 40, kTop, kTop + 16), 10) << "the title from the left edge";
    EXPECT_GT(DarkPixels(shown, 0, 200, kTop + 17, kTop + 32), 10) << "the second line below it";
}

TEST_F(Banner, APictureGoesLeftOfTheTextsWhichMoveRight)
{
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    banner.SetIcon(CxImage(red));
    EXPECT_EQ(banner.SetWindowTextW(QStringLiteral("Tytuł"), QStringLiteral("Drugi wiersz")), TRUE);
    EXPECT_EQ(banner.GetWindowText(), QStringLiteral("Okno")) << "the window's own text stays";
    QImage shown = Shown(banner);
    EXPECT_EQ(PixelAt(shown, 20, kTop + 16), RGB(255, 0, 0)) << "scaled into (5, t) - (37, t + 32)";
    EXPECT_EQ(PixelAt(shown, 40, kTop + 16), GetSysColor(COLOR_BTNFACE));
    // Columns 38 to 47, between the picture's right edge and where the text starts, must hold no
    // text.
    EXPECT_EQ(DarkPixels(shown, 38, 48, kTop, kTop + 32), 0);
    EXPECT_GT(DarkPixels(shown, 48, 120, kTop, kTop + 16), 10);

    banner.DestroyIcon();
    banner.Invalidate();
    shown = Shown(banner);
    EXPECT_EQ(PixelAt(shown, 20, kTop + 16), GetSysColor(COLOR_BTNFACE));
}

TEST_F(Banner, TakesItsPictureFromAnIconOrABitmapToo)
{
    QImage blue(32, 32, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    HICON icon = CreateIconFromImage(blue);
    banner.SetIcon(icon);
    // The handle is destroyed right after SetIcon, yet the blue still shows, so the banner has to
    // keep a picture of its own rather than the handle.
    DestroyIcon(icon);
    EXPECT_EQ(PixelAt(Shown(banner), 20, kTop + 16), RGB(0, 0, 255));
    CBitmap bitmap;
    QImage green(32, 32, QImage::Format_ARGB32);
    green.fill(QColor(0, 255, 0));
    bitmap.CreateFromImage(green);
    banner.SetIcon(&bitmap);
    EXPECT_EQ(PixelAt(Shown(banner), 20, kTop + 16), RGB(0, 255, 0));
}
