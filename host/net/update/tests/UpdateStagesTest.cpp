/*
 * Runs the unpack and launch stages of an update against real cabinets built with the gcab tool.
 * The fixture sets up an installed program folder and a source folder. ExtractUpdatePackages
 * unpacks downloads into the CUpdateFolder's extraction folder, copying a package's updateSource
 * under the name of each installed file its updateTarget matches. LaunchUpdater then starts the
 * unpacked updater script with the program folder as its argument. Log lines and user-facing
 * errors are collected separately so each test can check them exactly. The tests need gcab on the
 * PATH and a cabinet API that loads.
 */
#include "UpdateFolder.h"
#include "UpdateStages.h"
#include "cab/Extract.h"
#include "FileContents.h"
#include "sys/OwnEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A cabinet made by gcab from files below `folder`.
QString MakeCabinet(const QString& folder, const QStringList& names, const QString& cabinet)
{
    // -c creates the cabinet and -z compresses it. Running inside `folder` stores the names
    // relative to it, so the files unpack without the source path.
    QProcess gcab;
    gcab.setWorkingDirectory(folder);
    gcab.start(QStringLiteral("gcab"), QStringList{QStringLiteral("-c"), QStringLiteral("-z"), cabinet} + names);
    EXPECT_TRUE(gcab.waitForFinished(30000));
    EXPECT_EQ(gcab.exitCode(), 0);
    return cabinet;
}

UpdatePackage Package(const QString& cabFile, const QString& base = QString())
{
    UpdatePackage package;
    package.cabFile = cabFile;
    package.base = base;
    return package;
}

class UpdateStages : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(m_folder.IsValid());
        // Silences the extractor's own log. LoadCabinetApi must report 1, or no test can unpack
        // anything.
        m_extract.SetLogProc([](const QString&) {});
        ASSERT_EQ(m_extract.LoadCabinetApi(), 1);
        // Three installed plugins: two match corvet*.plug and mutelist.plug does not, so the tests
        // can see which targets the pattern chose.
        WriteFile(ProgramFolder() + QStringLiteral("plugins/corvet.plug"), "installed");
        WriteFile(ProgramFolder() + QStringLiteral("plugins/corvet-beta.plug"), "installed beta");
        WriteFile(ProgramFolder() + QStringLiteral("plugins/mutelist.plug"), "other");
        WriteFile(Source() + QStringLiteral("zaq"), "new program");
        WriteFile(Source() + QStringLiteral("corvet.plug"), "new corvet");
        // The fake updater records FONTCONFIG_FILE (or "unset") and its arguments. The arguments
        // go to a .part file first and are then renamed, so a waiting test never reads them half
        // written.
        WriteFile(Source() + QStringLiteral("zaq-update"),
                  "#!/bin/sh\nprintf '%s\\n' \"${FONTCONFIG_FILE-unset}\" > \"$0.fontconfig\"\n"
                  "printf '%s\\n' \"$@\" > \"$0.arguments.part\"\nmv \"$0.arguments.part\" \"$0.arguments\"\n");
    }

    QString ProgramFolder() const { return m_root.filePath(QStringLiteral("program")) + u'/'; }
    QString Source() const { return m_root.filePath(QStringLiteral("source")) + u'/'; }
    QString Cabinet(const QString& name, const QStringList& files)
    {
        return MakeCabinet(Source(), files, m_root.filePath(name));
    }

    bool Extract(const std::vector<UpdateDownload>& downloads)
    {
        // Log lines are stored as "level text"; user errors are stored as given.
        return ExtractUpdatePackages(
            downloads, m_folder, ProgramFolder(), m_extract,
            [this](const QString& text, int level) { m_log << QStringLiteral("%1 %2").arg(level).arg(text); },
            [this](const QString& text) { m_userErrors << text; });
    }

    QTemporaryDir m_root;
    // Created for each test; the first test shows that it removes its folder on destruction unless
    // Keep() was called.
    CUpdateFolder m_folder;
    Cabinet::CExtract m_extract;
    QStringList m_log;
    QStringList m_userErrors;
};

} // namespace

TEST_F(UpdateStages, TheFolderIsPrivateAndGoesUnlessTheUpdaterKeepsIt)
{
    struct stat status = {};
    ASSERT_EQ(stat(QFile::encodeName(m_folder.Path()).constData(), &status), 0);
    // Only the owner may read, write or enter the update folder.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFileInfo(m_folder.DownloadFolder()).isDir());
    EXPECT_TRUE(QFileInfo(m_folder.ExtractionFolder()).isDir());

    QString dropped;
    QString kept;
    {
        // Two folders that exist at the same time must not collide. Only the folder that was not
        // kept disappears when its object is destroyed; the test removes the kept one by hand.
        CUpdateFolder first;
        CUpdateFolder second;
        EXPECT_NE(first.Path(), second.Path());
        dropped = first.Path();
        kept = second.Path();
        second.Keep();
    }
    EXPECT_FALSE(QFileInfo::exists(dropped));
    EXPECT_TRUE(QFileInfo::exists(kept));
    QDir(kept).removeRecursively();
}

