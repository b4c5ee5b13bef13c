/*
 * Runs the helper program in child processes to check when the engine starts and how long its font
 * configuration file lives, and tests CFontConfigFile directly. Each run gets a fresh temporary
 * folder as XDG_RUNTIME_DIR and no FONTCONFIG_FILE, so PrepareWebEngine writes its own file there.
 * HelperRun keeps the exit status, the exit code and the output lines for the checks.
 */
#include "BuildPaths.h"
#include "FontConfigFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 60000;

struct HelperRun
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QStringList lines;

    // The rest of the line that starts with `key`.
    std::string Line(const QString& key) const
    {
        // Takes the first line whose key is followed by a space: "others " with no names gives "",
        // while a missing line gives "(none)".
        for (const QString& line : lines)
            if (line.startsWith(key + u' '))
                return line.mid(key.size() + 1).toStdString();
        return "(none)";
    }
};

// The helper program, with a runtime folder of the test's own and no font configuration of the user's.
class WebEngineStart : public testing::Test
{
protected:
    HelperRun RunHelper(const QString& mode)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // Without this, PrepareWebEngine would find a user configuration, leave it as it is and
        // write no file.
        environment.remove(QStringLiteral("FONTCONFIG_FILE"));
        QProcess helper;
        helper.setProcessEnvironment(environment);
        // Keeps standard error out of the lines that are read.
        helper.setProcessChannelMode(QProcess::SeparateChannels);
        helper.start(QString::fromUtf8(ZAQ_WEBVIEW_START_HELPER), {mode});
        EXPECT_TRUE(helper.waitForFinished(kWaitMs));
        HelperRun run;
        run.status = helper.exitStatus();
        run.exitCode = helper.exitCode();
        // SkipEmptyParts drops the empty piece after the final newline.
        run.lines = QString::fromLocal8Bit(helper.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        return run;
    }

    std::string FontConfigs() const
    {
        // Space-separated names of the configuration files still present; "" when there are none.
        return QDir(m_runtime.path())
            .entryList({QStringLiteral("zaq-fonts-*.conf")}, QDir::Files)
            .join(u' ')
            .toStdString();
    }

    QTemporaryDir m_runtime;
};

pid_t EndedProcessId()
{
    // The child exits at once and waitpid reaps it, so the returned id belongs to a process that
    // has ended.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

} // namespace

TEST_F(WebEngineStart, TheEngineAndItsOpenGLContextStartWithTheFirstView)
{
    const HelperRun run = RunHelper(QStringLiteral("view"));
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << run.lines.join(u'\n').toStdString();
    EXPECT_EQ(run.Line(QStringLiteral("before")), "engine=0 context=0");
    EXPECT_EQ(run.Line(QStringLiteral("after")), "engine=1 context=1");
}

TEST_F(WebEngineStart, TheFontConfigurationLivesInTheRuntimeFolderUntilTheProgramEnds)
{
    const HelperRun run = RunHelper(QStringLiteral("quit"));
    EXPECT_EQ(run.exitCode, 0);
    const std::string expected = QDir(m_runtime.path()).filePath(QStringLiteral("zaq-fonts-")).toStdString();
    const std::string fonts = run.Line(QStringLiteral("fonts"));
    // Expects "<runtime folder>/zaq-fonts-….conf 1": the file lies in the test's folder and exists
    // while the helper runs.
    EXPECT_TRUE(fonts.starts_with(expected) && fonts.ends_with(".conf 1")) << fonts;
    EXPECT_EQ(FontConfigs(), "") << "removed at the end";
}

TEST_F(WebEngineStart, AConfigurationLeftByAKilledProgramIsRemovedAtTheNextStart)
{
    // SIGKILL skips all cleanup, so the file is left behind.
    const HelperRun killed = RunHelper(QStringLiteral("kill"));
    EXPECT_EQ(killed.status, QProcess::CrashExit);
    ASSERT_NE(FontConfigs(), "");

    const HelperRun next = RunHelper(QStringLiteral("quit"));
    // The next run removes the stale file before it reports, so no file of another process
    // remains.
    EXPECT_EQ(next.Line(QStringLiteral("others")), "") << "the stale file goes before the new one is used";
    EXPECT_EQ(FontConfigs(), "");
}

TEST(FontConfigFile, RemoveStaleRemovesOnlyTheFilesOfEndedProcesses)
{
    QTemporaryDir folder;
    const pid_t ended = EndedProcessId();
    // Only the exact name built from the ended process's id goes. Names with a sign, a space, a
    // negative or empty id, a twenty-digit or non-numeric id, or an extra suffix stay, as do
    // unrelated names and the files of 0 and of the live test and parent processes.
    const struct
    {
        QString name;
        bool kept;
    } files[] = {
        {QStringLiteral("zaq-fonts-%1.conf").arg(ended), false},
        {QStringLiteral("zaq-fonts-+%1.conf").arg(ended), true},
        {QStringLiteral("zaq-fonts- %1.conf").arg(ended), true},
        {QStringLiteral("zaq-fonts--5.conf"), true},
        {QStringLiteral("zaq-fonts-.conf"), true},
        {QStringLiteral("zaq-fonts-%1.conf").arg(getpid()), true},
        {QStringLiteral("zaq-fonts-%1.conf").arg(getppid()), true},
        {QStringLiteral("zaq-fonts-0.conf"), true},
        {QStringLiteral("zaq-fonts-99999999999999999999.conf"), true},
        {QStringLiteral("zaq-fonts-x.conf"), true},
        {QStringLiteral("zaq-fonts-1.conf.bak"), true},
        {QStringLiteral("fonts.conf"), true},
    };
    for (const auto& file : files) {
        QFile out(folder.filePath(file.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    CFontConfigFile::RemoveStale(folder.path());
    for (const auto& file : files)
        EXPECT_EQ(QFile::exists(folder.filePath(file.name)), file.kept) << file.name.toStdString();
}

TEST(FontConfigFile, TheFileGoesWithTheObjectAndNeedsAFolder)
{
    QTemporaryDir folder;
    QString path;
    {
        CFontConfigFile config(folder.path());
        ASSERT_TRUE(config.Write());
        path = config.Path();
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The written configuration names the Lucida Console face.
        EXPECT_TRUE(written.readAll().contains("<string>Lucida Console</string>"));
    }
    // The object's destructor removed the file.
    EXPECT_FALSE(QFile::exists(path));

    CFontConfigFile nowhere{QString()};
    // An empty folder gives the file nowhere to go, so Write fails.
    EXPECT_FALSE(nowhere.Write());
}
