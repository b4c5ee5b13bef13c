/*
 * Tests the Windows-style colour, font and system helpers built on Qt. Colour cases tie a
 * COLORREF, which keeps red in its low byte, to a 0xAARRGGBB pixel and to a QColor, in both
 * directions. MulDiv rounding is checked on sample scalings, and CFont and LOGFONTW are checked
 * for how heights, weights and face names turn into a QFont. GetSysColor and GetSystemMetrics are
 * compared with the application palette and style.
 */
#include "Color.h"
#include "Font.h"
#include "System.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

TEST(Color, ColorRefIsBlueGreenRedAndPixelsAreAlphaRedGreenBlue)
{
    struct Case
    {
        BYTE r, g, b;
        COLORREF colorRef;
        uint32_t pixel;
    };
    // In the first case, red 0x31, green 0x5C and blue 0x89 pack as 0x00895C31 with red lowest,
    // and as the pixel 0xFF315C89 with an opaque alpha byte on top.
    const Case cases[] = {
        {0x31, 0x5C, 0x89, 0x00895C31, 0xFF315C89},
        {0xFF, 0x00, 0x00, 0x000000FF, 0xFFFF0000},
        {0x00, 0x00, 0xFF, 0x00FF0000, 0xFF0000FF},
        {0x2D, 0x5E, 0x7C, 0x007C5E2D, 0xFF2D5E7C},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RGB(c.r, c.g, c.b), c.colorRef);
        EXPECT_EQ(GetRValue(c.colorRef), c.r);
        EXPECT_EQ(GetGValue(c.colorRef), c.g);
        EXPECT_EQ(GetBValue(c.colorRef), c.b);
        EXPECT_EQ(ArgbFromColorRef(c.colorRef), c.pixel);
        EXPECT_EQ(ColorRefFromArgb(c.pixel), c.colorRef);
        EXPECT_EQ(QColorFromColorRef(c.colorRef), QColor(c.r, c.g, c.b));
        EXPECT_EQ(ColorRefFromQColor(QColor(c.r, c.g, c.b)), c.colorRef);
    }
    // A second argument supplies the alpha byte in place of the opaque 0xFF.
    EXPECT_EQ(ArgbFromColorRef(0x00FFFFFF, 0x80), 0x80FFFFFFu);
}

TEST(Color, MulDivRoundsHalfAwayFromZero)
{
    // Eight points at 96 dpi is 8 × 96 / 72 = 10.67, which rounds to 11. 1 × 1 / 2 = 0.5 shows
    // that halves go away from zero, to 1 and to -1.
    EXPECT_EQ(MulDiv(8, 96, 72), 11);
    EXPECT_EQ(MulDiv(12, 96, 72), 16);
    EXPECT_EQ(MulDiv(-8, 96, 72), -11);
    EXPECT_EQ(MulDiv(1, 1, 2), 1);
    EXPECT_EQ(MulDiv(-1, 1, 2), -1);
    // A zero divisor answers -1 instead of dividing.
    EXPECT_EQ(MulDiv(5, 3, 0), -1);
    // The product 0x100000000 does not fit in 32 bits, so this passes only if the product is kept
    // wider before the division.
    EXPECT_EQ(MulDiv(0x40000000, 4, 2), static_cast<int>(0x80000000u));
}

TEST(Font, WindowsFacesResolveToInstalledFontsAtGdiHeights)
{
    CFont font;
    // A negative height asks for a character height of 11 pixels, which becomes the pixel size as
    // it is.
    ASSERT_TRUE(font.CreateFont(-11, 0, 0, 0, FW_BOLD, 1, 1, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                                QStringLiteral("Verdana")));
    const QFont& q = font.ToQFont();
    EXPECT_EQ(q.pixelSize(), 11);
    EXPECT_EQ(q.weight(), QFont::Bold);
    EXPECT_TRUE(q.italic());
    EXPECT_TRUE(q.underline());
    EXPECT_FALSE(QFontInfo(q).family().isEmpty());
    // The family list given for Verdana includes DejaVu Sans, so the font still resolves to an
    // installed family where Verdana is absent.
    EXPECT_TRUE(q.families().contains(QStringLiteral("DejaVu Sans")));

    LOGFONTW back;
    EXPECT_EQ(font.GetLogFont(&back), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(back.FaceName(), QStringLiteral("Verdana"));
    EXPECT_FALSE(font.CreatePointFont(80, QStringLiteral("Tahoma"))) << "a font is created once";

    CFont point;
    ASSERT_TRUE(point.CreatePointFont(80, QStringLiteral("Tahoma")));
    // The 80 is tenths of a point: 8 points × 96 / 72 = 10.67, rounded to 11 pixels.
    EXPECT_EQ(point.ToQFont().pixelSize(), 11) << "8 points at 96 dpi";
}

TEST(Font, FaceNamesAreCutToTheFieldAndWeightZeroIsNormal)
{
    LOGFONTW logFont;
    logFont.SetFaceName(QString(40, QLatin1Char('x')));
    // Forty characters are cut to leave room for the terminator in the fixed face-name field.
    EXPECT_EQ(logFont.FaceName().size(), LF_FACESIZE - 1);
    logFont.lfWeight = 0;
    EXPECT_EQ(CFont::QFontFromLogFont(logFont).weight(), QFont::Normal);
    logFont.SetFaceName(QStringLiteral("Verdana"));
    // These weight checks run only when Verdana is not installed.
    if (!QFontDatabase::hasFamily(QStringLiteral("Verdana"))) {
        logFont.lfWeight = 9;
        EXPECT_EQ(CFont::QFontFromLogFont(logFont).weight(), QFont::Normal)
            << "a stand-in face shows a very light weight as regular, as Verdana has no lighter face";
        logFont.lfWeight = 600;
        EXPECT_EQ(CFont::QFontFromLogFont(logFont).weight(), QFont::Bold);
    }
    logFont.lfHeight = 20;
    const QFont cell = CFont::QFontFromLogFont(logFont);
    EXPECT_LT(cell.pixelSize(), 20) << "a positive height is the cell height, larger than the character height";
}

TEST(Font, EachFaceKeepsItsOwnAnswerWhenAskedAgain)
{
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")));
    ASSERT_FALSE(QFontDatabase::hasFamily(QStringLiteral("No Such Face")));
    // Two rounds ask the same faces again, so an answer remembered for one face must not change
    // what the other face gets.
    for (int round = 0; round < 2; ++round) {
        LOGFONTW installed;
        installed.SetFaceName(QStringLiteral("DejaVu Sans"));
        installed.lfWeight = 300;
        EXPECT_EQ(CFont::QFontFromLogFont(installed).weight(), QFont::Light) << "an installed face has its weights";
        LOGFONTW missing = installed;
        missing.SetFaceName(QStringLiteral("No Such Face"));
        EXPECT_EQ(CFont::QFontFromLogFont(missing).weight(), QFont::Normal);
    }
}

TEST(System, ColoursComeFromThePaletteAndMetricsFromTheStyle)
{
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), ColorRefFromQColor(QGuiApplication::palette().color(QPalette::Base)));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), ColorRefFromQColor(QGuiApplication::palette().color(QPalette::Highlight)));
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYMENU), 0);
    // Icons are fixed at 32 pixels wide, unlike the other metrics, which need only be positive.
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_GT(GetSystemMetrics(SM_CXVIRTUALSCREEN), 0);
}
