/*
 * Tests GetPrivateProfileStringW against one file that mixes a byte order mark, CRLF line ends,
 * padded and differently cased section and key names, quoted values, a repeated key and a repeated
 * section.
 */
#include "sys/PrivateProfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PrivateProfile, ReadsTheFirstMatchingKeyOfTheFirstMatchingSection)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("zaq.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The section [ ZAQ ] has to match zaq despite its case and blanks, and the later [zaq]
    // section is never read, so its key late gives the default.
    file.write("\xEF\xBB\xBF; comment=no\r\n"
               "[other]\r\npath=/other\r\n"
               "[ ZAQ ]\r\n  Path  =  \" /srv/zaq \"  \r\nempty=\r\nquote='x'\r\nhalf=\"x\r\npath=/second\r\n"
               "[zaq]\r\nlate=1\r\n");
    file.close();

    const struct
    {
        const char* section;
        const char* key;
        QString value;
    } cases[] = {
        {"zaq", "path", QStringLiteral(" /srv/zaq ")},
        {"Zaq", "PATH", QStringLiteral(" /srv/zaq ")},
        {"zaq", "empty", QString()},
        {"zaq", "quote", QStringLiteral("x")},
        {"zaq", "half", QStringLiteral("\"x")},
        {"other", "path", QStringLiteral("/other")},
        {"zaq", "late", QStringLiteral("default")},
        {"zaq", "comment", QStringLiteral("default")},
        {"none", "path", QStringLiteral("default")},
    };
    // Surrounding double quotes are stripped with the spaces inside kept, single quotes are
    // stripped, an unmatched quote stays, an empty value gives an empty string rather than the
    // default, and the first path of the section wins over the second.
    for (const auto& c : cases)
        EXPECT_EQ(
            GetPrivateProfileStringW(QLatin1String(c.section), QLatin1String(c.key), QStringLiteral("default"), path),
            c.value)
            << c.section << "/" << c.key;
    // A missing file gives the default.
    EXPECT_EQ(GetPrivateProfileStringW(QStringLiteral("zaq"), QStringLiteral("path"), QStringLiteral("d"),
                                       folder.filePath(QStringLiteral("missing.ini"))),
              QStringLiteral("d"));
}
