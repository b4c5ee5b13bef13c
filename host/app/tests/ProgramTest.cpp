/*
 * Starts a copy of the built program as a separate process in a temporary home, the way a user
 * starts zaq, and checks it only from outside. SetUp copies the program and its libraries into the
 * home and builds an environment that points HOME and the XDG folders there and uses the offscreen
 * platform. Each test then installs plug-ins or a profile and calls Start. It polls the journal
 * files the plug-ins write until the expected lines appear, ends the process with SIGTERM through
 * Quit, and checks the exit status, the journal and the files left behind. Some tests start a
 * second copy while the first runs.
 */
#include "BuildPaths.h"
#include "PluginFolders.h"
#include "SecondStart.h"
#include "TemporaryHome.h"
#include "ZipWriter.h"

#include "sys/WindowClassServer.h"
#include "WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <csignal>

using namespace PluginFolders;

namespace {

// Upper bound in milliseconds on every wait; a wait returns as soon as its condition holds, so
// passing runs take far less.
constexpr int kWaitMs = 60000;

// A copy of the built program folder in a home of its own, started the way a user starts zaq.
class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The program copy gets its own plugins and libs folders beside it, so it loads nothing
        // from the build tree.
        ASSERT_TRUE(QDir().mkpath(programDir + QStringLiteral("plugins")));
        ASSERT_TRUE(QDir().mkpath(programDir + QStringLiteral("libs")));
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(ZAQ_PROGRAM), Program()));
        const QDir libs(QString::fromUtf8(ZAQ_LIBS_DIR));
        // Every plain file of the built library folder is copied; a failed copy aborts SetUp
        // before any process starts.
        for (const QString& library : libs.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(libs.filePath(library), programDir + QStringLiteral("libs/") + library));
        // The theme is linked, not copied; canonicalPath resolves the "../theme" step to a real
        // folder for the link target.
        ASSERT_TRUE(QFile::link(QDir(libs.filePath(QStringLiteral("../theme"))).canonicalPath(),
                                programDir + QStringLiteral("theme")));
        // Owner-only permissions, as the XDG base directory rules require of a runtime folder.
        ASSERT_TRUE(QDir().mkpath(RuntimeDir()));
        QFile::setPermissions(RuntimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // The child inherits the test's own environment, with the home and platform values
        // overridden below.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.Path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.DataHome());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.ConfigHome());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeDir());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The behaving test plug-ins write their journal here; Journal() reads it back.
        environment.insert(QStringLiteral("ZAQ_TEST_PLUGIN_JOURNAL"), JournalPath());
    }

    // ForwardedChannels sends the child's output into the test log. The process is returned even
    // when it failed to start, because the check is non-fatal.
    std::unique_ptr<QProcess> Start(const QStringList& arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(Program(), arguments);
        EXPECT_TRUE(process->waitForStarted(kWaitMs));
        return process;
    }

    // SIGTERM asks for a normal end, so the tests can then require NormalExit and a chosen exit
    // code rather than a crash.
    static void Quit(QProcess& process)
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        EXPECT_TRUE(process.waitForFinished(kWaitMs));
    }

    // Sets up the test protocol plug-in to start with the profile and run SCRIPT; returns its journal's path.
    QString UseTestProtocol(const QByteArray& script)
    {
        // The checks here are EXPECT, not ASSERT, because the function returns a value; callers
        // stop on HasFailure() instead.
        EXPECT_TRUE(QDir().mkpath(ProfileDir()));
        const QString plugins = home.DataHome() + QStringLiteral("/zaq/plugins/");
        EXPECT_TRUE(QDir().mkpath(plugins));
        // The plug-in is taken from the folder named by ZAQ_PLUGIN_TEST_DIR, which must be set in
        // the test's environment.
        EXPECT_TRUE(QFile::copy(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + QStringLiteral("/zaq_test_protocol.plug"),
                                plugins + QStringLiteral("zaq_test_protocol.plug")));
        WritePlugSettings(ProfileDir(), {{QStringLiteral("zaq_test_protocol.plug"), QStringLiteral("1")}});
        const QString scriptPath = home.Path() + QStringLiteral("/script.txt");
        QFile scriptFile(scriptPath);
        EXPECT_TRUE(scriptFile.open(QIODevice::WriteOnly));
        scriptFile.write(script);
        scriptFile.close();
        const QString journal = home.Path() + QStringLiteral("/protocol.txt");
        // The paths only reach the child through `environment`, so this must run before Start.
        environment.insert(QStringLiteral("ZAQ_TEST_PROTOCOL_SCRIPT"), scriptPath);
        environment.insert(QStringLiteral("ZAQ_TEST_PROTOCOL_JOURNAL"), journal);
        return journal;
    }

    // Reads the behaving plug-ins' journal; the protocol plug-in writes to the separate file that
    // UseTestProtocol returns.
    QStringList Journal() const { return ReadJournal(JournalPath()); }
    QString Program() const { return programDir + QStringLiteral("zaq"); }
    QString RuntimeDir() const { return home.Path() + QStringLiteral("/run"); }
    QString JournalPath() const { return home.Path() + QStringLiteral("/journal.txt"); }
    QString ProfileDir() const { return home.DataHome() + QStringLiteral("/zaq/profiles/Jan/"); }

    TemporaryHome home;
    // Initialised from `home`, which works only because `home` is declared first and so is
    // constructed first.
    const QString programDir = home.Path() + QStringLiteral("/program/");
    QProcessEnvironment environment;
};

} // namespace

