/*
 * Checks XdgExecLine on program paths and argument patterns. A "%1" argument becomes %f, bare or
 * quoted. A program path with a space or a reserved character is put in double quotes, and inside
 * those quotes "$", "\" and the double quote get a backslash while "%" is doubled. A program given
 * with no arguments yields only the program, and other arguments pass through as written.
 */
#include "sys/XdgFileType.h"

#include <gtest/gtest.h>

TEST(XdgFileType, ExecLinesQuoteAndEscapeWhatTheDesktopEntryRulesReserve)
{
    const struct
    {
        QString program;
        QString arguments;
        QString exec;
    } cases[] = {
        {QStringLiteral("/opt/zaq/zaq"), QStringLiteral("--install \"%1\""),
         QStringLiteral("/opt/zaq/zaq --install %f")},
        {QStringLiteral("/opt/zaq/zaq"), QStringLiteral("--info %1"), QStringLiteral("/opt/zaq/zaq --info %f")},
        {QStringLiteral("/home/jan/my zaq/zaq"), QStringLiteral("--import \"%1\""),
         QStringLiteral("\"/home/jan/my zaq/zaq\" --import %f")},
        {QStringLiteral("/a$b/100%/zaq"), QString(), QStringLiteral("\"/a\\$b/100%%/zaq\"")},
        {QStringLiteral("/a\\b\"c/zaq"), QStringLiteral("\"two words\""),
         QStringLiteral("\"/a\\\\b\\\"c/zaq\" \"two words\"")},
    };
    // The program path follows each failed comparison, so the output shows which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(XdgExecLine(c.program, c.arguments), c.exec) << c.program.toStdString();
}
