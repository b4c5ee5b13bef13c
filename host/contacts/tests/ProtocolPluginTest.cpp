/*
 * Runs a test protocol plug-in through the real plug-in manager, protocol registry and status map.
 * Each test writes a script for the plug-in, starts it, and then drives it in three ways: through
 * its TestProtocol/Run service, through the registry's calls, or through the status box. It then
 * checks three things: the lines the plug-in appends to its journal, the registry's state, and the
 * log lines tagged PRTL or PLGE. The fixture publishes the registry and the map through globals,
 * which TearDown clears before destroying what they point to.
 */
#include "EventManager.h"
#include "FunctionManager.h"
#include "HostTable.h"
#include "LogService.h"
#include "NewProfile.h"
#include "PluginFolders.h"
#include "PluginManager.h"
#include "ProfileManager.h"
#include "ProtocolManager.h"
#include "RecordingLogView.h"
#include "StatesMapper.h"
#include "StatusCtrl.h"
#include "TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// File name that SetUp copies from the ZAQ_PLUGIN_TEST_DIR folder into the profile's plugins
// folder, so a scan finds exactly this one plug-in.
const QString kPluginFile = QStringLiteral("zaq_test_protocol.plug");

// The test protocol plug-in loaded by the real plug-in manager, with the protocol registry and the status map.
class ProtocolPluginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both paths lie inside the temporary home, so each test starts with its own journal and
        // script; TearDown unsets the two variables again.
        qputenv("ZAQ_TEST_PROTOCOL_JOURNAL", JournalPath().toUtf8());
        qputenv("ZAQ_TEST_PROTOCOL_SCRIPT", ScriptPath().toUtf8());
        ASSERT_TRUE(QDir().mkpath(programDir));
        CreateFunctionManager();
        CreateEventManager();
        RegisterLogService();
        // The profile comes first because the status map's path is derived from its folder:
        // GetProfileDir() followed by ".db/statusMap.xml".
        profiles = MakeManagerWithNewProfile(programDir);
        map = std::make_unique<CStatesMapper>(profiles->GetProfileDir() + QStringLiteral(".db/statusMap.xml"));
        // The globals point into objects the fixture owns; TearDown nulls each one before
        // resetting its owner.
        g_pStatesMapper = map.get();
        protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();

        // QFile::copy refuses to overwrite an existing file, which is fine here because every test
        // has a fresh home.
        const QString folder = profiles->GetDataRoot() + QStringLiteral("plugins/");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(
            QFile::copy(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + u'/' + kPluginFile, folder + kPluginFile));
    }
    void TearDown() override
    {
        // The plug-ins go first, so that unloading still finds the registry and the map alive;
        // after that, each global is cleared before its object is destroyed.
        plugins.reset();
        g_pProtocolManager = nullptr;
        protocols.reset();
        g_pStatesMapper = nullptr;
        map.reset();
        g_pProfileManager = nullptr;
        profiles.reset();
        DeleteEventManager();
        DeleteFunctionManager();
        qunsetenv("ZAQ_TEST_PROTOCOL_JOURNAL");
        qunsetenv("ZAQ_TEST_PROTOCOL_SCRIPT");
    }

    // Every test calls this before Start; the Truncate flag replaces any earlier script.
    void WriteScript(const QByteArray& script) const
    {
        QFile file(ScriptPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script);
    }
    // Scans and starts the plug-in as the start-up does.
    void Start()
    {
        // A failed ASSERT here only leaves Start, not the calling test, as gtest does for fatal
        // failures in helpers; the test body then goes on.
        plugins = std::make_unique<CPluginManager>(HostTable());
        plugins->ScanAll();
        ASSERT_EQ(plugins->Count(), 1);
        ASSERT_EQ(plugins->StartPlugin(0), 1);
    }
    static zaqResult Run(const QString& line)
    {
        // The pointer refers to a temporary std::u16string, which lives only until the end of this
        // full expression, so it is valid during CallService alone.
        return g_pFunctionManager->CallService(u"TestProtocol/Run",
                                               reinterpret_cast<zaqWParam>(line.toStdU16String().c_str()), 0);
    }
    QStringList Journal() const { return PluginFolders::ReadJournal(JournalPath()); }
    QStringList JournalOf(const QString& call) const
    {
        // Keeps the lines that start with the call name followed by a space, so "ProtocolAdd" does
        // not match a longer name; the call name is put into the pattern unescaped.
        return Journal().filter(QRegularExpression(QStringLiteral("^") + call + QStringLiteral(" ")));
    }
    QString JournalPath() const { return home.Path() + QStringLiteral("/journal.txt"); }
    QString ScriptPath() const { return home.Path() + QStringLiteral("/script.txt"); }

    TemporaryHome home;
    RecordingLogView log;
    const QString programDir = home.Path() + QStringLiteral("/program/");
    std::unique_ptr<CProfileManager> profiles;
    std::unique_ptr<CStatesMapper> map;
    std::unique_ptr<CProtocolManager> protocols;
    std::unique_ptr<CPluginManager> plugins;
};

} // namespace

