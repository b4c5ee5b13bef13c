/*
 * Checks that gtest prints ModeOf's result as an octal mode, so a failed comparison shows 0644.
 */
#include "FileModes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FileModes, AFailedComparisonPrintsTheModeInOctal)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shared"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // chmod ignores the umask.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_EQ(testing::PrintToString(ModeOf(path)), "0644");
}
