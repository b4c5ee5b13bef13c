/*
 * Checks the picture class with a 4 x 2 red PNG written to a temporary folder: it loads from the
 * file and from a module resource registered as number 77, fails on a missing number or file,
 * draws scaled into an image-backed device context, and a copy stays valid after its source is
 * destroyed.
 */
#include "XImage.h"

#include "Color.h"
#include "TestModule.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CxImage, LoadsFilesAndModuleResourcesAndDrawsScaled)
{
    QTemporaryDir folder;
    QImage picture(4, 2, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0));
    const QString path = folder.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(picture.save(path));

    CxImage fromFile;
    ASSERT_TRUE(fromFile.Load(path));
    EXPECT_EQ(fromFile.GetWidth(), 4);
    EXPECT_EQ(fromFile.GetHeight(), 2);

    RegisterResource(TestModule(), RT_PNG, 77, path);
    CxImage fromResource;
    ASSERT_TRUE(fromResource.LoadResource(TestModule(), 77));
    EXPECT_TRUE(fromResource.IsValid());
    EXPECT_FALSE(CxImage().LoadResource(TestModule(), 78));

    CxImage missing;
    EXPECT_FALSE(missing.Load(folder.filePath(QStringLiteral("none.png"))));
    EXPECT_FALSE(missing.IsValid());

    QImage canvas(10, 10, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    CDC dc;
    dc.CreateImageDC(&canvas);
    ASSERT_TRUE(fromFile.Draw(&dc, 1, 1, 8, 8));
    // Drawn 8 x 8 at (1, 1), the picture covers (1..8, 1..8): (8, 8) is red and (9, 9) keeps the
    // white fill.
    EXPECT_EQ(dc.GetPixel(8, 8), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(9, 9), RGB(255, 255, 255));

    CxImage copy(fromFile);
    fromFile.Destroy();
    EXPECT_FALSE(fromFile.IsValid());
    EXPECT_TRUE(copy.IsValid());
}
