/*
 * Checks CMemDC, a context that buffers drawing meant for another CDC. With the copy flag it
 * starts from the target's pixels in transparent background mode. Without the flag it starts from
 * the target's background colour in opaque mode, and without a rectangle it covers the target's
 * clip box. Its contents reach the target only when it goes out of scope. On a printing context it
 * draws straight into the target's own handle.
 */
#include "MemDC.h"

#include "Color.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A white 20x20 image with a CDC drawing into it. dc is declared after image, so it is destroyed
// first and never outlives the pixels it draws on.
struct Target
{
    Target() : image(20, 20, QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(Qt::white);
        dc.CreateImageDC(&image);
    }
    COLORREF At(int x, int y) const
    {
        // The image is premultiplied, so it is converted to plain ARGB before the pixel becomes a
        // COLORREF.
        return ColorRefFromArgb(image.convertToFormat(QImage::Format_ARGB32).pixel(x, y));
    }
    QImage image;
    CDC dc;
};

} // namespace

TEST(MemDC, WithBackgroundCopyAtTheOriginStartsWithTheTargetsPixels)
{
    Target target;
    target.dc.FillSolidRect(0, 0, 10, 20, kRed);
    target.dc.FillSolidRect(10, 0, 10, 20, kBlue);
    target.dc.SetPixel(3, 3, kGreen);
    const QImage before = target.image.copy();
    {
        const CRect rect(0, 0, 20, 20);
        CMemDC memory(&target.dc, &rect, true);
        EXPECT_EQ(memory.GetBkMode(), TRANSPARENT);
        EXPECT_EQ(memory.GetPixel(3, 3), kGreen);
        EXPECT_EQ(memory.GetPixel(2, 3), kRed);
        EXPECT_EQ(memory.GetPixel(15, 3), kBlue);
    }
    EXPECT_EQ(target.image, before) << "an untouched copy puts back exactly what was there";
}

TEST(MemDC, WithoutCopyStartsWithTheBackgroundColourAndReachesTheTargetAtTheEnd)
{
    Target target;
    target.dc.SetBkColor(kGreen);
    {
        const CRect rect(5, 5, 15, 15);
        CMemDC memory(&target.dc, &rect);
        EXPECT_EQ(memory.GetBkMode(), OPAQUE);
        EXPECT_EQ(memory.GetPixel(5, 5), kGreen);
        memory.FillSolidRect(6, 6, 2, 2, kRed);
        EXPECT_EQ(target.At(6, 6), kWhite) << "nothing reaches the target before the end";
    }
    EXPECT_EQ(target.At(6, 6), kRed);
    EXPECT_EQ(target.At(5, 5), kGreen);
    // Pixels outside the rectangle stay white, (15, 15) included, so the rectangle's right and
    // bottom edges are exclusive.
    EXPECT_EQ(target.At(4, 4), kWhite);
    EXPECT_EQ(target.At(15, 15), kWhite);
}

TEST(MemDC, WithoutRectangleCoversTheTargetsClipBox)
{
    Target target;
    target.dc.IntersectClipRect(2, 2, 8, 8);
    {
        CMemDC memory(&target.dc);
        CRect box;
        memory.GetClipBox(&box);
        EXPECT_EQ(box, CRect(2, 2, 8, 8));
        memory.FillSolidRect(0, 0, 20, 20, kBlue);
    }
    EXPECT_EQ(target.At(2, 2), kBlue);
    EXPECT_EQ(target.At(7, 7), kBlue);
    EXPECT_EQ(target.At(1, 1), kWhite);
    EXPECT_EQ(target.At(8, 8), kWhite);
}

TEST(MemDC, OnAPrinterContextDrawsDirectlyAndReleasesNothingOfIt)
{
    Target target;
    // Marking the target as printing makes CMemDC draw on it directly instead of buffering.
    target.dc.m_bPrinting = TRUE;
    HDC printer = target.dc.m_hDC;
    {
        CMemDC memory(&target.dc);
        EXPECT_EQ(memory.m_hDC, printer);
        EXPECT_TRUE(memory.IsPrinting());
        memory.FillSolidRect(1, 1, 1, 1, kRed);
        EXPECT_EQ(target.At(1, 1), kRed) << "drawing lands on the printer at once";
    }
    EXPECT_EQ(target.dc.m_hDC, printer);
    target.dc.FillSolidRect(2, 2, 1, 1, kBlue);
    EXPECT_EQ(target.At(2, 2), kBlue) << "the printer context still works";
}
