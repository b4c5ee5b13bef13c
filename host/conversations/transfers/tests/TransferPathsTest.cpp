/*
 * Checks the path rules for incoming transfers with literal inputs and exact expected outputs. It
 * covers how a sender becomes one folder name, how that name fills the %from% pattern, which
 * received names may be opened inside the transfers folder, and how a chosen folder is copied back
 * into a fixed-size buffer.
 */
#include "TransferPaths.h"

#include "TemporaryHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Separators and control characters each become '_', while format characters such as U+202E and
// U+200B are dropped first. So a dot, U+202E and a dot shrink to ".." and then, like "", "." and
// "..", become "_"; "..." is kept.
TEST(TransferPathsTest, HostileSendersBecomeOneFolderName)
{
    const struct
    {
        const char16_t* sender;
        const char16_t* name;
    } cases[] = {
        {u"bob", u"bob"},
        {u"", u"_"},
        {u".", u"_"},
        {u"..", u"_"},
        {u"../../etc", u".._.._etc"},
        {u"/etc/cron.d", u"_etc_cron.d"},
        {u"a\\b", u"a_b"},
        {u"line\nbreak\t\x01", u"line_break__"},
        {u"...", u"..."},
        {u"jan@serwer.pl", u"jan@serwer.pl"},
        {u"jan\u202Egpj.exe", u"jangpj.exe"},
        {u"\u200Fa\u200Bb\u2066c\uFEFF", u"abc"},
        {u".\u202E.", u"_"},
        {u"\u202E", u"_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SenderAsFolderName(QString::fromUtf16(c.sender)), QString::fromUtf16(c.name))
            << QString::fromUtf16(c.sender).toStdString();
}

TEST(TransferPathsTest, TheSenderTakesEveryPlaceOfFrom)
{
    EXPECT_EQ(ProposedFolder(QStringLiteral("/home/u/%from%/x/%from%"), QStringLiteral("bob")),
              QStringLiteral("/home/u/bob/x/bob"));
    // The sender is cleaned before it is put in, so "../.." yields the single folder ".._.."
    // instead of climbing two levels.
    EXPECT_EQ(ProposedFolder(QStringLiteral("/home/u/%from%"), QStringLiteral("../..")),
              QStringLiteral("/home/u/.._.."));
    EXPECT_EQ(WithTrailingSeparator(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(WithTrailingSeparator(QStringLiteral("/a/")), QStringLiteral("/a/"));
    EXPECT_EQ(WithTrailingSeparator(QString()), QString());
}

TEST(TransferPathsTest, OnlyNamesInsideTheTransfersFolderMayBeOpened)
{
    TemporaryHome home;
    const QString folder = home.Path() + QStringLiteral("/in/");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("sub")));
    ASSERT_TRUE(QDir().mkpath(home.Path() + QStringLiteral("/outside")));
    // A link inside the folder that points outside it, to show that an escape through a link is
    // refused like one through "..".
    ASSERT_TRUE(QFile::link(home.Path() + QStringLiteral("/outside"), folder + QStringLiteral("escape")));
    const struct
    {
        const char* name;
        const char* opened; // relative to the folder; null: nothing may be opened
    } cases[] = {
        {"a.txt", "a.txt"},
        {"sub/b.txt", "sub/b.txt"},
        {"sub/../c.txt", "c.txt"},
        {"../secret", nullptr},
        {"sub/../../secret", nullptr},
        {"/etc/passwd", "etc/passwd"},
        {"escape/file", nullptr},
        {"", nullptr},
        {"..", nullptr},
    };
    for (const auto& c : cases) {
        // An accepted name comes back normalised under the folder's canonical path: "sub/../c.txt"
        // yields "c.txt", and a leading '/' is read as relative.
        const QString expected =
            c.opened != nullptr ? QDir(folder).canonicalPath() + u'/' + QLatin1String(c.opened) : QString();
        EXPECT_EQ(OpenablePath(folder, QString::fromLatin1(c.name)), expected) << c.name;
    }
    EXPECT_EQ(OpenablePath(QString(), QStringLiteral("/full/path/sent.bin")), QStringLiteral("/full/path/sent.bin"))
        << "a sending transfer's file opens the path it was given";
}

TEST(TransferPathsTest, AFolderIsCopiedBackWholeOrNotAtAll)
{
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // A count of 5 takes the five characters of "/a/b/", and the buffer reads back as exactly that
    // string, so a terminator follows them.
    EXPECT_EQ(CopyFolderBack(QStringLiteral("/a/b/"), buffer, 5), FolderCopy::Copied);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("/a/b/"));

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // One character too many: only the first slot is set to an empty string, and the rest stays
    // untouched.
    EXPECT_EQ(CopyFolderBack(QStringLiteral("/a/bc/"), buffer, 5), FolderCopy::DoesNotFit);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[1], u'#');

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // A count of zero or below writes nothing at all.
    EXPECT_EQ(CopyFolderBack(QStringLiteral("/a/"), buffer, 0), FolderCopy::NoRoom);
    EXPECT_EQ(CopyFolderBack(QStringLiteral("/a/"), buffer, -4), FolderCopy::NoRoom);
    EXPECT_EQ(buffer[0], u'#');
}

} // namespace