TEST_F(UpdateStages, PackagesUnpackIntoTheirBasesTargetsArePreparedAndTheUpdaterGetsTheProgramFolder)
{
    UpdateDownload core{Cabinet(QStringLiteral("core.cab"), {QStringLiteral("zaq")}),
                        Package(QStringLiteral("core.cab"))};
    // A backslash base still creates the plugins/ subfolder. updateSource corvet.plug is copied
    // under the name of every installed file matching corvet*.plug, so corvet-beta.plug also gets
    // the new bytes and mutelist.plug is left out.
    UpdateDownload plugin{Cabinet(QStringLiteral("corvet.cab"), {QStringLiteral("corvet.plug")}),
                          {QStringLiteral("corvet.cab"), QStringLiteral("plugins\\"), QStringLiteral("corvet.plug"),
                           QStringLiteral("corvet*.plug")}};
    // The third field marks the updater. It does not stay in the extraction folder but ends up in
    // the update folder itself, where LaunchUpdater runs it.
    UpdateDownload updater{Cabinet(QStringLiteral("updater.cab"), {QStringLiteral("zaq-update")}),
                           Package(QStringLiteral("updater.cab"), QStringLiteral("\\..\\")), true};

    ASSERT_TRUE(Extract({core, plugin, updater})) << m_log.join(u'\n').toStdString();
    const QString extracted = m_folder.ExtractionFolder();
    EXPECT_EQ(ReadFile(extracted + QStringLiteral("zaq")), "new program");
    EXPECT_EQ(ReadFile(extracted + QStringLiteral("plugins/corvet.plug")), "new corvet");
    EXPECT_EQ(ReadFile(extracted + QStringLiteral("plugins/corvet-beta.plug")), "new corvet");
    EXPECT_FALSE(QFileInfo::exists(extracted + QStringLiteral("plugins/mutelist.plug")));
    EXPECT_TRUE(m_userErrors.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(extracted + QStringLiteral("zaq-update")));

    // The font configuration this program made for itself goes with it: the updater gets the user's environment.
    qunsetenv("FONTCONFIG_FILE");
    // The variable is set as one the program made for itself, and the script must see it unset, so
    // the launch passes on the user's environment instead. The qunsetenv calls before and after
    // leave the test process without it.
    SetOwnEnvironmentVariable("FONTCONFIG_FILE",
                              QFile::encodeName(m_root.filePath(QStringLiteral("zaq-fonts-1.conf"))));
    ASSERT_TRUE(LaunchUpdater(m_folder, ProgramFolder()));
    qunsetenv("FONTCONFIG_FILE");
    const QString arguments = m_folder.Path() + QStringLiteral("zaq-update.arguments");
    QElapsedTimer clock;
    clock.start();
    // The script may still be running after LaunchUpdater returns, so the test polls for the
    // renamed arguments file for up to 30 seconds.
    while (!QFileInfo::exists(arguments) && clock.elapsed() < 30000)
        QThread::msleep(20);
    // The program folder is the updater's only argument.
    EXPECT_EQ(ReadFile(arguments), ProgramFolder().toUtf8() + '\n');
    EXPECT_EQ(ReadFile(m_folder.Path() + QStringLiteral("zaq-update.fontconfig")), "unset\n");
    EXPECT_TRUE(QFileInfo(m_folder.Path() + QStringLiteral("zaq-update")).permissions() & QFileDevice::ExeOwner);
}

TEST_F(UpdateStages, ACabinetThatDoesNotUnpackEndsTheStageAndNoUpdaterIsThereToStart)
{
    const QString broken = m_root.filePath(QStringLiteral("broken.cab"));
    WriteFile(broken, "XXXX this is no cabinet");
    UpdateDownload first{broken, Package(QStringLiteral("broken.cab"))};
    UpdateDownload updater{Cabinet(QStringLiteral("updater.cab"), {QStringLiteral("zaq-update")}),
                           Package(QStringLiteral("updater.cab")), true};

    // The broken cabinet stops the stage at once and logs one line at level 0. The updater after
    // it is never unpacked, so there is nothing to launch.
    EXPECT_FALSE(Extract({first, updater}));
    EXPECT_EQ(m_log, QStringList({QStringLiteral("0 ERROR, extraction of broken.cab failed (2)!")}));
    EXPECT_FALSE(LaunchUpdater(m_folder, ProgramFolder()));
}

TEST_F(UpdateStages, ATargetThatCannotBePreparedIsShownAndTheOthersGoOn)
{
    UpdateDownload plugin{Cabinet(QStringLiteral("corvet.cab"), {QStringLiteral("corvet.plug")}),
                          {QStringLiteral("corvet.cab"), QStringLiteral("plugins/"), QStringLiteral("missing.plug"),
                           QStringLiteral("corvet*.plug")}};
    // updateSource missing.plug is not in the cabinet, yet Extract still succeeds. Each target it
    // cannot prepare gives one user error with the extracted path, corvet-beta.plug before
    // corvet.plug.
    EXPECT_TRUE(Extract({plugin}));
    const QString extracted = m_folder.ExtractionFolder() + QStringLiteral("plugins/");
    EXPECT_EQ(m_userErrors,
              QStringList(
                  {QStringLiteral("Nie udało się przygotować pliku: ") + extracted + QStringLiteral("corvet-beta.plug"),
                   QStringLiteral("Nie udało się przygotować pliku: ") + extracted + QStringLiteral("corvet.plug")}));
}
