#include "Banner.h"

#include "Color.h"
#include "Icon.h"

#include <gtest/gtest.h>

namespace {

class BannerStrip : public testing::Test
{
protected:
    void SetUp() override
    {
        parent.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 420, 100), nullptr, 0);
        ASSERT_TRUE(banner.Create(QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 64), &parent, 1063));
        parent.ShowWindow(SW_SHOW);
    }
    QImage Shown() { return banner.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    static int DarkPixels(const QImage& image, const QRect& area)
    {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        return dark;
    }

    CWnd parent;
    CBanner banner;
};

} // namespace

TEST_F(BannerStrip, PaintsAGradientFromGreyAtTheTopToWhiteAboveTheBottomLine)
{
    const QImage shown = Shown();
    EXPECT_EQ(GetRValue(ColorRefFromArgb(shown.pixel(10, 0))), 0xEE);
    EXPECT_GE(GetRValue(ColorRefFromArgb(shown.pixel(10, 62))), 0xFD);
    EXPECT_LT(GetRValue(ColorRefFromArgb(shown.pixel(10, 30))), GetRValue(ColorRefFromArgb(shown.pixel(10, 50))));
    EXPECT_EQ(ColorRefFromArgb(shown.pixel(10, 63)), RGB(0, 0, 0)) << "the line along the bottom edge";
}

TEST_F(BannerStrip, WithoutAnImageDrawsItsThreeLinesFromX84)
{
    banner.SetTexts(QStringLiteral("Pierwszy"), QStringLiteral("Drugi wiersz"), QStringLiteral("Trzeci"));
    const QImage shown = Shown();
    const int top = (64 - 48) / 2;
    EXPECT_EQ(DarkPixels(shown, QRect(0, 0, 84, 63)), 0);
    EXPECT_GT(DarkPixels(shown, QRect(84, top - 3, 120, 19)), 10) << "first line";
    EXPECT_GT(DarkPixels(shown, QRect(84, top + 17, 120, 19)), 10) << "second line";
    EXPECT_GT(DarkPixels(shown, QRect(84, top + 37, 120, 12)), 5) << "third line";
}

TEST_F(BannerStrip, DrawsAnIconOrAMagentaKeyedBitmapAtX24)
{
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    banner.m_hImage = CreateIconFromImage(red);
    EXPECT_EQ(ColorRefFromArgb(Shown().pixel(40, 30)), RGB(255, 0, 0));
    EXPECT_NE(ColorRefFromArgb(Shown().pixel(20, 30)), RGB(255, 0, 0));
    DestroyIcon(static_cast<HICON>(banner.m_hImage));

    QImage keyed(48, 48, QImage::Format_ARGB32);
    keyed.fill(QColor(0, 0, 255));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 24; ++x)
            keyed.setPixel(x, y, qRgb(255, 0, 255));
    auto* bitmap = new CBitmap;
    bitmap->CreateFromImage(keyed);
    banner.m_hImage = bitmap;
    banner.m_bBitmap = 1;
    const QImage shown = Shown();
    EXPECT_EQ(ColorRefFromArgb(shown.pixel(60, 30)), RGB(0, 0, 255));
    EXPECT_EQ(GetRValue(ColorRefFromArgb(shown.pixel(30, 30))), GetGValue(ColorRefFromArgb(shown.pixel(30, 30))))
        << "the magenta half shows the grey gradient";
}