TEST_F(ProgramTest, WithOneProfileItRunsItsPluginsHandsOverToASecondStartAndEndsCleanly)
{
    // One profile, so no chooser is expected; only the behave_good plug-in is installed and turned
    // on.
    ASSERT_TRUE(QDir().mkpath(ProfileDir()));
    Install(QStringLiteral("good"), home.DataHome() + QStringLiteral("/zaq/plugins"));
    WritePlugSettings(ProfileDir(), {{QStringLiteral("behave_good.plug"), QStringLiteral("1")}});

    std::unique_ptr<QProcess> first = Start();
    const QStringList started{QStringLiteral("behave_good pluginLoad 1"),
                              QStringLiteral("behave_good OnPluginsLoaded 0")};
    // The journal must equal exactly these two lines, in this order, before the second copy
    // starts.
    ASSERT_TRUE(WaitFor([&] { return Journal() == started; }, kWaitMs)) << Journal().join(u'\n').toStdString();

    // The second copy must end by itself with code 0 while the first keeps running, and it must
    // add no journal line.
    std::unique_ptr<QProcess> second = Start();
    ASSERT_TRUE(second->waitForFinished(kWaitMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running) << "the second start leaves the first copy running";
    EXPECT_EQ(Journal(), started) << "the second start loads no plug-in";

    Quit(*first);
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    // mid(2) skips the two start-up lines, so this compares only the lines written while the first
    // copy shuts down.
    EXPECT_EQ(Journal().mid(2), QStringList({QStringLiteral("behave_good pluginUnload 4"),
                                             QStringLiteral("behave_good logServiceAtUnload 1")}));
    // The settings file is written by the time the program ends.
    EXPECT_TRUE(QFile::exists(ProfileDir() + QStringLiteral("zaq.config")));
}

TEST_F(ProgramTest, AProtocolStartedWithTheProgramIsSetUnavailableBeforeItStops)
{
    // A single account and no contacts, enough for the protocol to be registered.
    const QString journal = UseTestProtocol("account TLEN Tlen uuid-a 0\n");
    ASSERT_FALSE(HasFailure());

    std::unique_ptr<QProcess> program = Start();
    // The protocol's registration line shows the plug-in started with the program.
    ASSERT_TRUE(WaitFor([&] { return ReadJournal(journal).contains(QStringLiteral("ProtocolAdd TLEN 1 1")); }, kWaitMs))
        << ReadJournal(journal).join(u'\n').toStdString();
    Quit(*program);
    EXPECT_EQ(program->exitCode(), 0);
    const QStringList lines = ReadJournal(journal);
    // The pattern allows one optional trailing space. The status line must come before the unload
    // line; if the unload line is absent, indexOf gives -1 and the comparison fails.
    const qsizetype shutdown = lines.indexOf(QRegularExpression(QStringLiteral("^PFStatusSet TLEN 1 7 0x10 ?$")));
    ASSERT_GE(shutdown, 0) << lines.join(u'\n').toStdString();
    EXPECT_LT(shutdown, lines.indexOf(QStringLiteral("pluginUnload 4")));
    // The protocol is also removed from the registry during the shutdown.
    EXPECT_TRUE(lines.contains(QStringLiteral("ProtocolDel TLEN 1 1")));
}

// The chat window shows the line in a view of the web engine, whose own objects (built without type information) pass
// through the program's input filter as well; a sanitizer build must take them as they are.
TEST_F(ProgramTest, AChatLineOpensItsChatWindowAndTheProgramRunsOnToACleanEnd)
{
    // One account, its contacts and one incoming chat line from kontakt0@test.
    const QString journal =
        UseTestProtocol("account TLEN Tlen uuid-a 0\ncontacts 0 1 1\nchat 0 kontakt0@test dzien dobry\n");
    ASSERT_FALSE(HasFailure());

    std::unique_ptr<QProcess> program = Start();
    // The journal line for the message proves the line was handed on; the test then only requires
    // a normal end with code 0.
    ASSERT_TRUE(
        WaitFor([&] { return ReadJournal(journal).contains(QStringLiteral("message TLEN 1 kontakt0@test 5 veto 0")); },
                kWaitMs))
        << ReadJournal(journal).join(u'\n').toStdString();
    Quit(*program);
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
}

TEST_F(ProgramTest, ASecondStartWhileTheProfileChooserWaitsLeavesTheFirstCopyRunning)
{
    std::unique_ptr<QProcess> first = Start();
    // The class socket's path is derived from the program's canonical path, and it appears once
    // the first copy is up and waiting in the chooser.
    const QString classSocket = WindowClassSocketPath(MainWindowClassOf(QFileInfo(Program()).canonicalFilePath()));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(classSocket); }, kWaitMs));

    std::unique_ptr<QProcess> second = Start();
    ASSERT_TRUE(second->waitForFinished(kWaitMs));
    EXPECT_EQ(second->exitCode(), 0);
    // A false result after 500 ms means the first copy is still running.
    EXPECT_FALSE(first->waitForFinished(500)) << "the first copy was taken for a hung one";

    Quit(*first);
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    // Ending the first copy while its chooser waits gives exit code 1, not 0.
    EXPECT_EQ(first->exitCode(), 1) << "ending it while the chooser waits cancels the chooser";
}

