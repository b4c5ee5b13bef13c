/*
 * Checks two conversions. CFileDialog::QtFilter turns a pipe-separated filter of description and
 * pattern pairs into Qt filter lines joined by ";;". CProgressCtrl keeps its position inside the
 * range it was given.
 */
#include "FileDialog.h"
#include "ProgressCtrl.h"
#include "Wnd.h"

#include <gtest/gtest.h>

TEST(FileDialog, FilterPairsBecomeQtFilterLines)
{
    const struct
    {
        const char* filter;
        const char* qt;
    } cases[] = {
        {"Hypertext (*.htm;*.html)|*.htm;*.html||", "Hypertext (*.htm *.html)"},
        {"eXtensible Markup Language (*.xml)|*.xml||", "eXtensible Markup Language (*.xml)"},
        {"Text|*.txt|All files (*.*)|*.*||", "Text (*.txt);;All files (*.*)"},
        {"", ""},
        {"Broken|", ""},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(CFileDialog::QtFilter(QString::fromUtf8(entry.filter)), QString::fromUtf8(entry.qt)) << entry.filter;
}

TEST(ProgressCtrl, KeepsItsPositionInsideItsRangeAndAnswersThePreviousOne)
{
    CWnd parent;
    parent.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 200, 50), nullptr, 0);
    auto* progress = new CProgressCtrl;
    progress->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), &parent, 1030);
    EXPECT_EQ(parent.GetDlgItem(1030), progress);
    progress->SetRange32(0, 1000);
    int lower = -1;
    int upper = -1;
    progress->GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 1000);
    EXPECT_EQ(progress->SetPos(500), 0);
    // SetPos answers the old position and clamps the new one, so 5000 is stored as 1000 and then
    // -3 as 0.
    EXPECT_EQ(progress->SetPos(5000), 500);
    EXPECT_EQ(progress->GetPos(), 1000);
    EXPECT_EQ(progress->SetPos(-3), 1000);
    EXPECT_EQ(progress->GetPos(), 0);
}
