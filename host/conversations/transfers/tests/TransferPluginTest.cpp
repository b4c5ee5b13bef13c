/*
 * Runs a real transfer plug-in through the plug-in manager against the fixture's transfer window.
 * SetUp creates and selects a profile, copies the plug-in from the folder named by
 * ZAQ_PLUGIN_TEST_DIR into that profile's plug-ins folder, points it at a transfers folder through
 * ZAQ_TEST_TRANSFERS_FOLDER and answers every folder question itself. The test waits until every
 * transfer finishes, then checks each row's folder, size, progress and file icons.
 */
#include "TransferFixture.h"

#include "HostTable.h"
#include "PluginManager.h"
#include "ProfileManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kPluginFile = QStringLiteral("zaq_test_transfer_plugin.plug");
constexpr int kFiles = 63;

// The transfer plug-in loaded by the real plug-in manager, reporting from its own threads into the open transfer
// window while the list paints.
class TransferPluginTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        profiles = std::make_unique<CProfileManager>(programDir);
        g_pProfileManager = profiles.get();
        CProfileInfo request;
        request.name = QStringLiteral("Jan");
        request.flags = CProfileInfo::kCreateInUserRoot;
        // CreateProfile must report one profile; it is then loaded and selected, so GetDataRoot
        // names that profile's folder.
        ASSERT_EQ(profiles->CreateProfile(request), 1);
        profiles->LoadProfiles();
        profiles->SelectProfile(0);
        const QString folder = profiles->GetDataRoot() + QStringLiteral("plugins/");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(
            QFile::copy(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + u'/' + kPluginFile, folder + kPluginFile));
        qputenv("ZAQ_TEST_TRANSFERS_FOLDER", (home.Path() + QStringLiteral("/in")).toUtf8());
        plugins = std::make_unique<CPluginManager>(HostTable());
        g_pPluginManager = plugins.get();
        plugins->ScanAll();
        // Exactly one plug-in must be found, so index 0 below is the copied one.
        ASSERT_EQ(plugins->Count(), 1);
        // The question must arrive on the application's main thread even though the plug-in works
        // from its own threads. The answer appends "/x" to the proposed folder and returns 6, the
        // result the dialog test gets from its Yes button; each question is counted.
        SetFolderQuestion([this](const QString&, QString& folder) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            ++questions;
            folder += QStringLiteral("/x");
            return 6;
        });
    }
    void TearDown() override
    {
        // Each global is cleared before the object it points to is destroyed, in the reverse order
        // of SetUp.
        g_pPluginManager = nullptr;
        plugins.reset();
        g_pProfileManager = nullptr;
        profiles.reset();
        qunsetenv("ZAQ_TEST_TRANSFERS_FOLDER");
        TransferFixture::TearDown();
    }

    // Every transfer with its 63 files finished.
    bool AllFinished()
    {
        // Read under the list's lock because the plug-in's threads change the list while this
        // runs.
        std::lock_guard guard(transfers->m_list.Lock());
        int finished = 0;
        for (const CFTNode* row = transfers->m_list.Root()->firstChild; row != nullptr; row = row->next) {
            int files = 0;
            for (const CFTNode* file = row->firstChild; file != nullptr; file = file->next)
                files += file->state == zaqTransferFinished ? 1 : 0;
            finished += row->state == zaqTransferFinished && files == kFiles ? 1 : 0;
        }
        // A row counts only when it and all 63 of its files are finished; the test expects four
        // such transfers.
        return finished == 4;
    }

    std::unique_ptr<CProfileManager> profiles;
    std::unique_ptr<CPluginManager> plugins;
    int questions = 0;
};

TEST_F(TransferPluginTest, ThreadsReportWhileTheListPaints)
{
    transfers->ShowTransfers();
    ASSERT_EQ(plugins->StartPlugin(0), 1);
    // Paints as often as a busy screen would; a loop that never lets go of the list would starve the threads
    // on a loaded machine.
    const QDeadlineTimer deadline(60000);
    // Polls for up to 60 seconds: it pumps events for 5 ms, paints, samples speeds, then sleeps 2
    // ms so the threads can take the lock.
    while (!AllFinished() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        transfers->m_list.repaint();
        transfers->m_list.SampleSpeeds();
        QThread::msleep(2);
    }
    ASSERT_TRUE(AllFinished());
    plugins->StopPlugin(0);
    // One question per transfer.
    EXPECT_EQ(questions, 4);

    std::lock_guard guard(transfers->m_list.Lock());
    for (const CFTNode* row = transfers->m_list.Root()->firstChild; row != nullptr; row = row->next) {
        // Each row's folder lies under the transfers folder, ends with the "/x" the answer added
        // plus a separator, and exists on disk.
        EXPECT_TRUE(row->path.startsWith(home.Path() + QStringLiteral("/in/peer"))) << row->path.toStdString();
        EXPECT_TRUE(row->path.endsWith(QStringLiteral("/x/")));
        EXPECT_TRUE(QFileInfo(row->path).isDir());
        EXPECT_EQ(row->SizeShown(), UINT64_MAX);
        EXPECT_DOUBLE_EQ(row->Percentage(), 100.0);
        for (const CFTNode* file = row->firstChild; file != nullptr; file = file->next)
            EXPECT_NE(file->IconSet(QStringLiteral("IC/Open")), nullptr);
    }
}

} // namespace