TEST_F(ProtocolPluginTest, AccountsRegisteredInPluginLoadGetNetIdsAndGoInPluginUnload)
{
    // Two TLEN accounts and one META account with "-" as its UUID and 3 as its flags; the journal
    // numbers accounts per protocol, so the entries read TLEN 1, TLEN 2, META 1.
    WriteScript("account TLEN Tlen uuid-a 0\naccount TLEN Tlen uuid-b 0\naccount META Meta - 3\n");
    Start();
    EXPECT_EQ(JournalOf(QStringLiteral("ProtocolAdd")),
              QStringList({QStringLiteral("ProtocolAdd TLEN 1 1"), QStringLiteral("ProtocolAdd TLEN 2 1"),
                           QStringLiteral("ProtocolAdd META 1 1")}));
    ASSERT_EQ(protocols->GetCount(), 3);
    // Before any info arrives, the second account of a protocol is shown with its number, "#2".
    EXPECT_EQ(QString::fromUtf16(protocols->GetAt(1)->displayName), QStringLiteral("Tlen (#2)"));
    EXPECT_EQ(QString::fromUtf16(protocols->GetAt(1)->uuid), QStringLiteral("uuid-b"));
    // The "-" in the script becomes an empty UUID.
    EXPECT_EQ(QString::fromUtf16(protocols->GetAt(2)->uuid), QString());
    EXPECT_EQ(protocols->GetAt(2)->flags, 3u);

    // The info command replaces "#2" with the account's name, giving "Tlen (jan)".
    Run(QStringLiteral("info 1 jan s1.tlen.pl"));
    EXPECT_EQ(QString::fromUtf16(protocols->GetAt(1)->displayName), QStringLiteral("Tlen (jan)"));
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("PRTL"))
                    .contains(QStringLiteral("Adding transport protocol (I: TLEN, SI: 2)\r\n\t\tuuid-b")));

    // The entry carries the protocol's callbacks, which reach its code.
    zaqContactId anna{sizeof(zaqContactId), nullptr, u"anna", u"TLEN", 1, 0, 0, nullptr};
    ASSERT_NE(protocols->GetAt(0)->authAnswer, nullptr);
    // The callbacks are called straight from the registry entry, and the plug-in journals them.
    protocols->GetAt(0)->authAnswer(&anna, zaqAuthGrantAndAdd);
    protocols->GetAt(0)->removeContact(&anna, 0);
    // mid(size - 2) keeps only the last two journal lines, which are the two callbacks just made.
    EXPECT_EQ(Journal().mid(Journal().size() - 2),
              QStringList({QStringLiteral("authAnswer anna 3"), QStringLiteral("removeContact anna 0")}));

    plugins->StopPlugin(0);
    EXPECT_EQ(protocols->GetCount(), 0);
    // The plug-in deleted all three of its accounts itself, so no "account(s)" warning is logged;
    // the last test covers the opposite case.
    EXPECT_EQ(JournalOf(QStringLiteral("ProtocolDel")).size(), 3);
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("PLGE")).filter(QStringLiteral("account(s)")).isEmpty());
}

TEST_F(ProtocolPluginTest, OwnStatusEventsMoveTheOverallStatusAndTheStatusMapReachesPFStatusSet)
{
    WriteScript("account TLEN Tlen uuid-a 0\naccount GG Gadu uuid-b 0\naccount META Meta - 3\n");
    Start();
    // For uuid-b, status 4 is mapped to 6, so SetStatusAll(4) below sends 4 to TLEN and 6 to GG.
    map->SetMapping(QStringLiteral("uuid-b"), 4, 6);

    // Sets status 5 with a description on account 0.
    Run(QStringLiteral("own 0 5 daleko"));
    EXPECT_EQ(protocols->GetOverallStatus(), 5);
    EXPECT_EQ(QString::fromUtf16(protocols->GetAt(0)->statusDescription), QStringLiteral("daleko"));
    Run(QStringLiteral("own 2 1"));
    // Account 2 is META with flags 3; its status 1 leaves the overall status at 5.
    EXPECT_EQ(protocols->GetOverallStatus(), 5) << "the hidden account does not count";

    protocols->SetStatusAll(4, QStringLiteral("zaraz"), zaqStatusFromMenu);
    // META gets no PFStatusSet, just as it does not count toward the overall status.
    EXPECT_EQ(JournalOf(QStringLiteral("PFStatusSet")), QStringList({QStringLiteral("PFStatusSet TLEN 1 4 0x1 zaraz"),
                                                                     QStringLiteral("PFStatusSet GG 1 6 0x1 zaraz")}));
    // The protocols answered with their own status: the lowest visible one is the overall status.
    EXPECT_EQ(protocols->GetAt(0)->status, 4);
    EXPECT_EQ(protocols->GetAt(1)->status, 6);
    // The smaller of the visible statuses, min(4, 6), is 4.
    EXPECT_EQ(protocols->GetOverallStatus(), 4);
    EXPECT_EQ(protocols->GetOverallIconName(), QStringLiteral("ZAQ/Icon/away"));

    Run(QStringLiteral("login 0"));
    EXPECT_GT(protocols->GetAt(0)->loginTime, 0);
    // The contact list does not exist yet: its services answer 0.
    Run(QStringLiteral("contacts 0 5 2"));
    EXPECT_TRUE(Journal().contains(QStringLiteral("contacts TLEN 1 5 added 0")));
}

