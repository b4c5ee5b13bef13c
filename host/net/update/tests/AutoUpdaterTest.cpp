/*
 * Runs the automatic updater end to end against a local HTTPS server and checks, through the log
 * the services write, which stages each scenario reaches. The fixture writes a program folder and
 * source files, packs them into cabinets, and publishes every manifest and cabinet with a
 * signature for its own path. Tests then republish a path with a wrong signature. Make builds the
 * updater with recording services, Check starts a run over two manifests and waits for its thread
 * to end, and CGate holds a service so a test can stop the updater in the middle of a stage. The
 * updater it launches is a shell script that records its arguments, and finding those arguments
 * shows that a run got all the way through.
 */
#include "AutoUpdater.h"
#include "UpdateKeys.h"

#include "LoopbackHttpServer.h"
#include "TestAuthority.h"
#include "mortar/QueryFileData.h"
#include "FileContents.h"
#include "WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace {

// Upper bound on every wait here, so a hang fails the test instead of blocking the suite.
constexpr int kWaitMs = 30000;

// Blocks a service of the update thread until the test or a cancel lets it go, or the test's deadline passes.
class CGate
{
public:
    // Marks the gate entered before waiting, so the test can see that the service got here. On
    // timeout it records a failure and returns, so the update thread is not stuck for good.
    void Wait()
    {
        std::unique_lock lock(m_lock);
        m_entered = true;
        m_changed.notify_all();
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return m_open; }))
            ADD_FAILURE() << "nothing let the blocked service of the update thread go";
    }
    // Reached from the cancel service as well as from tests, so stopping the updater releases a
    // held service.
    void Open()
    {
        const std::lock_guard guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    bool Entered()
    {
        const std::lock_guard guard(m_lock);
        return m_entered;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_entered = false;
};

// An update service over TLS on 127.0.0.1 publishing signed manifests and cabinets, a program folder with a plug-in,
// and the services of the update thread recorded (downloads go through queryFileData, as the dialog's would).
class AutoUpdater : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // Points OpenSSL at the test authority's certificate, so the loopback server's TLS
        // certificate is accepted.
        setenv("SSL_CERT_FILE", m_authority.AuthorityFile().c_str(), 1);
        // The plug-in's installed file. Its manifest offers the same version, so it is never
        // replaced.
        WriteFile(ProgramFolder() + QStringLiteral("plugins/corvet.plug"), "old corvet");
        WriteFile(Source() + QStringLiteral("zaq"), "new program");
        // Writes the arguments one per line to a part file and then renames it, so
        // UpdaterArguments never reads a half-written file.
        WriteFile(Source() + QStringLiteral("zaq-update"),
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.arguments.part\"\nmv \"$0.arguments.part\" "
                  "\"$0.arguments\"\n");
        PublishCabinets();
    }

    void PublishCabinets()
    {
        Publish("/cabs/core.cab", Cabinet(QStringLiteral("zaq")));
        // The updater cabinet is served at a folder-like path, and its signature still covers
        // exactly "/go/7/".
        Publish("/go/7/", Cabinet(QStringLiteral("zaq-update")));
    }

    void TearDown() override
    {
        // The updater goes first, so its thread ends before the environment and files are cleared.
        // The script's update folder lies in the system temporary folder, outside m_root, so it is
        // removed by hand.
        m_updater.reset();
        unsetenv("SSL_CERT_FILE");
        const QString arguments = UpdaterArguments();
        if (!arguments.isEmpty())
            QDir(QFileInfo(arguments).path()).removeRecursively();
    }

    QString ProgramFolder() const { return m_root.filePath(QStringLiteral("program")) + u'/'; }
    QString Source() const { return m_root.filePath(QStringLiteral("source")) + u'/'; }
    QString Address(const std::string& path) const { return QString::fromStdString(m_server.Address(path)); }

    // Packs one file from the source folder into a compressed cabinet under m_root, only the first
    // time for each name. Later calls read the same cabinet back.
    QByteArray Cabinet(const QString& file)
    {
        const QString cabinet = m_root.filePath(file + QStringLiteral(".cab"));
        if (!QFileInfo::exists(cabinet)) {
            QProcess gcab;
            gcab.setWorkingDirectory(Source());
            gcab.start(QStringLiteral("gcab"), {QStringLiteral("-c"), QStringLiteral("-z"), cabinet, file});
            EXPECT_TRUE(gcab.waitForFinished(kWaitMs));
        }
        return ReadFile(cabinet);
    }

    void Publish(const std::string& path, const QByteArray& content, const QByteArray& signature)
    {
        m_server.ServeFile(path, content.toStdString());
        m_server.ServeFile(path + ".sig", signature.toStdString());
    }
    void Publish(const std::string& path, const QByteArray& content)
    {
        // Signs for the very path that is served, as a genuine publisher would.
        Publish(path, content, m_key.Sign(QString::fromStdString(path), content));
    }

    QByteArray Manifest(const QByteArray& version, const QByteArray& packages = QByteArray())
    {
        // fileBase points at /cabs/ on the test server, so cabFile "core.cab" resolves to
        // /cabs/core.cab. The change log heading is the version, followed by one group with one
        // line.
        return "<zaq><updateInfo arch=\"x64\" version=\"" + version + "\" fileBase=\"" + Address("/cabs/").toUtf8() +
               "\">" + packages + "</updateInfo><changelog name=\"" + version +
               "\"><group name=\"Nowe\"><l>Lepsze ikony</l></group></changelog></zaq>";
    }

    void Make(bool askBeforeDownload = false)
    {
        m_askBeforeDownload = askBeforeDownload;
        UpdateServices services;
        services.log = [this](const QString& text, int level) {
            const std::lock_guard guard(m_lock);
            m_log << QStringLiteral("%1 %2").arg(level).arg(text);
        };
        services.userError = [this](const QString& text) {
            const std::lock_guard guard(m_lock);
            m_log << QStringLiteral("user: ") + text;
        };
        services.information = [this](const QString& text, const QString& title) {
            const std::lock_guard guard(m_lock);
            m_log << QStringLiteral("box [%1] %2").arg(title, text);
        };
        services.confirmChangelog = [this](const QString& changelog) {
            {
                const std::lock_guard guard(m_lock);
                m_log << QStringLiteral("changelog ") + changelog;
            }
            // Logs the change log before holding, so a test that sees the gate entered has also
            // seen this line.
            if (m_holdChangelog)
                m_gate->Wait();
            return m_acceptChangelog;
        };
        // Fetches each address through queryFileData from the real TLS server and writes it to
        // files[i]. Once all is false, the && chain skips later fetches and file opens, so the
        // first failure ends the work and false is returned.
        services.download = [this](const QStringList& addresses, const QStringList& files, const QString&) {
            if (m_holdDownload)
                m_gate->Wait();
            if (!m_downloadSucceeds)
                return false;
            HINTERNET internet = InternetOpenW(u"test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
            bool all = true;
            for (qsizetype i = 0; i < addresses.size(); ++i) {
                QByteArray data;
                all = all && queryFileData(internet, addresses[i], data);
                QFile file(files[i]);
                all = all && file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
            }
            InternetCloseHandle(internet);
            return all;
        };
        // Any stop or cancel opens the gate, which lets a held service return.
        services.cancel = [this] { m_gate->Open(); };
        UpdateConfig config;
        config.updateAddress = Address("");
        // Update and redirect addresses both point at the server root, so every download stays on
        // the loopback server.
        config.redirectAddress = Address("");
        config.programFolder = ProgramFolder();
        config.publicKeyPem = m_key.PublicPem();
        config.checkDeadline = m_checkDeadline;
        m_updater = std::make_unique<CAutoUpdater>(services, config);
    }

    void Check(bool forced, uint64_t installed = 0x0000000300190000ull /* 0.3.25.0 */)
    {
        ASSERT_TRUE(m_updater->Start(
            {{Address("/update/zaqMain.xml"), installed}, {Address("/update/corvet.xml"), 0x0001000000000000ull}},
            forced, m_askBeforeDownload));
        // Waits for the thread to end, so every log line of the run is present before any
        // assertion.
        ASSERT_TRUE(WaitFor([this] { return !m_updater->IsRunning(); }, kWaitMs));
    }

    QStringList Log()
    {
        const std::lock_guard guard(m_lock);
        return m_log;
    }

    bool Logged(const QString& line) { return Log().contains(line); }

    // The file the test updater wrote its arguments to, or empty when it did not run.
    QString UpdaterArguments()
    {
        // Update folders appear as zaq-update-* in the temporary folder. Only one whose recorded
        // arguments are exactly this program folder plus a line feed counts, so folders left by
        // other fixtures are ignored.
        for (const QString& folder : QDir::temp().entryList({QStringLiteral("zaq-update-*")}, QDir::Dirs)) {
            const QString file = QDir::temp().filePath(folder + QStringLiteral("/zaq-update.arguments"));
            if (QFileInfo::exists(file) && ReadFile(file) == ProgramFolder().toUtf8() + '\n')
                return file;
        }
        return {};
    }

    QTemporaryDir m_root;
    TestAuthority m_authority;
    // Members start in declaration order: the authority before the certificate it issues, and that
    // certificate before the server that presents it.
    TestAuthority::Server m_certificate = m_authority.Issue("update", "127.0.0.1");
    LoopbackHttpServer m_server{LoopbackHttpServer::Tls{m_certificate}};
    CTestSigningKey m_key;
    std::unique_ptr<CAutoUpdater> m_updater;
    std::mutex m_lock;
    QStringList m_log;
    // Replaced between stages, because an open gate cannot be shut again.
    std::unique_ptr<CGate> m_gate = std::make_unique<CGate>();
    bool m_askBeforeDownload = false;
    bool m_acceptChangelog = true;
    bool m_holdChangelog = false;
    bool m_holdDownload = false;
    bool m_downloadSucceeds = true;
    // The updater's own deadline by default. A test shortens it before Make to reach the timeout
    // quickly.
    std::chrono::milliseconds m_checkDeadline = kUpdateCheckDeadline;
};

} // namespace

