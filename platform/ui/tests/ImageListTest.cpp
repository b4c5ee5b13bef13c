/*
 * Tests CImageList: how it cuts a bitmap strip into fixed-size images, how the mask colour turns
 * transparent only under ILC_MASK, and its copying, deleting and drawing. Drawing uses a
 * background colour, a transparent mode and a blend with the highlight colour when selected.
 * Further tests load a toolbar and a menu from resources registered under the test module and
 * check what those resources turn into. Strip() supplies three 8 by 8 squares, so the index of an
 * image fixes its colour.
 */
#include "Bitmap.h"
#include "Color.h"
#include "DC.h"
#include "ImageList.h"
#include "Resources.h"
#include "System.h"
#include "ToolBar.h"
#include "TestModule.h"
#include "ImagePixels.h"

#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr UINT kToolBarId = 1301;
constexpr UINT kMenuId = 1302;

// A strip of 8 x 8 squares: red, magenta, blue.
QImage Strip()
{
    // Each colour fills one 8-pixel column band; x / 8 picks it, so x = 10 gives magenta, image 1.
    QImage strip(24, 8, QImage::Format_ARGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(255, 0, 255), qRgb(0, 0, 255)};
    for (int x = 0; x < 24; ++x)
        for (int y = 0; y < 8; ++y)
            strip.setPixel(x, y, colours[x / 8]);
    return strip;
}

} // namespace

TEST(ImageList, CutsBitmapsIntoImagesAndMakesTheMaskColourTransparentOnlyWithAMask)
{
    CBitmap strip;
    strip.CreateFromImage(Strip());
    CImageList masked;
    ASSERT_TRUE(masked.Create(8, 8, ILC_COLOR32 | ILC_MASK, 3, 1));
    // Add answers the index of the first image it added, 0 and then 3. Magenta matches the mask
    // colour, so image 1 turns transparent while blue image 2 stays opaque.
    EXPECT_EQ(masked.Add(&strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(masked.Add(&strip, RGB(255, 0, 255)), 3);
    EXPECT_EQ(masked.GetImageCount(), 6);
    EXPECT_EQ(qAlpha(masked.GetImage(1).pixel(3, 3)), 0);
    EXPECT_EQ(qAlpha(masked.GetImage(2).pixel(3, 3)), 255);

    CImageList plain;
    plain.Create(8, 8, ILC_COLOR32, 3, 1);
    plain.Add(&strip, RGB(255, 0, 255));
    EXPECT_EQ(qAlpha(plain.GetImage(1).pixel(3, 3)), 255) << "no mask without ILC_MASK";

    CImageList copy;
    // A list made from another takes its image count and size. Creating it again fails, and after
    // deletion its handle is null and Add answers -1.
    ASSERT_TRUE(copy.Create(&masked));
    EXPECT_EQ(copy.GetImageCount(), 6);
    EXPECT_EQ(copy.GetImageSize(), CSize(8, 8));
    EXPECT_FALSE(copy.Create(8, 8, 0, 1, 1)) << "already made";
    EXPECT_TRUE(copy.DeleteImageList());
    EXPECT_EQ(copy.GetSafeHandle(), nullptr);
    EXPECT_EQ(copy.Add(&strip, CLR_NONE), -1);
}

TEST(ImageList, DrawsOnTheBackgroundColourAndBlendsTheHighlightWhenSelected)
{
    CBitmap strip;
    strip.CreateFromImage(Strip());
    CImageList images;
    images.Create(8, 8, ILC_COLOR32 | ILC_MASK, 3, 1);
    images.Add(&strip, RGB(255, 0, 255));
    // Images are drawn at x = 0, 10, 20 and 30, and the checks sample pixel (3, 3) inside each
    // one.
    QImage target(40, 10, QImage::Format_ARGB32);
    target.fill(Qt::black);
    {
        CDC dc;
        dc.CreateImageDC(&target);
        images.Draw(&dc, 1, CPoint(0, 0), ILD_NORMAL);
        // SetBkColor answers the previous colour, CLR_NONE, so the first draw let the black target
        // show through. After green is set, ILD_NORMAL fills the masked pixels with green and
        // ILD_TRANSPARENT still leaves them black. Index 3 fails because this list holds only
        // three images.
        EXPECT_EQ(images.SetBkColor(RGB(0, 255, 0)), CLR_NONE);
        images.Draw(&dc, 1, CPoint(10, 0), ILD_NORMAL);
        images.Draw(&dc, 1, CPoint(20, 0), ILD_TRANSPARENT);
        images.Draw(&dc, 0, CPoint(30, 0), ILD_SELECTED);
        EXPECT_FALSE(images.Draw(&dc, 3, CPoint(0, 0), ILD_NORMAL));
    }
    EXPECT_EQ(PixelAt(target, 3, 3), RGB(0, 0, 0)) << "no background colour";
    EXPECT_EQ(PixelAt(target, 13, 3), RGB(0, 255, 0));
    EXPECT_EQ(PixelAt(target, 23, 3), RGB(0, 0, 0));
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF selected = PixelAt(target, 33, 3);
    // The selected red image is blended half and half with the highlight colour, so red is (255 +
    // h) / 2 and blue is h / 2, within 2.
    EXPECT_NEAR(GetRValue(selected), (255 + GetRValue(highlight)) / 2, 2);
    EXPECT_NEAR(GetBValue(selected), GetBValue(highlight) / 2, 2);
}

TEST(ToolBar, LoadsButtonsAndPicturesFromItsResourceAndAnswersItsMessages)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("bar.png"));
    Strip().save(picture);
    // The button list holds 11, 0, 12 and 13. The 0 entry still takes an index, so 12 is at index
    // 2, and the 24-pixel picture gives three 8 by 8 images.
    RegisterToolBar(TestModule(), kToolBarId, ToolBarTemplate{QSize(8, 8), {11, 0, 12, 13}});
    RegisterResource(TestModule(), RT_BITMAP, kToolBarId, picture);
    EXPECT_EQ(AfxFindResourceHandle(kToolBarId, RT_TOOLBAR), TestModule());
    ASSERT_NE(FindToolBarTemplate(TestModule(), kToolBarId), nullptr);

    CToolBar toolBar;
    ASSERT_TRUE(toolBar.Create(nullptr, WS_CHILD));
    // Before a toolbar is loaded there is no image list, and an unregistered id fails to load.
    EXPECT_EQ(toolBar.SendMessage(TB_GETIMAGELIST), 0);
    EXPECT_FALSE(toolBar.LoadToolBar(kToolBarId + 9));
    ASSERT_TRUE(toolBar.LoadToolBar(kToolBarId));
    EXPECT_EQ(toolBar.SendMessage(TB_COMMANDTOINDEX, 11), 0);
    EXPECT_EQ(toolBar.SendMessage(TB_COMMANDTOINDEX, 12), 2);
    EXPECT_EQ(toolBar.SendMessage(TB_COMMANDTOINDEX, 99), -1);
    auto* images = reinterpret_cast<CImageList*>(toolBar.SendMessage(TB_GETIMAGELIST));
    ASSERT_EQ(images, toolBar.GetImageList());
    EXPECT_EQ(images->GetImageCount(), 3);
}

