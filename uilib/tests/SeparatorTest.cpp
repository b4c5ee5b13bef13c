/*
 * Tests the separator control by creating each one as a visible child of a shared parent, grabbing
 * what the parent shows and reading single pixels in the separator's area. Make keeps every
 * separator alive in the fixture's vector, so one test can lay out several of them side by side.
 * ShownAt crops the parent's picture to one separator's geometry. CaptionEnd scans a row to find
 * where the shadow line first appears. The expected colours are the system button shadow,
 * highlight and face colours, and anywhere else the parent's own background shows through.
 */
#include "ControlParent.h"
#include "UISeparator.h"

#include "System.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Separator : public testing::Test
{
protected:
    CUISeparator& Make(const QString& caption, DWORD style, const CRect& rect)
    {
        // The unique_ptr keeps each separator at a fixed address while the vector grows, so
        // references returned by earlier calls stay valid.
        auto& separator = *separators.emplace_back(std::make_unique<CUISeparator>());
        EXPECT_TRUE(separator.Create(caption, WS_CHILD | WS_VISIBLE | style, rect, &parent));
        parent.Show();
        return separator;
    }
    // What the parent shows at the separator's place: the separator paints only its line and caption.
    QImage ShownAt(const CUISeparator& separator) { return Shown(parent).copy(separator.geometry()); }
    // How far the caption's button-face box reaches along the line from the left.
    static int CaptionEnd(const QImage& shown, int lineY)
    {
        int x = 0;
        // Scans left to right and stops at the first shadow pixel. On a row with no shadow at all,
        // the result is the image width.
        while (x < shown.width() && PixelAt(shown, x, lineY) != GetSysColor(COLOR_BTNSHADOW))
            ++x;
        return x;
    }

    ControlParent parent;
    std::vector<std::unique_ptr<CUISeparator>> separators;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
};

} // namespace

TEST_F(Separator, AHighNarrowSeparatorDrawsAVerticalLineAndNoCaption)
{
    // The control is 4 wide and 40 high. The column at x 2 must be shadow and the column at x 3
    // highlight, and no caption is drawn.
    CUISeparator& separator = Make(QStringLiteral("Napis"), SS_LEFT, CRect(10, 10, 14, 50));
    const QImage shown = ShownAt(separator);
    for (int y : {0, 20, 38}) {
        EXPECT_EQ(PixelAt(shown, 2, y), shadow) << y;
        EXPECT_EQ(PixelAt(shown, 3, y), highlight) << y;
        EXPECT_EQ(PixelAt(shown, 0, y), RGB(0xC0, 0x40, 0x40)) << "the rest shows the parent";
    }
}

TEST_F(Separator, AWideSeparatorDrawsAHorizontalLineInterruptedByItsCaption)
{
    CUISeparator& empty = Make(QString(), SS_LEFT, CRect(0, 0, 200, 16));
    QImage shown = ShownAt(empty);
    EXPECT_EQ(PixelAt(shown, 150, 8), shadow);
    EXPECT_EQ(PixelAt(shown, 150, 9), highlight);
    EXPECT_EQ(PixelAt(shown, 150, 3), RGB(0xC0, 0x40, 0x40));
    EXPECT_EQ(PixelAt(shown, 1, 8), face) << "even an empty caption paints two blanks at the left";
    EXPECT_LT(CaptionEnd(shown, 8), 20);

    CUISeparator& centred = Make(QStringLiteral("Środek"), SS_CENTER, CRect(0, 20, 200, 36));
    shown = ShownAt(centred);
    EXPECT_EQ(PixelAt(shown, 2, 8), shadow);
    EXPECT_EQ(PixelAt(shown, 197, 8), shadow);
    // A centred caption's face box covers the middle of the line, while both ends of the line stay
    // visible.
    EXPECT_NE(PixelAt(shown, 100, 8), shadow);

    CUISeparator& right = Make(QStringLiteral("Prawo"), SS_RIGHT, CRect(0, 40, 200, 56));
    shown = ShownAt(right);
    EXPECT_EQ(PixelAt(shown, 2, 8), shadow);
    // A right-aligned caption hides the right end of the line but not the left.
    EXPECT_NE(PixelAt(shown, 198, 8), shadow);
}

TEST_F(Separator, AnAmpersandShowsOnlyWithoutPrefixProcessing)
{
    const QImage plain = ShownAt(Make(QStringLiteral("Ala&Kot"), SS_NOPREFIX, CRect(0, 0, 200, 16)));
    const QImage prefixed = ShownAt(Make(QStringLiteral("Ala&Kot"), SS_LEFT, CRect(0, 20, 200, 36)));
    // With SS_NOPREFIX the ampersand is drawn as a character, so the caption's face box must reach
    // more than 3 pixels further than the one where the ampersand is taken as a prefix.
    EXPECT_GT(CaptionEnd(plain, 8), CaptionEnd(prefixed, 8) + 3) << "the ampersand takes room of its own";
}
