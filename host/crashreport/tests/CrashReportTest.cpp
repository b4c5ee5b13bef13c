/*
 * Runs the whole crash path end to end. A helper program installs the reporter, sets the machine
 * identifier and dump kind from its arguments, and crashes on purpose with SIGSEGV. Each run gets
 * a temporary home whose settings point the upload at a loopback server and whose cache holds the
 * crash folder. An environment variable gives the reporter its answer to the question. The tests
 * then check how both processes ended, the multipart request the server got, the dump inside the
 * uploaded zip, and that the crash folder is left empty at mode 0700.
 */
#include "BuildPaths.h"
#include "CrashingProcess.h"
#include "DumpReader.h"
#include "LoopbackHttpServer.h"
#include "ZipReader.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Passed to the crashing program and expected back unchanged as the guid part of the upload.
constexpr char kMachineId[] = "0a4d55a8d778e5022fab701977c5d840bbc486d0";

// Outcome of one run: the crashed program's pid and the two wait statuses, read with the WIF
// macros below.
struct CrashRun
{
    pid_t crashed = 0;
    int crashedStatus = 0;
    int reporterStatus = -1;
};

// A user of our own: settings and cache folders in a temporary home, the upload address pointing at the test's
// server, and the reporter's question answered by `answer`.
class CrashReporterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The config file sits under the temporary config folder that CrashZaq passes as
        // XDG_CONFIG_HOME, so this value replaces the build's upload address for the reporter.
        QSettings settings(home.filePath(QStringLiteral("config/zaq/zaq.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Crash/UploadUrl"), QString::fromStdString(server.Address()));
    }

    CrashRun CrashZaq(const char* answer, bool fullDump)
    {
        std::vector<std::string> environment{
            "XDG_CONFIG_HOME=" + home.filePath(QStringLiteral("config")).toStdString(),
            "XDG_CACHE_HOME=" + home.filePath(QStringLiteral("cache")).toStdString(),
            std::string("ZAQ_CRASHREPORT_TEST_ANSWER=") + answer,
        };
        // Copies the rest of the caller's environment but drops every XDG_ variable, so the
        // temporary folders above are the only ones. It also drops every proxy variable, so proxy
        // settings play no part in the upload.
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp(*variable, "XDG_", 4) != 0 && std::strstr(*variable, "_proxy=") == nullptr &&
                std::strstr(*variable, "_PROXY=") == nullptr)
                environment.emplace_back(*variable);
        // After the binary's path come its program folder with a trailing slash, the machine
        // identifier, and fullDump when a full dump is wanted.
        std::vector<std::string> arguments{ZAQ_TEST_CRASHING_ZAQ, std::string(ZAQ_TEST_PROGRAM_DIR) + "/", kMachineId};
        if (fullDump)
            arguments.emplace_back("fullDump");
        // Allows two minutes for the crash and the reporter to finish.
        const CrashedProcess crashed = RunCrashingProgram(arguments, environment, std::chrono::seconds(120));
        return {crashed.pid, crashed.status, crashed.reporterStatus};
    }

    QString CrashFolder() const { return home.filePath(QStringLiteral("cache/zaq/crash")); }

    QTemporaryDir home;
    LoopbackHttpServer server;
};

bool EndedBySegfault(const CrashRun& run)
{
    return WIFSIGNALED(run.crashedStatus) && WTERMSIG(run.crashedStatus) == SIGSEGV;
}

bool ReporterSucceeded(const CrashRun& run)
{
    return WIFEXITED(run.reporterStatus) && WEXITSTATUS(run.reporterStatus) == 0;
}

} // namespace

TEST_F(CrashReporterTest, ConsentedReportIsUploadedAsAZipWithOneDumpAndNothingIsLeftBehind)
{
    struct Case
    {
        bool fullDump;
        uint32_t dumpType;
    };
    // Runs a normal and a full dump; each case expects its own dump type in the dump header.
    for (const Case& c : {Case{false, 0x409}, Case{true, 0x2}}) {
        // A fresh server per case is written into the settings, so each case's request is found on
        // its own and the fixture's server must end with no request at all.
        LoopbackHttpServer caseServer;
        QSettings(home.filePath(QStringLiteral("config/zaq/zaq.conf")), QSettings::IniFormat)
            .setValue(QStringLiteral("Crash/UploadUrl"), QString::fromStdString(caseServer.Address()));
        const CrashRun run = CrashZaq("send", c.fullDump);
        EXPECT_TRUE(EndedBySegfault(run)) << run.crashedStatus;
        EXPECT_TRUE(ReporterSucceeded(run)) << run.reporterStatus;

        const auto request = caseServer.WaitForRequest(std::chrono::seconds(5));
        ASSERT_TRUE(request) << "full dump: " << c.fullDump;
        EXPECT_EQ(request->path, "/crashUpload.php");
        EXPECT_EQ(request->Header("User-Agent"), "Mozilla/5.0 (compatible; ZAQ Crash Reporter 1.0;)");
        ASSERT_EQ(request->parts.size(), 2u);
        EXPECT_EQ(request->Header("Cache-Control"), "no-cache");
        // The declared length must match the body actually received.
        EXPECT_EQ(request->Header("Content-Length"), std::to_string(request->body.size()));
        EXPECT_EQ(request->parts[0].name, "crashFile");
        // The file part's name is the zip's full path in the crash folder.
        EXPECT_EQ(request->parts[0].fileName, (CrashFolder() + QStringLiteral("/zaq-full-dump.ziptemp")).toStdString());
        EXPECT_EQ(request->parts[0].contentType, "application/zip");
        EXPECT_EQ(request->parts[1].name, "guid");
        EXPECT_EQ(request->parts[1].data, kMachineId);

        const std::vector<ZipEntry> entries = ReadZip(request->parts[0].data);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "zaq-0.3.25.318-dump.dmp");
        const DumpReader dump(entries[0].data);
        ASSERT_TRUE(dump.valid);
        EXPECT_EQ(dump.dumpType, c.dumpType);
        const auto info = dump.Get<dumpformat::DumpCrashInfo>(dumpformat::kCrashInfo);
        EXPECT_EQ(info.pid, static_cast<uint32_t>(run.crashed));
        EXPECT_EQ(info.signal, SIGSEGV);
        EXPECT_STREQ(info.version, "0.3.25.318");
        // Only a full dump carries a memory stream.
        EXPECT_EQ(dump.First(dumpformat::kMemory) != nullptr, c.fullDump);

        struct stat folder = {};
        ASSERT_EQ(lstat(QFile::encodeName(CrashFolder()).constData(), &folder), 0);
        // The folder keeps its 0700 mode after the reporter has worked in it; lstat is used, so a
        // link put in its place would not be followed.
        EXPECT_EQ(folder.st_mode & 07777, 0700u);
        EXPECT_TRUE(QDir(CrashFolder()).isEmpty()) << "the dump and the zip are removed after the upload";
    }
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(CrashReporterTest, DeclinedReportSendsNothingAndLeavesNothingBehind)
{
    const CrashRun run = CrashZaq("decline", false);
    EXPECT_TRUE(EndedBySegfault(run));
    EXPECT_TRUE(ReporterSucceeded(run)) << run.reporterStatus;
    // A refusal still leaves the crash folder in place, but empty.
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(QDir(CrashFolder()).exists());
    EXPECT_TRUE(QDir(CrashFolder()).isEmpty());
}
