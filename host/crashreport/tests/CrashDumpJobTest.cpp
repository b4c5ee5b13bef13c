/*
 * Runs CCrashDumpJob end to end against a live child process and a socket pair. RecordingView
 * records every view call, so the tests can check the statuses, the progress, the consent
 * questions and the Finished calls. The tests also check that the crashed process was released and
 * that the crash folder is left empty. The fixture spawns a sleeping process as the crashed one
 * and hands one socket to a CCrashChannel, keeping the other to read the release byte. The job
 * runs synchronously on the test thread, so the view needs no locking.
 */
#include "CrashDumpJob.h"
#include "LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class RecordingView : public ICrashDumpView
{
public:
    // consent is the fixed answer every AskConsent call returns.
    explicit RecordingView(bool consent) : m_consent(consent) {}

    void SetStatus(const QString& text) override { statuses << text; }
    void SetProgressRange(int minimum, int maximum) override { range = {minimum, maximum}; }
    void SetProgress(int position) override { positions.push_back(position); }
    bool AskConsent() override
    {
        ++questions;
        return m_consent;
    }
    void Finished() override { ++finished; }

    QStringList statuses;
    // Stays -1,-1 unless SetProgressRange is called, so a missing call shows in the comparison.
    std::pair<int, int> range{-1, -1};
    std::vector<int> positions;
    int questions = 0;
    int finished = 0;

private:
    bool m_consent;
};

// A live process standing in for the crashed one, and the socket pair the crash handler would have made.
class CrashDumpJobTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char* arguments[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("60"), nullptr};
        ASSERT_EQ(posix_spawn(&m_crashed, arguments[0], nullptr, nullptr, arguments, environ), 0);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_sockets), 0);
        // The record names the spawned child as both the crashed process and thread, so the job
        // dumps a process that really exists.
        record.magic = CrashRecord::kMagic;
        record.size = sizeof(record);
        record.pid = m_crashed;
        record.tid = m_crashed;
        record.signal = SIGSEGV;
        record.dumpType = 0x409;
        std::strcpy(record.version, "0.3.25.318");
        std::strcpy(record.clientId, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
        // The channel gets the second socket; Released reads from the first.
        channel = std::make_unique<CCrashChannel>(m_sockets[1]);
        // The folder is nested below the temporary home, so Open must also make its parents.
        folder = home.filePath(QStringLiteral("cache/zaq/crash"));
    }
    void TearDown() override
    {
        // The channel is reset before the child is killed and reaped.
        channel.reset();
        close(m_sockets[0]);
        kill(m_crashed, SIGKILL);
        waitpid(m_crashed, nullptr, 0);
    }

    // True when the job let the crashed process go on: one byte came back.
    bool Released() const
    {
        char answer = 0;
        // MSG_DONTWAIT makes this return false at once when no byte was sent, instead of blocking
        // the test.
        return recv(m_sockets[0], &answer, 1, MSG_DONTWAIT) == 1 && answer == 1;
    }

    CrashRecord record = {};
    std::unique_ptr<CCrashChannel> channel;
    QTemporaryDir home;
    QString folder;

private:
    pid_t m_crashed = 0;
    int m_sockets[2] = {-1, -1};
};

} // namespace

TEST_F(CrashDumpJobTest, FailedUploadEndsWithErrorAndLeavesNothingBehind)
{
    QString closedAddress;
    {
        // The server ends with this block, so its address has nothing listening and the upload is
        // expected to fail.
        LoopbackHttpServer gone;
        closedAddress = QString::fromStdString(gone.Address());
    }
    RecordingView view(true);
    CCrashDumpJob(record, *channel, folder, closedAddress).Run(view);

    EXPECT_EQ(view.statuses, (QStringList{QStringLiteral("Memory dump saved, compressing..."),
                                          QStringLiteral("Memory dump compressed, done."),
                                          QStringLiteral("Uploading..."), QStringLiteral("Uploading... ERROR")}));
    EXPECT_EQ(view.range, std::make_pair(0, 1000));
    ASSERT_FALSE(view.positions.empty());
    // The first position comes from the SetProgress(0) that Run sends before compressing.
    EXPECT_EQ(view.positions.front(), 0);
    EXPECT_EQ(view.questions, 1);
    EXPECT_EQ(view.finished, 1);
    EXPECT_TRUE(Released());
    EXPECT_TRUE(QDir(folder).exists());
    // Both temporary files were removed even though the upload failed.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(CrashDumpJobTest, DeclinedReportIsNeverSent)
{
    LoopbackHttpServer server;
    RecordingView view(false);
    CCrashDumpJob(record, *channel, folder, QString::fromStdString(server.Address())).Run(view);

    // Index 0 is the compressing status, and index 1 is the one after compression.
    EXPECT_EQ(view.statuses.value(1), QStringLiteral("Memory dump compressed, done."));
    EXPECT_EQ(view.statuses.last(), QStringLiteral("Upload declined."));
    EXPECT_FALSE(view.statuses.contains(QStringLiteral("Uploading...")));
    EXPECT_EQ(view.finished, 1);
    EXPECT_TRUE(Released());
    // Declining means no request reaches the server at all.
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(CrashDumpJobTest, UnusableFolderEndsWithTheDumpErrorAndStillReleasesTheProcess)
{
    QDir(home.path()).mkdir(QStringLiteral("elsewhere"));
    // The crash path is a symbolic link to elsewhere, which Open refuses through O_NOFOLLOW.
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("elsewhere")), home.filePath(QStringLiteral("crash"))));
    RecordingView view(true);
    // The address is never contacted, because the job stops before asking.
    CCrashDumpJob(record, *channel, home.filePath(QStringLiteral("crash")), QStringLiteral("http://127.0.0.1:9/"))
        .Run(view);

    EXPECT_EQ(view.statuses, QStringList{QStringLiteral("There was an error in memory dumping routine.")});
    EXPECT_EQ(view.questions, 0);
    EXPECT_EQ(view.finished, 1);
    // The process is released even though no dump was written.
    EXPECT_TRUE(Released());
    // Nothing was created through the link in the folder it points to.
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("elsewhere"))).isEmpty());
}

TEST(CrashDumpJob, ZipEntryIsNamedAfterTheVersion)
{
    CrashRecord record = {};
    std::strcpy(record.version, "0.3.25.318");
    EXPECT_EQ(CCrashDumpJob::EntryName(record), QByteArray("zaq-0.3.25.318-dump.dmp"));
}