TEST_F(AutoUpdater, ANewerVersionIsDownloadedCheckedUnpackedAndHandedToTheUpdater)
{
    Publish("/update/zaqMain.xml", Manifest("0.3.25.319", "<core cabFile=\"core.cab\" base=\"\"/>"));
    Publish("/update/corvet.xml", Manifest("1.0.0.0", "<p cabFile=\"corvet.cab\" base=\"plugins\\\"/>"));
    Make(true);

    Check(false);
    EXPECT_TRUE(m_updater->IsDone()) << Log().join(u'\n').toStdString();
    // The updater runs detached, so its arguments file can appear after the thread has already
    // ended.
    ASSERT_TRUE(WaitFor([this] { return !UpdaterArguments().isEmpty(); }, kWaitMs)) << Log().join(u'\n').toStdString();
    const QString folder = QFileInfo(UpdaterArguments()).path() + u'/';
    // The core package, whose base is empty, unpacks at the root of zaq-target inside the update
    // folder.
    EXPECT_EQ(ReadFile(folder + QStringLiteral("zaq-target/zaq")), "new program");
    const QStringList log = Log();
    for (const char* line :
         {"1 STAGE 1: Checking for updates...", "5 No update needed.", "1 STAGE 2: Downloading needed files",
          "1 STAGE 3: Extracting files", "1 STAGE 4: Launching updater", "0 Procedure completed;"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    // Change log format: version, " - ", group name and CR LF, then each line indented by two
    // spaces.
    EXPECT_TRUE(log.contains(QStringLiteral("changelog 0.3.25.319 - Nowe\r\n  Lepsze ikony\r\n")));

    // After a finished run, even a forced start is refused.
    EXPECT_FALSE(m_updater->Start({{Address("/update/zaqMain.xml"), 0}}, true)) << "done until the restart";
}

TEST_F(AutoUpdater, AnUpToDateProgramShowsTheBoxOnlyWhenAsked)
{
    Publish("/update/zaqMain.xml", Manifest("0.3.25.0", "<core cabFile=\"core.cab\"/>"));
    Publish("/update/corvet.xml", Manifest("1.0.0.0"));
    Make();
    Check(false);
    // A check that was not forced stays silent when nothing is newer.
    EXPECT_FALSE(Log().join(u'\n').contains(QStringLiteral("box")));
    Check(true);
    EXPECT_TRUE(Logged(QStringLiteral("box [Autoupdate] Automatyczna procedura aktualizacji nie znalazła Ci nic "
                                      "ciekawego co by można zainstalować.")));
    // Nothing was installed, so the updater is not done and can check again.
    EXPECT_FALSE(m_updater->IsDone());
}

TEST_F(AutoUpdater, ManifestsWithABadSignatureOrNamesLeadingElsewhereAreSkipped)
{
    const QByteArray good = Manifest("0.3.25.319", "<core cabFile=\"core.cab\"/>");
    // The signature covers the bytes plus a trailing space, so the manifest as served fails and is
    // logged as a failed download.
    Publish("/update/zaqMain.xml", good, m_key.Sign(QStringLiteral("/update/zaqMain.xml"), good + " "));
    // A cabinet name with "../" is BadNames, so the whole plug-in manifest is refused. With both
    // manifests gone, stage 2 never starts.
    Publish("/update/corvet.xml", Manifest("1.0.0.1", "<p cabFile=\"../../core.cab\"/>"));
    Make();
    Check(true);
    EXPECT_TRUE(Logged(QStringLiteral("5 \tERROR, download failed!")));
    EXPECT_TRUE(Logged(QStringLiteral("5 \tERROR, Invalid package names!")));
    EXPECT_FALSE(Logged(QStringLiteral("1 STAGE 2: Downloading needed files")));
    EXPECT_FALSE(m_updater->IsDone());
}

TEST_F(AutoUpdater, ABadSignatureOnACabinetOrTheUpdaterEndsTheRunBeforeExtraction)
{
    for (const std::string& path : {std::string("/cabs/core.cab"), std::string("/go/7/")}) {
        SCOPED_TRACE(path);
        PublishCabinets();
        // The signature is for the right path but for other content, so that one file fails while
        // all the others check out.
        m_server.ServeFile(path + ".sig", m_key.Sign(QString::fromStdString(path), "something else").toStdString());
        Publish("/update/zaqMain.xml", Manifest("0.3.25.319", "<core cabFile=\"core.cab\"/>"));
        Publish("/update/corvet.xml", Manifest("1.0.0.0"));
        Make();
        Check(false);
        // The updater's cabinet is reported under the name updater.cab, whatever path it is served
        // from.
        const QString name = path == "/go/7/" ? QStringLiteral("updater.cab") : QStringLiteral("core.cab");
        EXPECT_TRUE(Logged(QStringLiteral("0 ERROR, signature check failed: ") + name))
            << Log().join(u'\n').toStdString();
        EXPECT_FALSE(Logged(QStringLiteral("1 STAGE 3: Extracting files")));
        EXPECT_FALSE(m_updater->IsDone());
        EXPECT_TRUE(UpdaterArguments().isEmpty());
    }
}

TEST_F(AutoUpdater, AFileSignedForAnotherPathDoesNotPass)
{
    const QByteArray manifest = Manifest("0.3.25.319", "<core cabFile=\"core.cab\"/>");
    const struct
    {
        const char* what;
        std::string path;   // what is served in its place
        QByteArray content; // signed, but for signedFor
        QString signedFor;
        QString refusal;
    } cases[] = {
        {"another package's manifest", "/update/zaqMain.xml", manifest, QStringLiteral("/update/corvet.xml"),
         QStringLiteral("5 \tERROR, download failed!")},
        {"another package's cabinet", "/cabs/core.cab", Cabinet(QStringLiteral("zaq")),
         QStringLiteral("/cabs/other.cab"), QStringLiteral("0 ERROR, signature check failed: core.cab")},
        {"an older updater", "/go/7/", Cabinet(QStringLiteral("zaq-update")), QStringLiteral("/go/6/"),
         QStringLiteral("0 ERROR, signature check failed: updater.cab")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is cleared so that each case's refusal is checked on its own. No update thread
        // is running here.
        m_log.clear();
        PublishCabinets();
        Publish("/update/zaqMain.xml", manifest);
        Publish("/update/corvet.xml", Manifest("1.0.0.0"));
        // Overrides one entry with content signed for a different path, so the signature is
        // genuine for that other place only.
        Publish(c.path, c.content, m_key.Sign(c.signedFor, c.content));
        Make();
        Check(false);
        EXPECT_TRUE(Logged(c.refusal)) << Log().join(u'\n').toStdString();
        EXPECT_FALSE(Logged(QStringLiteral("1 STAGE 3: Extracting files")));
        EXPECT_FALSE(m_updater->IsDone());
    }
}

TEST_F(AutoUpdater, AManifestOlderThanWhatIsInstalledIsRefused)
{
    Publish("/update/zaqMain.xml", Manifest("0.3.24.900", "<core cabFile=\"core.cab\"/>"));
    Publish("/update/corvet.xml", Manifest("1.0.0.0"));
    Make();
    Check(true);
    EXPECT_TRUE(Logged(QStringLiteral("5 \tERROR, manifest is older than the installed version!")));
    // Only the plug-in reports that nothing is needed, because the refused manifest reports an
    // error instead.
    EXPECT_EQ(Log().count(QStringLiteral("5 No update needed.")), 1) << "only the plug-in's, of the same version";
    EXPECT_FALSE(Logged(QStringLiteral("1 STAGE 2: Downloading needed files")));
}

TEST_F(AutoUpdater, AManifestDrippedSlowlyEndsTheCheckAtItsDeadline)
{
    const QByteArray manifest = Manifest("0.3.25.319", "<core cabFile=\"core.cab\"/>");
    // Sends the manifest slowly in parts every 200 ms, so no single read stalls while the whole
    // download runs past the 2000 ms deadline.
    m_server.DripFile("/update/zaqMain.xml", manifest.toStdString(), std::chrono::milliseconds(200));
    m_server.ServeFile("/update/zaqMain.xml.sig",
                       m_key.Sign(QStringLiteral("/update/zaqMain.xml"), manifest).toStdString());
    Publish("/update/corvet.xml", Manifest("1.0.0.0"));
    m_checkDeadline = std::chrono::milliseconds(2000);
    Make();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(m_updater->Start({{Address("/update/zaqMain.xml"), 0}, {Address("/update/corvet.xml"), 0}}, true));
    ASSERT_TRUE(WaitFor([this] { return !m_updater->IsRunning(); }));
    // Well under what dripping the whole manifest would take, so the deadline cut the check short.
    EXPECT_LT(clock.elapsed(), 10000);
    const QStringList log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("0 ERROR, the check for updates took too long!")))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("0 Procedure completed;"));
    EXPECT_FALSE(Logged(QStringLiteral("1 STAGE 2: Downloading needed files")));
    // A check that timed out must not tell the user that nothing newer exists.
    EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("box"))) << "no claim that nothing newer exists";
}

