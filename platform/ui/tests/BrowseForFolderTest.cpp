/*
 * Tests BrowseForFolder with SetFolderChooser pointing at FakeChooser, which records the folder it
 * was started in and returns g_answer. SetUp installs it and fills the output buffer with 'x', so
 * an untouched buffer shows up. TearDown hands SetFolderChooser nullptr again so no later test
 * sees it.
 */
#include "BrowseForFolder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString g_answer;
QString g_start;

QString FakeChooser(QWidget*, const QString& startFolder)
{
    g_start = startFolder;
    return g_answer;
}

class BrowseForFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetFolderChooser(FakeChooser);
        std::fill(std::begin(output), std::end(output), u'x');
    }
    void TearDown() override { SetFolderChooser(nullptr); }

    QString Output() const { return QString::fromUtf16(output); }

    // Eight spare characters sit past kBrowseForFolderBufferLength. Output reads up to the first
    // zero, so a missing terminator would pull the 'x' filler into the text.
    char16_t output[kBrowseForFolderBufferLength + 8];
};

} // namespace

TEST_F(BrowseForFolderTest, CancellingAnswersFalseWithAnEmptyOutput)
{
    g_answer.clear();
    EXPECT_FALSE(BrowseForFolder(nullptr, u"/tmp", output));
    EXPECT_EQ(Output(), QString());
}

TEST_F(BrowseForFolderTest, WithoutAnOutputNothingIsAsked)
{
    g_answer = QStringLiteral("/tmp");
    g_start.clear();
    // A null output must fail before the chooser runs, which the still-empty g_start shows.
    EXPECT_FALSE(BrowseForFolder(nullptr, u"/tmp", nullptr));
    EXPECT_TRUE(g_start.isEmpty());
}

TEST_F(BrowseForFolderTest, StartsInTheGivenFolderOrTheCurrentOne)
{
    g_answer = QStringLiteral("/srv/archiwum");
    EXPECT_TRUE(BrowseForFolder(nullptr, u"/home/jan", output));
    EXPECT_EQ(g_start, QStringLiteral("/home/jan"));
    EXPECT_EQ(Output(), QStringLiteral("/srv/archiwum"));
    // Both a null and an empty start folder fall back to the process's current directory.
    for (const char16_t* start : {static_cast<const char16_t*>(nullptr), u""}) {
        EXPECT_TRUE(BrowseForFolder(nullptr, start, output));
        EXPECT_EQ(g_start, QDir::currentPath());
    }
}

TEST_F(BrowseForFolderTest, APathTooLongForTheOutputIsRefusedNotCut)
{
    // The slash plus 508 letters makes 509 characters, which fit with the terminator. One more is
    // refused, and the output is left empty rather than holding a cut path.
    g_answer = u'/' + QString(508, u'a');
    EXPECT_TRUE(BrowseForFolder(nullptr, nullptr, output));
    EXPECT_EQ(Output(), g_answer) << "509 characters fit";
    g_answer = u'/' + QString(509, u'a');
    EXPECT_FALSE(BrowseForFolder(nullptr, nullptr, output));
    EXPECT_EQ(Output(), QString());
}
