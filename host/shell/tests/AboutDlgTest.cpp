/*
 * Checks the about box: the fixed title string with its build number, the dialog caption and OK
 * button, and what it paints. The painted gradient's red channel runs from at least 0xFE at the
 * top to at most 0xE1 near the bottom. Enough dark pixels must appear in the title area.
 */
#include "AboutDlg.h"

#include "Color.h"

#include <QPushButton>

#include <gtest/gtest.h>

TEST(AboutBox, NamesTheBuildOfTheHostVersion)
{
    EXPECT_EQ(CAboutDlg::BuildTitle(), QStringLiteral("Quarn (AMD64) - Kompilacja: 318"));
}

TEST(AboutBox, OpensTitledWithTheNameOverAGradientWithItsTexts)
{
    CAboutDlg about;
    ASSERT_TRUE(about.Create(CAboutDlg::IDD, nullptr));
    EXPECT_EQ(about.GetWindowText(), QStringLiteral("O Quarn"));
    ASSERT_NE(qobject_cast<QPushButton*>(about.GetDlgItem(IDOK)), nullptr);
    about.ShowWindow(SW_SHOW);
    const QImage shown = about.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GE(GetRValue(ColorRefFromArgb(shown.pixel(5, 1))), 0xFE);
    EXPECT_LE(GetRValue(ColorRefFromArgb(shown.pixel(5, shown.height() - 2))), 0xE1);
    // Counts pixels darker than grey 100 in a 210 by 18 area, where the bold title is expected.
    int dark = 0;
    for (int y = 22; y < 40; ++y)
        for (int x = 90; x < 300; ++x)
            dark += qGray(shown.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50) << "the bold title";
    about.DestroyWindow();
}