TEST(MenuResource, LoadsAsAPlainMenuOfPopupsCommandsAndSeparators)
{
    // A template with children becomes a popup, an empty MenuTemplate becomes a separator, and one
    // with an id and no children becomes a plain command.
    RegisterMenu(TestModule(), kMenuId,
                 {MenuTemplate{QStringLiteral("&Plik"),
                               0,
                               {MenuTemplate{QStringLiteral("Otwórz"), 21, {}}, MenuTemplate{},
                                MenuTemplate{QStringLiteral("Koniec"), 22, {}}}},
                  MenuTemplate{QStringLiteral("Pomoc"), 23, {}}});
    EXPECT_EQ(AfxFindResourceHandle(kMenuId, RT_MENU), TestModule());
    // An id with no registered menu finds no resource handle, and LoadMenu answers null for it.
    EXPECT_EQ(AfxFindResourceHandle(kMenuId + 1, RT_MENU), nullptr);
    EXPECT_EQ(LoadMenu(TestModule(), kMenuId + 1), nullptr);
    const std::unique_ptr<QMenu> menu = LoadMenu(TestModule(), kMenuId);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> bar = menu->actions();
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->text(), QStringLiteral("&Plik"));
    ASSERT_NE(bar[0]->menu(), nullptr);
    const QList<QAction*> entries = bar[0]->menu()->actions();
    ASSERT_EQ(entries.size(), 3);
    // Command ids are kept as the data of each action.
    EXPECT_EQ(entries[0]->data().toUInt(), 21u);
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(bar[1]->menu(), nullptr);
    EXPECT_EQ(bar[1]->data().toUInt(), 23u);
}
