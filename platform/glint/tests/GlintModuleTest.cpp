/*
 * Loads the built port module from its path, checks that all four port calls are exported, and
 * calls the open with a Qt message handler that records warnings. The open must answer -1 and log
 * exactly one warning that gives the reason; the previous handler is restored before the checks
 * run.
 */
#include "BuildPaths.h"

#include "ports/PortModule.h"
#include "sys/Library.h"

#include <gtest/gtest.h>

namespace {

QStringList g_warnings;

void RecordWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
}

} // namespace

TEST(GlintModuleTest, OpensNoPortAndSaysWhy)
{
    QString error;
    const std::unique_ptr<CLibrary> module = CLibrary::Load(QString::fromUtf8(ZAQ_GLINT_MODULE), &error);
    ASSERT_NE(module, nullptr) << qPrintable(error);
    const auto open = module->GetProc<LibPortOpenFunc>("libPortOpen");
    ASSERT_NE(open, nullptr);
    for (const char* call : {"libPortClose", "libPortRead", "libPortWrite"})
        EXPECT_NE(module->GetProcAddress(call), nullptr) << call;

    const QtMessageHandler previous = qInstallMessageHandler(RecordWarning);
    EXPECT_EQ(open(0), -1);
    qInstallMessageHandler(previous);
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_TRUE(g_warnings[0].contains(QStringLiteral("no IrDA port opens"))) << qPrintable(g_warnings[0]);
    EXPECT_TRUE(g_warnings[0].contains(QStringLiteral("kernel 4.17"))) << qPrintable(g_warnings[0]);
}
