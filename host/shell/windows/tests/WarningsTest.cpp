/*
 * Tests the warnings list model and the warnings window. CWarningsList keeps entries (each with
 * kWarningImage) and a shown flag, and Clear empties it and resets the flag. CWndWarnings shows
 * the entries in a list box with an image per row. Its OK button empties and hides the window,
 * while closing only hides it, and any new warning shows it again. The log window owns a warnings
 * window and forwards levels -2 and -1 to it.
 */
#include "WarningsList.h"
#include "WndLogWindow.h"
#include "WndWarnings.h"

#include "UIListBoxEx.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(WarningsList, KeepsEachWarningWithTheWarningImageUntilCleared)
{
    CWarningsList list;
    // A new list is not shown; adding an entry makes it shown.
    EXPECT_FALSE(list.IsShown());
    list.Add(QStringLiteral("pierwsze"));
    list.Add(QStringLiteral("[120000::TLEN] drugie"));
    ASSERT_EQ(list.Entries().size(), 2u);
    EXPECT_EQ(list.Entries()[0].text, QStringLiteral("pierwsze"));
    // Text shaped like a log prefix is stored verbatim.
    EXPECT_EQ(list.Entries()[1].text, QStringLiteral("[120000::TLEN] drugie"));
    EXPECT_EQ(list.Entries()[1].image, CWarningsList::kWarningImage);
    EXPECT_TRUE(list.IsShown());

    list.Clear();
    EXPECT_TRUE(list.Entries().empty());
    EXPECT_FALSE(list.IsShown());
}

TEST(WarningsWindow, LogWindowHandsOverUserErrorsAndWarnings)
{
    CWndLogWindow log(false);
    ASSERT_TRUE(log.Create());
    CWndWarnings* warnings = log.Warnings();
    ASSERT_NE(warnings, nullptr);
    ASSERT_NE(warnings->GetSafeHwnd(), nullptr);
    EXPECT_FALSE(warnings->IsWindowVisible());
    EXPECT_EQ(warnings->GetWindowText(), QStringLiteral("Ostrzeżenia"));

    // Levels -2 and -1 reach the list but level 0 does not, hence a count of 2.
    CWndLogWindow::WriteLog(QString(), QStringLiteral("Nie można połączyć"), -2);
    CWndLogWindow::WriteLog(QStringLiteral("TLEN"), QStringLiteral("warning"), -1);
    CWndLogWindow::WriteLog(QStringLiteral("TLEN"), QStringLiteral("information"), 0);

    CUIListBoxEx* list = warnings->ListBox();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    QString first;
    QString second;
    list->GetText(0, first);
    list->GetText(1, second);
    EXPECT_EQ(first, QStringLiteral("Nie można połączyć"));
    // The -1 line carries a six-digit number before "::TLEN]".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d{6}::TLEN\\] warning$")).match(second).hasMatch())
        << second.toStdString();
    EXPECT_TRUE(warnings->IsWindowVisible());
}

TEST(WarningsWindow, OkEmptiesAndHidesWhileClosingOnlyHides)
{
    CWndWarnings warnings;
    ASSERT_TRUE(warnings.Create(nullptr));
    QPixmap picture(32, 32);
    picture.fill(Qt::yellow);
    // One yellow 32x32 icon; the row at index 1 is expected to use image 0.
    warnings.SetImageList({QIcon(picture)});
    warnings.AddWarning(QStringLiteral("jeden"));
    warnings.AddWarning(QStringLiteral("dwa"));
    EXPECT_TRUE(warnings.IsWindowVisible());
    ASSERT_EQ(warnings.GetImageList().GetImageCount(), 1);
    EXPECT_EQ(warnings.GetImageList().GetImageSize(), CSize(32, 32));
    int image = -1;
    warnings.ListBox()->GetImage(1, &image);
    EXPECT_EQ(image, 0);
    CRect row;
    warnings.ListBox()->GetItemRect(1, &row);
    const QImage shown = warnings.ListBox()->grab().toImage();
    // The sampled point is (3, 2) into the row plus half of the 32-pixel image, which is the
    // image's centre if it is drawn at that offset.
    EXPECT_EQ(shown.pixelColor(row.left + 3 + 16, row.top + 2 + 16), QColor(Qt::yellow)) << "the warning image";

    // WM_CLOSE hides the window but keeps both rows.
    warnings.SendMessage(WM_CLOSE);
    EXPECT_FALSE(warnings.IsWindowVisible());
    EXPECT_EQ(warnings.ListBox()->GetCount(), 2);

    warnings.ShowWindow(SW_SHOW);
    auto* ok = qobject_cast<QPushButton*>(warnings.GetDlgItem(IDOK));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(warnings.IsWindowVisible());
    // OK empties both the list box and the underlying model.
    EXPECT_EQ(warnings.ListBox()->GetCount(), 0);
    EXPECT_TRUE(warnings.Warnings().Entries().empty());

    // A new warning reopens the window after OK.
    warnings.AddWarning(QStringLiteral("trzy"));
    EXPECT_TRUE(warnings.IsWindowVisible());
    EXPECT_EQ(warnings.ListBox()->GetCount(), 1);
}
