/*
 * Tests the picture class against a 3 x 2 fixture: loading it from a file and from a module
 * resource, failed loads emptying the image, drawing at its own size and scaled, and conversion to
 * an icon and a bitmap that keep the alpha. It also checks that a module's resources are found by
 * number or name only under that module's own prefix.
 */
#include "BuildPaths.h"
#include "XImage.h"
#include "XImageConvert.h"
#include "sys/Resource.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

QString TestFile(const char* name)
{
    // Fixture files sit in the folder the build passes as ZAQ_PIXMILL_TEST_DATA, joined to the
    // name with a slash.
    return QString::fromUtf8(ZAQ_PIXMILL_TEST_DATA) + QLatin1Char('/') + QString::fromLatin1(name);
}

// The fixture picture is 3 x 2: red, green at half opacity, fully transparent blue; white, black, grey.
void ExpectFixturePixels(const CxImage& image)
{
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.Image().pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.Image().pixel(1, 0), 0x8000FF00u);
    // Only the alpha is compared for the transparent pixel; its colour channels are not asserted.
    EXPECT_EQ(qAlpha(image.Image().pixel(2, 0)), 0);
    EXPECT_EQ(image.Image().pixel(1, 1), 0xFF000000u);
}

} // namespace

TEST(CxImage, LoadsPngFileWithItsAlphaChannel)
{
    CxImage image;
    EXPECT_FALSE(image.IsValid());
    ASSERT_TRUE(image.Load(TestFile("threeByTwo.png"), CXIMAGE_FORMAT_PNG));
    ExpectFixturePixels(image);

    image.Destroy();
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 0);
}

TEST(CxImage, FailedLoadsLeaveTheImageEmpty)
{
    struct Case
    {
        const char* file;
        uint32_t format;
    };
    // The third case is the readable fixture asked for with an unknown format, which must fail as
    // well.
    for (const Case& c : {Case{"notAPicture.png", CXIMAGE_FORMAT_PNG}, Case{"missing.png", CXIMAGE_FORMAT_PNG},
                          Case{"threeByTwo.png", CXIMAGE_FORMAT_UNKNOWN}}) {
        CxImage image;
        // Each case first holds a valid picture, so the failed load below has to clear it, not
        // just leave an empty image empty.
        ASSERT_TRUE(image.Load(TestFile("threeByTwo.png"), CXIMAGE_FORMAT_PNG));
        EXPECT_FALSE(image.Load(TestFile(c.file), c.format)) << c.file;
        EXPECT_FALSE(image.IsValid()) << c.file;
    }
}

TEST(ModuleResources, AreFoundUnderTheModulesOwnPrefixByNumberOrName)
{
    const HMODULE program = GetProgramModule();
    EXPECT_EQ(ModuleResourcePrefix(program), QStringLiteral(":/PixmillTest"));
    EXPECT_EQ(FindResource(program, 101u, u"PNG"), QStringLiteral(":/PixmillTest/PNG/101"));
    EXPECT_EQ(FindResource(program, u"Picture", u"PNG"), QStringLiteral(":/PixmillTest/PNG/Picture"));

    // Number 102 belongs to another module, so it is not found under this program's prefix.
    EXPECT_EQ(FindResource(program, 102u, u"PNG"), QString()) << "another module's resource";
    EXPECT_EQ(FindResource(program, 101u, u"ICON"), QString());
    EXPECT_EQ(FindResource(program, u"Missing", u"PNG"), QString());
    // A null module finds nothing, whatever the number.
    EXPECT_EQ(FindResource(nullptr, 101u, u"PNG"), QString());
    EXPECT_EQ(FindResource(program, 65536u + 101u, u"PNG"), QString()) << "a number is never cut to 16 bits";
    EXPECT_EQ(FindResource(program, 94449u, u"PNG"), QString()) << "nor taken for the address of a name";
}

TEST(CxImage, LoadsModuleResourceAndRefusesBrokenOrMissingOnes)
{
    CxImage image;
    ASSERT_TRUE(image.LoadResource(FindResource(GetProgramModule(), 101u, u"PNG"), CXIMAGE_FORMAT_PNG));
    ExpectFixturePixels(image);

    // The Broken resource does not decode, and the failed load empties the image that still held
    // the fixture.
    EXPECT_FALSE(image.LoadResource(FindResource(GetProgramModule(), u"Broken", u"PNG"), CXIMAGE_FORMAT_PNG));
    EXPECT_FALSE(image.IsValid());
    EXPECT_FALSE(image.LoadResource(FindResource(GetProgramModule(), u"Missing", u"PNG"), CXIMAGE_FORMAT_PNG));
}

TEST(CxImage, DrawsAtItsOwnSizeOrScaled)
{
    CxImage image;
    ASSERT_TRUE(image.Load(TestFile("threeByTwo.png"), CXIMAGE_FORMAT_PNG));
    QImage target(10, 10, QImage::Format_ARGB32);
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        image.Draw(&painter, 1, 1);
        // Scaled to 6 x 4 at (4, 4), each source pixel covers 2 x 2: source (0, 0), red, fills
        // (4..5, 4..5), and source (1, 1), black, fills (6..7, 6..7).
        image.Draw(&painter, 4, 4, 6, 4);
    }
    EXPECT_EQ(target.pixel(1, 1), 0xFFFF0000u);
    // (0, 0) lies outside both drawings and keeps the transparent fill.
    EXPECT_EQ(qAlpha(target.pixel(0, 0)), 0);
    EXPECT_EQ(target.pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(5, 5), 0xFFFF0000u) << "each source pixel covers 2 x 2 when scaled";
    EXPECT_EQ(target.pixel(7, 7), 0xFF000000u);
}

TEST(XImageConvert, IconAndBitmapKeepThePictureAndItsAlpha)
{
    CxImage image;
    ASSERT_TRUE(image.Load(TestFile("threeByTwo.png"), CXIMAGE_FORMAT_PNG));

    // The pixmap is converted back to ARGB32 so that pixels compare as unpremultiplied 0xAARRGGBB
    // values.
    const QImage bitmap = lutBitmapFromXImage(image).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(bitmap.size(), QSize(3, 2));
    EXPECT_EQ(bitmap.pixel(1, 0), 0x8000FF00u);

    const QIcon icon = lutIconFromXImage(image);
    ASSERT_FALSE(icon.isNull());
    // The icon is read back through a pixmap of the picture's own 3 x 2 size.
    const QImage fromIcon = icon.pixmap(QSize(3, 2)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(fromIcon.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(fromIcon.pixel(2, 0)), 0);

    // An empty picture gives a null icon and a null bitmap.
    EXPECT_TRUE(lutIconFromXImage(CxImage()).isNull());
    EXPECT_TRUE(lutBitmapFromXImage(CxImage()).isNull());
}
