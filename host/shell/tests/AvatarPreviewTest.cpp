/*
 * Tests CAvatarPreview. ImageRect is checked on its own over a table of sizes. The fixture places
 * a 110 by 110 preview in a hidden-owner popup, then grabs its painting to check the pixels with
 * and without a picture.
 */
#include "AvatarPreview.h"

#include "Color.h"
#include "XImage.h"

#include <gtest/gtest.h>

namespace {

struct PlaceCase
{
    int controlWidth;
    int controlHeight;
    int imageWidth;
    int imageHeight;
    CRect expected;
};

class Preview : public testing::Test
{
protected:
    void SetUp() override
    {
        parent.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0);
        ASSERT_TRUE(preview.Create(QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 110, 110), &parent, 1007));
        parent.ShowWindow(SW_SHOW);
    }
    COLORREF Pixel(int x, int y) { return ColorRefFromArgb(preview.grab().toImage().pixel(x, y)); }

    CWnd parent;
    CAvatarPreview preview;
};

} // namespace

TEST(AvatarPreviewPlace, ShrinksWhatDoesNotFitWithTheFrameAndCentresIt)
{
    // The frame takes 4 on each side, so 110 leaves 102. A 300 by 100 picture shrinks to 102 by 34
    // and is centred: top (110 - 34) / 2 = 38, bottom 72. Pictures that fit keep their size and
    // are centred, so 50 by 40 gives left 30 and top 35. A 0 by 0 picture gets the whole inner
    // area.
    const PlaceCase cases[] = {
        {110, 110, 300, 100, CRect(4, 38, 106, 72)},  {110, 110, 100, 300, CRect(38, 4, 72, 106)},
        {110, 110, 50, 40, CRect(30, 35, 80, 75)},    {110, 110, 0, 0, CRect(4, 4, 106, 106)},
        {200, 120, 110, 110, CRect(45, 5, 155, 115)}, {118, 118, 110, 110, CRect(4, 4, 114, 114)},
    };
    for (const PlaceCase& test : cases)
        EXPECT_EQ(CAvatarPreview::ImageRect(test.controlWidth, test.controlHeight, test.imageWidth, test.imageHeight),
                  test.expected)
            << test.imageWidth << "x" << test.imageHeight << " in " << test.controlWidth << "x" << test.controlHeight;
}

TEST_F(Preview, DrawsThePictureInAGreyFrameOnWhite)
{
    QImage red(300, 100, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    CxImage picture(red);
    // The preview only points at the picture, which is a local that lives until the test ends.
    preview.m_pImage = &picture;
    EXPECT_EQ(Pixel(55, 55), RGB(255, 0, 0));
    // The grey is checked both at the control's edge and just above where the picture starts at y
    // 38. White is checked at y 10 and y 100, outside the shrunken picture.
    EXPECT_EQ(Pixel(1, 55), 0xE7E7E7u);
    EXPECT_EQ(Pixel(55, 35), 0xE7E7E7u);
    EXPECT_EQ(Pixel(55, 10), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(55, 100), RGB(255, 255, 255));
}

TEST_F(Preview, WithoutAPictureSaysSoInTheMiddle)
{
    const QImage shown = preview.grab().toImage();
    int dark = 0;
    for (int y = 45; y < 65; ++y)
        for (int x = 20; x < 90; ++x)
            dark += qGray(shown.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);
    // Without a picture, the frame is still drawn at the edge.
    EXPECT_EQ(ColorRefFromArgb(shown.pixel(4, 4)), 0xE7E7E7u);
}