TEST_F(ProgramTest, StartsWithoutTheLibrariesOfFirstUseAndKeepsItsFontConfigurationOnlyWhileItRuns)
{
    ASSERT_TRUE(QDir().mkpath(ProfileDir()));
    Install(QStringLiteral("good"), home.DataHome() + QStringLiteral("/zaq/plugins"));
    WritePlugSettings(ProfileDir(), {{QStringLiteral("behave_good.plug"), QStringLiteral("1")}});
    // With the variable removed from the child's environment, the font file checked below can only
    // come from the program itself.
    environment.remove(QStringLiteral("FONTCONFIG_FILE"));

    std::unique_ptr<QProcess> program = Start();
    ASSERT_TRUE(WaitFor([&] { return Journal().contains(QStringLiteral("behave_good OnPluginsLoaded 0")); }, kWaitMs));

    // /proc/PID/maps lists every file mapped into the running process, so a library name that is
    // absent there was never loaded.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("libQt6WebEngineCore")) << "the engine waits for the first view";
    EXPECT_FALSE(mapped.contains("libcurl")) << "the Internet calls wait for the first request";
    EXPECT_FALSE(mapped.contains("libqscintilla2")) << "the editor waits for the first chat input";
    EXPECT_FALSE(mapped.contains("libhunspell")) << "the spell checker waits for the first dictionary";
    EXPECT_FALSE(mapped.contains("libmspack")) << "the cabinet decompressor waits for the first update";
    EXPECT_FALSE(mapped.contains("/imageformats/")) << "the pictures are PNG files, which need no image plug-in";
    // The font configuration is named after the process id and lives in the private runtime
    // folder.
    const QString fontConfig = RuntimeDir() + QStringLiteral("/zaq-fonts-%1.conf").arg(program->processId());
    EXPECT_TRUE(QFile::exists(fontConfig));

    Quit(*program);
    EXPECT_EQ(program->exitCode(), 0);
    // The file must be gone once the process has ended.
    EXPECT_FALSE(QFile::exists(fontConfig));
}

TEST_F(ProgramTest, InstallSwitchInstallsAPackageQuietlyAndEndsWithoutStarting)
{
    const QString good = home.Path() + QStringLiteral("/icons.zaqPackage");
    // A small package with a repository description, one plug-in file and a directory entry ending
    // in a slash.
    ASSERT_TRUE(WriteZip(
        good,
        {{"repo.xml", "<repo><name>Ikony</name></repo>"}, {"plugins/icons.plug", "plug-in"}, {"theme/icons/", ""}}));
    // Only the program's own plugins folder is created, as the target of the install.
    ASSERT_TRUE(QDir().mkpath(programDir + QStringLiteral("plugins")));

    // -install with -q installs the package and exits without starting the program.
    std::unique_ptr<QProcess> program = Start({QStringLiteral("-install"), good, QStringLiteral("-q")});
    ASSERT_TRUE(program->waitForFinished(kWaitMs));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    QFile installed(programDir + QStringLiteral("plugins/icons.plug"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), "plug-in");
    // No data folder under XDG_DATA_HOME means the program never went on to a normal start.
    EXPECT_FALSE(QFileInfo::exists(home.DataHome() + QStringLiteral("/zaq"))) << "the program started after installing";

    // A damaged entry is left out without a message, and the exit code says so.
    const QByteArray content = QByteArray("damaged plug-in ").repeated(50);
    const QString damaged = home.Path() + QStringLiteral("/damaged.zaqPackage");
    ASSERT_TRUE(WriteZip(damaged, {{"repo.xml", "<repo/>"}, {"plugins/damaged.plug", content, false}}));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // One byte inside the stored data is overwritten, so the entry no longer matches the CRC that
    // the zip format keeps for it.
    bytes[bytes.indexOf(content) + 10] = '#';
    file.seek(0);
    file.write(bytes);
    file.close();

    program = Start({QStringLiteral("-install"), damaged, QStringLiteral("-q")});
    ASSERT_TRUE(program->waitForFinished(kWaitMs));
    // The damaged entry is skipped quietly, but the exit code is non-zero and the file is not
    // installed.
    EXPECT_NE(program->exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(programDir + QStringLiteral("plugins/damaged.plug")));
}