TEST_F(ProtocolPluginTest, EnterInTheStatusBoxSendsItsTextToEveryAccountWithItsOwnStatus)
{
    WriteScript("account TLEN Tlen uuid-a 0\naccount GG Gadu uuid-b 0\n");
    Start();
    Run(QStringLiteral("own 0 2"));
    Run(QStringLiteral("own 1 4"));
    CWnd parent;
    parent.resize(300, 200);
    CStatusCtrl box;
    // Created at the expanded height so that the expanded layout fits in it; 1017 is the control
    // ID.
    box.Create(CRect(0, 0, 300, CStatusCtrl::kExpandedHeight), &parent, 1017);
    box.SetFont(QStringLiteral("Verdana"), 8);
    box.ToggleExpanded();
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    const QPoint bar(250, 16);

    // A click on the bar at (250, 16) must leave the box expanded before the text can be typed.
    QTest::mouseClick(&box, Qt::LeftButton, {}, bar);
    ASSERT_FALSE(box.IsCollapsed());
    QTest::keyClicks(box.DescriptionEdit(), QStringLiteral("brb"));
    QTest::keyClick(box.DescriptionEdit(), Qt::Key_Return);
    // Each account gets its own current status, 2 and 4, with flag 0x4 and the typed text.
    EXPECT_EQ(JournalOf(QStringLiteral("PFStatusSet")), QStringList({QStringLiteral("PFStatusSet TLEN 1 2 0x4 brb"),
                                                                     QStringLiteral("PFStatusSet GG 1 4 0x4 brb")}));
    EXPECT_TRUE(box.IsCollapsed());
    EXPECT_EQ(protocols->GetCurrentDescription(), QStringLiteral("brb"));

    // Expanding again refills the edit field from the registry's current description.
    QTest::mouseClick(&box, Qt::LeftButton, {}, bar);
    EXPECT_EQ(box.DescriptionEdit()->toPlainText(), QStringLiteral("brb")) << "expanding shows the current description";
    QTest::keyClick(box.DescriptionEdit(), Qt::Key_Return, Qt::ShiftModifier);
    // Shift+Enter sent a second round: 2 + 2 = 4 lines.
    EXPECT_EQ(JournalOf(QStringLiteral("PFStatusSet")).size(), 4);
    EXPECT_FALSE(box.IsCollapsed()) << "Shift+Enter keeps the box open";

    // Ctrl+Enter is checked on its own, since it neither sends nor collapses.
    QTest::keyClick(box.DescriptionEdit(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(JournalOf(QStringLiteral("PFStatusSet")).size(), 4) << "Ctrl+Enter sends nothing";
    EXPECT_FALSE(box.IsCollapsed());
}

TEST_F(ProtocolPluginTest, TheShutdownSetsStatusSevenBeforeThePluginStops)
{
    WriteScript("account TLEN Tlen uuid-a 0\n");
    Start();
    protocols->SetStatusAll(1, QStringLiteral("jestem"), zaqStatusAutoConnect);
    // The current description "jestem" is kept, so the shutdown status carries the same text, with
    // flag 0x10.
    protocols->SetStatusAll(7, protocols->GetCurrentDescription(), zaqStatusShutdown);
    plugins->Shutdown();
    const QStringList journal = Journal();
    // The status line must come before the unload line in the journal.
    const qsizetype shutdown = journal.indexOf(QStringLiteral("PFStatusSet TLEN 1 7 0x10 jestem"));
    ASSERT_GE(shutdown, 0) << journal.join(u'\n').toStdString();
    EXPECT_LT(shutdown, journal.indexOf(QStringLiteral("pluginUnload 4")));
    EXPECT_EQ(protocols->GetCount(), 0);
}

TEST_F(ProtocolPluginTest, AccountsLeftByAReleasedPluginAreRemovedWithAWarning)
{
    // The "keep" line makes the plug-in leave its accounts in place when it is stopped.
    WriteScript("account TLEN Tlen uuid-a 0\naccount TLEN Tlen uuid-b 0\nkeep\n");
    Start();
    ASSERT_EQ(protocols->GetCount(), 2);
    plugins->StopPlugin(0);
    EXPECT_EQ(protocols->GetCount(), 0);
    // No ProtocolDel lines appear, because the plug-in deleted nothing itself.
    EXPECT_TRUE(JournalOf(QStringLiteral("ProtocolDel")).isEmpty());
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("PLGE"))
                    .contains(QStringLiteral(
                        "WARNING: Plugin Protokół testowy (zaq_test_protocol.plug) left 2 account(s) behind, removed")))
        << log.LinesWithTag(QStringLiteral("PLGE")).join(u'\n').toStdString();
    // The host removes each account that was left behind, and logs the removal under PRTL.
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("PRTL")).contains(QStringLiteral("Protocol removed (I: TLEN, SI: 2)")));
}