TEST_F(AutoUpdater, ARefusedChangeLogOrACancelledDownloadInstallsNothing)
{
    Publish("/update/zaqMain.xml", Manifest("0.3.25.319", "<core cabFile=\"core.cab\"/>"));
    Publish("/update/corvet.xml", Manifest("1.0.0.0"));
    m_acceptChangelog = false;
    Make(true);
    Check(false);
    // A refused change log ends the run quietly and is not logged as a failed download.
    EXPECT_FALSE(Logged(QStringLiteral("0 ERROR, download failed or user aborted it!")));
    EXPECT_FALSE(Logged(QStringLiteral("1 STAGE 3: Extracting files")));

    m_acceptChangelog = true;
    m_downloadSucceeds = false;
    // Forced, because the updater never finished, and now the download service reports failure.
    Check(true);
    EXPECT_TRUE(Logged(QStringLiteral("0 ERROR, download failed or user aborted it!")));
    EXPECT_FALSE(Logged(QStringLiteral("1 STAGE 3: Extracting files")));
    EXPECT_FALSE(m_updater->IsDone());
}

TEST_F(AutoUpdater, StoppingEndsTheThreadInEveryStageWithoutHanging)
{
    Publish("/update/zaqMain.xml", Manifest("0.3.25.319", "<core cabFile=\"core.cab\"/>"));
    Publish("/update/corvet.xml", Manifest("1.0.0.0"));
    const struct
    {
        const char* stage;
        bool holdChangelog;
        bool holdDownload;
    } stages[] = {{"change log", true, false}, {"download", false, true}};
    for (const auto& stage : stages) {
        SCOPED_TRACE(stage.stage);
        // The last updater cancels through the gate as it goes, so it must be gone before the new gate is made.
        m_updater.reset();
        m_gate = std::make_unique<CGate>();
        m_holdChangelog = stage.holdChangelog;
        m_holdDownload = stage.holdDownload;
        Make(true);
        ASSERT_TRUE(m_updater->Start({{Address("/update/zaqMain.xml"), 0}}, false, m_askBeforeDownload));
        // The service has reached the gate, so Stop lands while that stage is in progress.
        ASSERT_TRUE(WaitFor([this] { return m_gate->Entered(); }, kWaitMs));
        QElapsedTimer clock;
        clock.start();
        // Stop must release the held service through the cancel service. Otherwise it would wait
        // up to kWaitMs.
        m_updater->Stop();
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_FALSE(m_updater->IsRunning());
        EXPECT_FALSE(Logged(QStringLiteral("1 STAGE 3: Extracting files")));
    }

    LoopbackHttpServer silent(LoopbackHttpServer::Tls{m_certificate});
    // Accepts the connection and never answers, which covers stage 1 waiting on the network.
    silent.StaySilent();
    silent.SetScriptedAnswer("");
    Make();
    ASSERT_TRUE(m_updater->Start({{QString::fromStdString(silent.Address("/update/zaqMain.xml")), 0}}, false));
    // Stop is timed only once the request has arrived, so the thread is really waiting on the
    // server.
    ASSERT_TRUE(silent.WaitForRequest(std::chrono::seconds(10)).has_value());
    QElapsedTimer clock;
    clock.start();
    m_updater->Stop();
    EXPECT_LT(clock.elapsed(), 5000) << "stage 1 waiting for the server";
    EXPECT_FALSE(m_updater->IsRunning());
}
