/*
 * Tests CBanner. It starts with its own default texts and takes new ones through SetTexts. Its
 * paint is a gradient with a black bottom line, and the three texts sit in bands from x 84 whether
 * or not there is an image. A bitmap image is drawn with magenta as see-through, and an icon image
 * is drawn as it is. Paints are checked by grabbing a 320 by 96 banner.
 */
#include "Banner.h"

#include "Color.h"

#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 96;
// The 48-pixel image is centred vertically: (96 - 48) / 2 = 24. The tests also draw it from x 24.
constexpr int kImageTop = (kHeight - 48) / 2;

// Counts its own destruction, so a test can see whether the banner deleted the bitmap it was
// handed.
class CountedBitmap : public CBitmap
{
public:
    explicit CountedBitmap(int* deleted) : m_pDeleted(deleted) {}
    ~CountedBitmap() override { ++*m_pDeleted; }

private:
    int* m_pDeleted;
};

QImage Picture(CBanner& banner)
{
    return banner.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

COLORREF At(const QImage& picture, int x, int y)
{
    return ColorRefFromArgb(picture.pixel(x, y));
}

bool HasDarkPixel(const QImage& picture, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 100)
                return true;
    return false;
}

void Make(CBanner& banner)
{
    ASSERT_TRUE(banner.Create(WS_CHILD, RECT{0, 0, kWidth, kHeight}, nullptr, 1063));
    // The size is set explicitly, so every grab has the 320 by 96 the pixel positions assume.
    banner.resize(kWidth, kHeight);
}

} // namespace

TEST(Banner, StartsWithItsOwnTextsAndTakesNewOnes)
{
    CBanner banner;
    EXPECT_EQ(banner.GetText(0), QStringLiteral("k.zaq"));
    EXPECT_EQ(banner.GetText(2), QStringLiteral("#"));
    EXPECT_FALSE(banner.GetText(1).isEmpty());
    EXPECT_EQ(banner.SetTexts(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")), TRUE);
    EXPECT_EQ(banner.GetText(1), QStringLiteral("b"));
}

TEST(Banner, PaintsGradientTextsRightOfTheImageAndABottomLine)
{
    CBanner banner;
    Make(banner);
    banner.SetTexts(QStringLiteral("Tytuł"), QStringLiteral("Drugi wiersz"), QStringLiteral("1.0"));
    const QImage picture = Picture(banner);

    EXPECT_EQ(At(picture, 2, 0), RGB(0xEE, 0xEE, 0xEE));
    EXPECT_GT(GetRValue(At(picture, 2, kHeight - 3)), 0xFA);
    EXPECT_EQ(At(picture, 2, kHeight - 1), RGB(0, 0, 0));
    // Without an image the texts still start at x 84, in their three bands.
    EXPECT_FALSE(HasDarkPixel(picture, QRect(0, 0, 84, kHeight - 2)));
    EXPECT_TRUE(HasDarkPixel(picture, QRect(84, kImageTop - 3, 100, 19)));
    EXPECT_TRUE(HasDarkPixel(picture, QRect(84, kImageTop + 17, 100, 19)));
    // The third band is only checked 20 pixels wide, because its text "1.0" is short.
    EXPECT_TRUE(HasDarkPixel(picture, QRect(84, kImageTop + 37, 20, 19)));
}

TEST(Banner, DrawsABitmapWithMagentaSeeThroughAndFreesIt)
{
    int deleted = 0;
    {
        CBanner banner;
        Make(banner);
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(QColor(0xFF, 0x00, 0xFF));
        image.setPixelColor(10, 10, Qt::blue);
        auto* bitmap = new CountedBitmap(&deleted);
        bitmap->CreateFromImage(image);
        banner.m_hImage = bitmap;
        // The banner takes ownership here. The count checked after the block ends shows it deleted
        // the bitmap exactly once.
        banner.m_bBitmap = TRUE;
        const QImage picture = Picture(banner);
        EXPECT_EQ(At(picture, 24 + 10, kImageTop + 10), RGB(0, 0, 0xFF));
        // The pixel at the image's position 20,20 was magenta in the bitmap, and it must not show
        // as magenta.
        EXPECT_NE(At(picture, 24 + 20, kImageTop + 20), RGB(0xFF, 0, 0xFF));
    }
    EXPECT_EQ(deleted, 1);
}

TEST(Banner, DrawsAnIcon)
{
    CBanner banner;
    Make(banner);
    QPixmap red(48, 48);
    red.fill(Qt::red);
    banner.m_hImage = new QIcon(red);
    const QImage picture = Picture(banner);
    EXPECT_EQ(At(picture, 24 + 24, kImageTop + 24), RGB(0xFF, 0, 0));
    // x 20 lies left of the image, which starts at 24.
    EXPECT_NE(At(picture, 20, kImageTop + 24), RGB(0xFF, 0, 0));
}
