/*
 * Google Test cases that drive the real application object through start-up and shutdown inside a
 * temporary home, then check what was built, logged and saved. Each AppTest builds a CZAQApp from
 * its own switches, calls InitInstance and later ExitInstance, and reads the host's global manager
 * pointers, its log window and the journals that test plug-ins write. Scripted plug-ins get their
 * behaviour from a script file and report through a journal file, both named by environment
 * variables that the fixture sets and restores. Profiles, settings stores and plug-in folders are
 * set up before the application is made, because start-up reads them. A few plain tests cover the
 * Qt translation and UiSettings on their own.
 */
#include "ArchiveDatabase.h"
#include "EventManager.h"
#include "FunctionManager.h"
#include "HostStatusWindow.h"
#include "HotKeyManager.h"
#include "TraySupport.h"
#include "GraphManager.h"
#include "ImpIDispatch.h"
#include "LogSink.h"
#include "MenuBar.h"
#include "MenuManager.h"
#include "ModulesManager.h"
#include "OptionsEnvironment.h"
#include "PluginFolders.h"
#include "PluginManager.h"
#include "ProfileManager.h"
#include "ProtocolManager.h"
#include "StatesMapper.h"
#include "DescriptionManager.h"
#include "ProgramFolder.h"
#include "RecordingLogView.h"
#include "ProgramRunSetup.h"
#include "ScriptedProfileDialogs.h"
#include "ScopedEnvironmentVariable.h"
#include "SettingsStore.h"
#include "SmsSendThread.h"
#include "SmsTransportManager.h"
#include "SharedSection.h"
#include "SpellChecker.h"
#include "TemporaryHome.h"
#include "ThemeParser.h"
#include "TimerManager.h"
#include "UiSettings.h"
#include "WndLogWindow.h"
#include "WaitFor.h"
#include "WndOptions.h"
#include "ZAQDlg.h"
#include "ZAQApp.h"
#include "zaq/zaqProtocol.h"
#include "zaq/zaqServiceNames.h"
#include "zaq/zaqTransfer.h"

#include "mortar/Sha1.h"
#include "sys/XdgDirs.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include <pwd.h>
#include <unistd.h>

using namespace PluginFolders;

namespace {

// The program waits this long at shutdown for the plug-ins to tell their servers.
constexpr int kShutdownWaitMs = 100;

// The application object of one test, made from the test's own command line.
class AppTest : public testing::Test
{
protected:
    // The runtime folder sits inside the temporary home, and every test plug-in writes its journal
    // to the fixture's journal path unless a test names another one.
    void SetUp() override
    {
        PrepareProgramRun(RuntimeDir());
        qputenv("ZAQ_TEST_PLUGIN_JOURNAL", JournalPath().toUtf8());
    }
    // The application object is destroyed before the variables go away, so the next test starts
    // with neither the object nor the environment this one set.
    void TearDown() override
    {
        app.reset();
        qunsetenv("ZAQ_TEST_PLUGIN_JOURNAL");
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // Builds argv from the program name followed by the switches. For example, {"-debug"} gives
    // argc 2 and argv {"zaq", "-debug"}. The byte arrays, the pointer vector and argc are members
    // because QApplication keeps the int& and the pointers it was given.
    CZAQApp& MakeApp(const QStringList& switches)
    {
        m_arguments = {QByteArray("zaq")};
        for (const QString& argument : switches)
            m_arguments.push_back(argument.toUtf8());
        // m_arguments was just replaced, so the pointers into the old arrays are dropped and
        // gathered again from the new ones.
        m_argv.clear();
        for (QByteArray& argument : m_arguments)
            m_argv.push_back(argument.data());
        m_argc = static_cast<int>(m_argv.size());
        app = std::make_unique<CZAQApp>(m_argc, m_argv.data());
        return *app;
    }

    // The trailing slash is part of the answer. For example, "Jan" gives "<data
    // home>/zaq/profiles/Jan/", and tests compare it directly with GetProfileDir and join file
    // names onto it.
    QString AddProfile(const QString& name)
    {
        const QString folder = ProfilesRoot() + name + u'/';
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder;
    }

    // "TAG text" of every line the log window shows, continuation lines left out.
    static QStringList LogLines()
    {
        // A line such as "[123456::MMDL] Startup" becomes "MMDL Startup". The tag may be empty,
        // and a line without the six-digit prefix does not match.
        static const QRegularExpression line(QStringLiteral("^\\[\\d{6}::([A-Z]*)\\] (.*)$"));
        QStringList lines;
        for (const QString& text : g_pLogWindow->LogText().split(u'\n')) {
            const QRegularExpressionMatch match = line.match(text);
            if (match.hasMatch())
                lines << match.captured(1) + u' ' + match.captured(2);
        }
        return lines;
    }

    // Fails unless every text begins one of the lines, in this order.
    static void ExpectInOrder(const QStringList& lines, const QStringList& texts)
    {
        // at is not reset between texts, so each search starts at the line where the previous text
        // matched. One line can therefore satisfy two texts in a row, but an earlier text can
        // never be found after a later one.
        qsizetype at = 0;
        for (const QString& text : texts) {
            while (at < lines.size() && !lines[at].startsWith(text))
                ++at;
            // A fatal assertion inside this helper returns only from the helper, so the test goes
            // on and reports the failure at the end.
            ASSERT_LT(at, lines.size()) << "missing or out of order: " << text.toStdString() << "\nlog:\n"
                                        << lines.join(u'\n').toStdString();
        }
    }

    // After ExitInstance, every global manager pointer must be null again, whether or not start-up
    // went all the way.
    static void ExpectEverythingFreed()
    {
        EXPECT_EQ(g_pModulesManager, nullptr);
        EXPECT_EQ(g_pFunctionManager, nullptr);
        EXPECT_EQ(g_pEventManager, nullptr);
        EXPECT_EQ(g_pProfileManager, nullptr);
        EXPECT_EQ(g_pTimerManager, nullptr);
        EXPECT_EQ(g_pPluginManager, nullptr);
        EXPECT_EQ(g_pSettingsStore, nullptr);
        EXPECT_EQ(g_pLogWindow, nullptr);
        EXPECT_EQ(g_pArchive, nullptr);
    }

    // One of the test plug-ins (`plug`) in the user's plug-in folder, started with `profile`, reading `scriptText`
    // from the file its variable `scriptVariable` names and writing the journal `journalVariable` names; answers that
    // journal's path. The variables are put back as the test ends.
    QString AddScriptedPlugin(const QString& profile, const QString& plug, const char* scriptVariable,
                              const char* journalVariable, const QByteArray& scriptText)
    {
        // The plug-in binary is copied from the build's test folder, named by ZAQ_PLUGIN_TEST_DIR,
        // and enabled with "1" in the profile's plug-in settings, so the plug-in manager finds it
        // and loads it.
        EXPECT_TRUE(QDir().mkpath(DataRootPlugins()));
        EXPECT_TRUE(QFile::copy(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + u'/' + plug, DataRootPlugins() + plug));
        WritePlugSettings(profile, {{plug, QStringLiteral("1")}});
        const QString script = home.Path() + u'/' + plug + QStringLiteral(".script");
        QFile scriptFile(script);
        EXPECT_TRUE(scriptFile.open(QIODevice::WriteOnly));
        scriptFile.write(scriptText);
        scriptFile.close();
        const QString journal = home.Path() + u'/' + plug + QStringLiteral(".journal");
        // Each ScopedEnvironmentVariable stays in m_environment until the fixture is destroyed,
        // and that is when the earlier value is put back.
        m_environment.push_back(std::make_unique<ScopedEnvironmentVariable>(scriptVariable));
        m_environment.back()->Set(script.toUtf8());
        m_environment.push_back(std::make_unique<ScopedEnvironmentVariable>(journalVariable));
        m_environment.back()->Set(journal.toUtf8());
        return journal;
    }

    // The profile and plug-in folders are both under the temporary home's data folder, so no real
    // user data is touched.
    QString ProfilesRoot() const { return home.DataHome() + QStringLiteral("/zaq/profiles/"); }
    QString DataRootPlugins() const { return home.DataHome() + QStringLiteral("/zaq/plugins/"); }
    QString RuntimeDir() const { return home.Path() + QStringLiteral("/run"); }
    QString JournalPath() const { return home.Path() + QStringLiteral("/journal.txt"); }

    // The temporary home that every path of the test lives in.
    TemporaryHome home;
    std::unique_ptr<CZAQApp> app;

private:
    // The environment variables a test set through AddScriptedPlugin, kept alive until the fixture
    // ends.
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> m_environment;
    std::vector<QByteArray> m_arguments;
    std::vector<char*> m_argv;
    int m_argc = 0;
};

// A QEvent::User delivered to this object throws, and every other event gets the normal handling.
// It is used to reach the exception handling in the application's notify.
class ThrowingObject : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("handler fails");
        return QObject::event(event);
    }
};

} // namespace

// With one profile and one well-behaved plug-in, start-up must produce its log lines in this
// order. The test then checks that the managers and services exist, opens the options window, and
// checks that shutdown frees everything and saves the window positions.
TEST_F(AppTest, StartsAndShutsDownInItsOrder)
{
    const QString profile = AddProfile(QStringLiteral("Jan"));
    Install(QStringLiteral("good"), DataRootPlugins());
    WritePlugSettings(profile, {{QStringLiteral("behave_good.plug"), QStringLiteral("1")}});

    // "-debug" shows the log window at start, and it also lets debug traces such as the MMDL lines
    // reach the log that LogLines reads.
    ASSERT_TRUE(MakeApp({QStringLiteral("-debug")}).InitInstance());
    ASSERT_NE(g_pLogWindow, nullptr);
    EXPECT_TRUE(g_pLogWindow->isVisible()) << "the debug switch shows the log";
    ExpectInOrder(LogLines(), {QStringLiteral("MMDL Startup"),
                               QStringLiteral("MMDL Function manager initialized"),
                               QStringLiteral("MMDL Event manager initialized"),
                               QStringLiteral("MMMN Module \"PlugMan\""),
                               QStringLiteral("PRFL Loading profiles..."),
                               QStringLiteral("MMDL Only one profile, loading as default"),
                               QStringLiteral("MMDL Settings loaded"),
                               QStringLiteral("MMDL Loading graphics"),
                               QStringLiteral("MMMN Module \"GrapMan\""),
                               QStringLiteral("MMDL Graphics loaded"),
                               QStringLiteral("MMMN Module \"TimeMan\""),
                               QStringLiteral("MMMN Module \"ThemMan\""),
                               QStringLiteral("MMMN Module \"ConfMan\""),
                               QStringLiteral("MMMN Module \"NetLib \""),
                               QStringLiteral("MMDL FTM initialized"),
                               QStringLiteral("MMDL Update seq initialized"),
                               QStringLiteral("MMDL PAD support initialized"),
                               QStringLiteral("ARSQ There is no archive database, making tables"),
                               QStringLiteral("MMDL Archive support initialized"),
                               QStringLiteral("MMDL Initializing plugin manager..."),
                               QStringLiteral("MMDL Extra dll path is: "),
                               QStringLiteral("PLMG Detected paths:"),
                               QStringLiteral("MMDL Plugin manager initialized, scanning..."),
                               QStringLiteral("PLMG \tFound: behave_good.plug (behave_good)"),
                               QStringLiteral("PLMG Plugin settings loaded (1 items)"),
                               QStringLiteral("MMDL Plugin scan completed"),
                               QStringLiteral("MMDL Creating main window"),
                               QStringLiteral("MMMN Module \"MenuMan\""),
                               QStringLiteral("MMMN Module \"HotKeyM\""),
                               QStringLiteral("MMDL Preparing options interface"),
                               QStringLiteral("MMMN Module \"SMSCntr\""),
                               QStringLiteral("MMMN Module \"SMSMan \""),
                               QStringLiteral("MMDL Loading plugins"),
                               QStringLiteral("PLGE \tINFO: Plugin behave_good.plug up & running"),
                               QStringLiteral("MMDL Showing main window"),
                               QStringLiteral("MMDL Startup time: ")});
    ASSERT_NE(g_pMainWnd, nullptr);
    EXPECT_TRUE(g_pMainWnd->isVisible());
    EXPECT_NE(g_pMainWnd->m_pWndFileTransfers, nullptr) << "the transfer rows exist with the main window";
    ASSERT_NE(g_pThemeParser, nullptr);
    // The chat theme comes from the program's own folder, and the document template it formats
    // contains a body element.
    EXPECT_EQ(g_pThemeParser->ThemeFolder(), RunningProgramFolder() + QStringLiteral("theme/htmlChat/"));
    EXPECT_TRUE(g_pThemeParser->Format(CThemeParser::kDocument, nullptr, nullptr, 1).contains(QStringLiteral("<body")));
    ASSERT_NE(g_pImpIDispatch, nullptr);
    // Looking up a name and invoking the identifier it returns gives back that same name.
    EXPECT_EQ(g_pImpIDispatch->Invoke(g_pImpIDispatch->GetIDOfName(QStringLiteral("qobzaq"))),
              QStringLiteral("qobzaq"));
    EXPECT_EQ(SpellChecker(), nullptr) << "\"Main/NoDIC\" is 1 unless set";
    ASSERT_NE(g_pMenuManager, nullptr);
    EXPECT_EQ(GetMenu(g_pMainWnd->m_hWnd), g_pMenuManager->FindMenu(QStringLiteral("ZAQ/Menu/Main"))->GetSafeHmenu());
    EXPECT_NE(g_pHotKeyManager, nullptr);
    EXPECT_TRUE(g_pLogWindow->LogText().contains(RunningProgramFolder() + QStringLiteral("libs/")));
    // With exactly one profile and no switch, neither the chooser nor the password prompt is
    // shown.
    EXPECT_EQ(ScriptedProfileDialogs::chooserCalls, 0);
    EXPECT_EQ(ScriptedProfileDialogs::passwordCalls, 0);

    EXPECT_EQ(g_pProfileManager->GetProfileDir(), profile);
    ASSERT_NE(g_pSettingsStore, nullptr);
    EXPECT_EQ(g_pSettingsStore->Path(), profile + QStringLiteral("zaq.config"));
    EXPECT_NE(g_pTimerManager, nullptr);
    ASSERT_NE(g_pArchive, nullptr);
    EXPECT_TRUE(g_pArchive->IsOpen());
    // The first start in a profile creates the archive database under the profile's hidden
    // .archive folder.
    EXPECT_TRUE(QFileInfo::exists(profile + QStringLiteral(".archive/database.sq3")));
    for (const char16_t* service : {ZAQ_SERVICE_LOG,
                                    ZAQ_SERVICE_TEST_COMMAND_ARG,
                                    ZAQ_SERVICE_PROFILE_GET_NAME,
                                    ZAQ_SERVICE_GET_PROC_ADDR,
                                    u"ZAQ/Settings/Get",
                                    u"ZAQ/Timer/Create",
                                    u"ZAQ/NL/GetDefaultSettings",
                                    u"ZAQ/GetSettingsPtr",
                                    u"NetLib/Create",
                                    u"NetLib/InitSSL",
                                    ZAQ_SERVICE_ADD_OPTIONS_PAGE,
                                    u"Arch/WriteSMS",
                                    ZAQ_SERVICE_FT_INIT_TRANSFER,
                                    ZAQ_SERVICE_FT_PREPARE_WND,
                                    ZAQ_SERVICE_FT_ADD_FILE,
                                    ZAQ_SERVICE_FT_DROP,
                                    ZAQ_SERVICE_FT_ASK_FOR_CONFIRMATION,
                                    ZAQ_SERVICE_SMST_REGISTER,
                                    ZAQ_SERVICE_SMST_UNREGISTER,
                                    ZAQ_SERVICE_SMST_ENUMERATE})
        EXPECT_EQ(g_pFunctionManager->ServiceExists(service), 1) << QString::fromUtf16(service).toStdString();
    // The plug-in's load and its notice that all plug-ins were loaded are the only journal lines
    // so far. Unload lines come after shutdown and are checked below from the third line on.
    EXPECT_EQ(ReadJournal(JournalPath()), QStringList({QStringLiteral("behave_good pluginLoad 1"),
                                                       QStringLiteral("behave_good OnPluginsLoaded 0")}));

    const passwd* user = getpwuid(geteuid());
    char host[512] = {};
    // One byte is held back so the name keeps its terminating zero even when gethostname fills the
    // buffer.
    gethostname(host, sizeof(host) - 1);
    const QByteArray identity = QByteArray(user->pw_name) + '\\' + QByteArray(host);
    // The same user\host identity that MakeMachineIdHash hashes, here hashed directly and compared
    // with the global.
    EXPECT_EQ(MachineIdHash, lutSHA1(identity.constData(), static_cast<size_t>(identity.size())));
    // Start-up records the running program's folder in Qob.conf under the config home.
    EXPECT_EQ(QSettings(home.ConfigHome() + QStringLiteral("/Qob.conf"), QSettings::IniFormat)
                  .value(QStringLiteral("ZAQ-Path"))
                  .toString(),
              RunningProgramFolder());

    ASSERT_NE(g_pMainWnd->m_pWndOptions, nullptr);
    // Seven options pages are registered, but the window itself is only created when the Options
    // menu command runs.
    EXPECT_EQ(g_pMainWnd->m_pWndOptions->GetEntries().size(), 7u);
    EXPECT_EQ(g_pMainWnd->m_pWndOptions->GetSafeHwnd(), nullptr) << "the window is made when it is opened";
    g_pMenuManager->ProcessCommand(
        g_pMenuManager->GetCommandId(QStringLiteral("ZAQ/Menu/Main/Opt"), QStringLiteral("ZAQ/Options")), 0,
        QStringLiteral("ZAQ/Loc/MainWND"), {});
    EXPECT_TRUE(g_pMainWnd->m_pWndOptions->isVisible());
    EXPECT_TRUE(LogLines().contains(QStringLiteral("MWND Creating option window")));
    // A size of 700 wide lets the check after shutdown see that the options window's own position
    // was saved, not a default.
    g_pMainWnd->m_pWndOptions->resize(700, 520);

    // A second view of the shared section counts the running copies: one while the application
    // runs, none after ExitInstance.
    CSharedSection section;
    EXPECT_EQ(section.RunningCopies(), 1);
    // The width of 320 set here is read back from the saved store after shutdown.
    g_pMainWnd->MoveWindow(70, 80, 320, 510);
    EXPECT_EQ(app->ExitInstance(), 0);
    EXPECT_EQ(section.RunningCopies(), 0);
    ExpectEverythingFreed();
    EXPECT_EQ(g_pMainWnd, nullptr);
    EXPECT_EQ(g_pMenuManager, nullptr);
    EXPECT_EQ(g_pHotKeyManager, nullptr);
    EXPECT_EQ(g_pThemeParser, nullptr);
    // The window.external object belongs to the application object, not to ExitInstance, so only
    // app.reset() clears it.
    EXPECT_NE(g_pImpIDispatch, nullptr) << "window.external lasts as long as the application object";
    app.reset();
    EXPECT_EQ(g_pImpIDispatch, nullptr);
    CSettingsStore saved(profile + QStringLiteral("zaq.config"));
    saved.Load();
    int32_t width = 0;
    saved.GetInt(QStringLiteral("MW/Pos/W"), 0, width);
    EXPECT_EQ(width, 320) << "the main window saved its position";
    saved.GetInt(QStringLiteral("Options/Pos/W"), 0, width);
    EXPECT_GE(width, 700) << "the options window was destroyed and saved its position";
    // The plug-in was stopped while the host's services still answered.
    EXPECT_EQ(ReadJournal(JournalPath()).mid(2), QStringList({QStringLiteral("behave_good pluginUnload 4"),
                                                              QStringLiteral("behave_good logServiceAtUnload 1")}));
    // The saved store must have real content, 48 bytes or more, not an empty file.
    EXPECT_GE(QFileInfo(profile + QStringLiteral("zaq.config")).size(), 48) << "the store is saved";
    EXPECT_TRUE(QFileInfo::exists(profile + QStringLiteral("smsProfiles.xml"))) << "the SMS registry wrote its file";
}

// With SMS/Disable set to 1, start-up creates neither the SMS registry, nor its services, nor its
// log module. The options window has 6 pages instead of 7, and shutdown writes no smsProfiles.xml.
TEST_F(AppTest, WithSmsDisabledThereIsNoSmsRegistryAndNoSmsPage)
{
    const QString profile = AddProfile(QStringLiteral("Jan"));
    {
        CSettingsStore settings(profile + QStringLiteral("zaq.config"));
        settings.SetInt(QStringLiteral("SMS/Disable"), 1);
        settings.Save();
    }
    ASSERT_TRUE(MakeApp({}).InitInstance());
    EXPECT_EQ(g_pSmsTransportManager, nullptr);
    EXPECT_EQ(g_pFunctionManager->ServiceExists(ZAQ_SERVICE_SMST_REGISTER), 0);
    EXPECT_FALSE(LogLines().join(u'\n').contains(QStringLiteral("SMSCntr")));
    EXPECT_EQ(g_pMainWnd->m_pWndOptions->GetEntries().size(), 6u);
    EXPECT_EQ(app->ExitInstance(), 0);
    EXPECT_FALSE(QFileInfo::exists(profile + QStringLiteral("smsProfiles.xml")));
}

// A send through a plug-in's transport may wait for something that only the plug-in's stop ends (a phone that never
// stops talking): the shutdown stops the plug-ins before it waits for the sends.
TEST_F(AppTest, AtShutdownAPluginStopsBeforeTheSendsThroughItsTransportAreAwaited)
{
    const QString profile = AddProfile(QStringLiteral("Jan"));
    // The script registers transport T-HOLD and keeps any send through it waiting. The wait ends
    // only when the plug-in is stopped, and the plug-in journals that as "send released".
    const QString journal =
        AddScriptedPlugin(profile, QStringLiteral("zaq_test_sms_transport.plug"), "ZAQ_TEST_SMS_SCRIPT",
                          "ZAQ_TEST_SMS_JOURNAL", "transport T-HOLD Telefon\nhold\n");

    ASSERT_TRUE(MakeApp({}).InitInstance());
    ASSERT_NE(g_pSmsTransportManager, nullptr);
    const CSmsTransportEntry* transport = g_pSmsTransportManager->FindTransport(QStringLiteral("T-HOLD"));
    ASSERT_NE(transport, nullptr);
    SmsSendRequest request;
    request.recipients = QStringLiteral("600123456");
    request.text = QStringLiteral("Hej");
    request.transport = *transport;
    QObject receiver;
    const SmsSendEvents events{[](const QString&, bool) {}, [](const QString&) {}, [](int) {}};
    // The send runs on its own thread. The test waits up to 10000 ms for the plug-in's journal to
    // show that the send arrived, and only then starts the shutdown.
    CSmsSendThread send(request, &receiver, events, nullptr);
    send.Start();
    ASSERT_TRUE(WaitFor([&] { return ReadJournal(journal).contains(QStringLiteral("send 1 1 Hej")); }, 10000))
        << "the send never reached the transport";

    EXPECT_EQ(app->ExitInstance(), 0);
    const QStringList lines = ReadJournal(journal);
    // "send released" after "pluginUnload 4" shows that shutdown stopped the plug-in first and
    // only then waited for the send, which otherwise would never have ended.
    const qsizetype unload = lines.indexOf(QStringLiteral("pluginUnload 4"));
    EXPECT_GE(unload, 0) << lines.join(u'\n').toStdString();
    EXPECT_GT(lines.indexOf(QStringLiteral("send released")), unload) << lines.join(u'\n').toStdString();
}

// Runs twice: once with the stored path equal to the program folder and once with a different
// path. Only the second run may rewrite the file, and in both runs the unrelated "Other" key must
// survive.
TEST_F(AppTest, TheProgramPathIsRewrittenOnlyWhenItChanged)
{
    AddProfile(QStringLiteral("Jan"));
    const QString registryPath = home.ConfigHome() + QStringLiteral("/Qob.conf");
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    for (const QString& stored : {RunningProgramFolder(), QStringLiteral("/opt/inny/")}) {
        {
            QSettings registry(registryPath, QSettings::IniFormat);
            registry.setValue(QStringLiteral("ZAQ-Path"), stored);
            registry.setValue(QStringLiteral("Other"), 5);
        }
        QFile file(registryPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The modification time is set three days back, so a rewrite shows up as a changed time.
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        file.close();

        ASSERT_TRUE(MakeApp({}).InitInstance());
        const QSettings registry(registryPath, QSettings::IniFormat);
        EXPECT_EQ(registry.value(QStringLiteral("ZAQ-Path")).toString(), RunningProgramFolder());
        EXPECT_EQ(registry.value(QStringLiteral("Other")).toInt(), 5);
        // The time stays at the old value exactly when the stored path already matched the program
        // folder.
        EXPECT_EQ(QFileInfo(registryPath).lastModified().toUTC() == old.toUTC(), stored == RunningProgramFolder())
            << stored.toStdString();
        EXPECT_EQ(app->ExitInstance(), 0);
        // The application object of each run is destroyed before the next run builds its own.
        app.reset();
    }
}

TEST_F(AppTest, AnArchiveThatCannotOpenIsReportedAndTheStartUpGoesOn)
{
    const QString profile = AddProfile(QStringLiteral("Jan"));
    // A plain file named .archive takes the place of the archive folder, so the database cannot
    // open. The warning is then logged and listed once, and the rest of start-up still runs.
    QFile blocker(profile + QStringLiteral(".archive"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("a file where the archive folder should be");
    blocker.close();

    ASSERT_TRUE(MakeApp({QStringLiteral("-debug")}).InitInstance());
    ASSERT_NE(g_pArchive, nullptr);
    EXPECT_FALSE(g_pArchive->IsOpen());
    EXPECT_FALSE(LogLines().contains(QStringLiteral("MMDL Archive support initialized")));
    ExpectInOrder(LogLines(),
                  {QStringLiteral("ARSQ Opening the archive failed: unable to open database"),
                   QStringLiteral("MMDL Initializing plugin manager..."), QStringLiteral("MMDL Startup time: ")});
    const auto& warnings = g_pLogWindow->Warnings()->Warnings().Entries();
    ASSERT_EQ(warnings.size(), 1u);
    // The start of the archive warning shown to the user.
    EXPECT_TRUE(warnings[0].text.startsWith(QStringLiteral("Nastąpił wyjątek podczas tworzenia archiwum, to źle.")));
    EXPECT_EQ(app->ExitInstance(), 0);
    ExpectEverythingFreed();
}

TEST_F(AppTest, ProtocolManagersStartInTheirPlacesAndTheAccountsGoUnavailableBeforeThePluginsStop)
{
    const QString profile = AddProfile(QStringLiteral("Jan"));
    const QString journal =
        AddScriptedPlugin(profile, QStringLiteral("zaq_test_protocol.plug"), "ZAQ_TEST_PROTOCOL_SCRIPT",
                          "ZAQ_TEST_PROTOCOL_JOURNAL", "account TLEN Tlen uuid-a 0\naccount GG Gadu uuid-b 0\n");
    {
        CSettingsStore store(profile + QStringLiteral("zaq.config"));
        // Start-up settings that ask for auto-connect with status 4 and description "w pracy". The
        // log and the journal below show both accounts set to 4 with that description.
        store.SetInt(QStringLiteral("ZAQ/Init/Init"), 1);
        store.SetInt(QStringLiteral("ZAQ/Init/Type"), 4);
        store.SetString(QStringLiteral("ZAQ/Init/Desc"), QStringLiteral("w pracy"));
        store.Save();
    }

    ASSERT_TRUE(MakeApp({QStringLiteral("-debug")}).InitInstance());
    // Protocol, state-mapper and description managers start at their places within start-up, and
    // auto-connect runs only after the startup time is logged.
    ExpectInOrder(LogLines(),
                  {QStringLiteral("MMMN Module \"PlugMan\""), QStringLiteral("MMMN Module \"ProtMan\""),
                   QStringLiteral("MMDL PAD support initialized"), QStringLiteral("MMMN Module \"StatMap\""),
                   QStringLiteral("MMDL Initializing Misc. Functions..."), QStringLiteral("MMMN Module \"DescMan\""),
                   QStringLiteral("MMDL Misc. Functions Initialized"),
                   QStringLiteral("PRTL Adding transport protocol (I: TLEN, SI: 1)"),
                   QStringLiteral("MMDL Startup time: "), QStringLiteral("MMDL Auto-connect (T: 4)"),
                   QStringLiteral("PRTL Setting status (I: TLEN, SI: 1, S: 4 -> 4, F: 0020)"),
                   QStringLiteral("PRTL Setting status (I: GG, SI: 1, S: 4 -> 4, F: 0020)")});
    ASSERT_NE(g_pProtocolManager, nullptr);
    EXPECT_EQ(g_pProtocolManager->GetOverallStatus(), 4);
    EXPECT_EQ(g_pProtocolManager->GetCurrentDescription(), QStringLiteral("w pracy"));

    // A status change from the menu with description "pogadamy". It must be the description saved
    // at shutdown and the one in the plug-in's shutdown status line.
    g_pProtocolManager->SetStatusAll(2, QStringLiteral("pogadamy"), zaqStatusFromMenu);
    // The host's set-status window and a waiting authorization request go with the shutdown.
    ShowHostStatusWindow();
    ASSERT_NE(g_pWndSetStatus, nullptr);
    zaqContactId asking{sizeof(zaqContactId), nullptr, u"ala", u"TLEN", 1, 0, 0, nullptr};
    // An authorization request from contact "ala" on TLEN is left waiting, so shutdown must close
    // it along with the status window.
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_ASK_FOR_AUTH, reinterpret_cast<zaqWParam>(&asking), 0), 0);
    // The shutdown's wait turns the event loop while the plug-ins still run, and sleeps in it rather than spinning:
    // the dispatcher announces every sleep.
    bool turnedWhilePluginsRan = false;
    // A zero timer fires only when the event loop turns. If it fires while the plug-in manager
    // still exists, shutdown's wait ran the loop before the plug-ins stopped.
    QTimer::singleShot(0, [&] { turnedWhilePluginsRan = g_pPluginManager != nullptr; });
    int sleepsWhilePluginsRan = 0;
    // aboutToBlock is emitted each time the dispatcher is about to sleep. A count above zero while
    // plug-ins run shows that the wait sleeps instead of spinning.
    const QMetaObject::Connection sleeps =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] {
            if (g_pPluginManager != nullptr)
                ++sleepsWhilePluginsRan;
        });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(app->ExitInstance(), 0);
    QObject::disconnect(sleeps);
    // Shutdown takes at least kShutdownWaitMs, the time it gives the plug-ins to reach their
    // servers.
    EXPECT_GE(clock.elapsed(), kShutdownWaitMs);
    EXPECT_TRUE(turnedWhilePluginsRan);
    EXPECT_GT(sleepsWhilePluginsRan, 0) << "the wait sleeps in the event loop";
    ExpectEverythingFreed();
    EXPECT_EQ(g_pProtocolManager, nullptr);
    EXPECT_EQ(g_pStatesMapper, nullptr);
    EXPECT_EQ(g_pDescriptionManager, nullptr);
    EXPECT_EQ(g_pWndSetStatus, nullptr);

    const QStringList lines = ReadJournal(journal);
    // The status line from shutdown, which carries the last description. It must follow the
    // auto-connect line and come before the plug-in's unload.
    const qsizetype shutdown = lines.indexOf(QStringLiteral("PFStatusSet TLEN 1 7 0x10 pogadamy"));
    ASSERT_GE(shutdown, 0) << lines.join(u'\n').toStdString();
    EXPECT_LT(lines.indexOf(QStringLiteral("PFStatusSet TLEN 1 4 0x20 w pracy")), shutdown);
    EXPECT_LT(shutdown, lines.indexOf(QStringLiteral("pluginUnload 4")));
    // The GG account is deleted as well, not only TLEN.
    EXPECT_TRUE(lines.contains(QStringLiteral("ProtocolDel GG 1 1")));

    CSettingsStore saved(profile + QStringLiteral("zaq.config"));
    saved.Load();
    QString description;
    saved.GetString(QStringLiteral("ZAQ/Init/Desc"), QString(), description);
    EXPECT_EQ(description, QStringLiteral("pogadamy"));
    // The state map and the descriptions are saved as files in the profile's .db folder.
    EXPECT_TRUE(QFile::exists(profile + QStringLiteral(".db/statusMap.xml")));
    EXPECT_TRUE(QFile::exists(profile + QStringLiteral(".db/descs.xml")));
}

TEST_F(AppTest, AProtocolFillsTheMainWindowsListWhoseGroupsAreSavedAtShutdownAndThenTheServicesFindNoList)
{
    const QString profile = AddProfile(QStringLiteral("Jan"));
    // One TEST account whose script fills the contact list, giving the two groups checked below.
    AddScriptedPlugin(profile, QStringLiteral("zaq_test_protocol.plug"), "ZAQ_TEST_PROTOCOL_SCRIPT",
                      "ZAQ_TEST_PROTOCOL_JOURNAL", "account TEST Test - 0\ncontacts 0 6 2\n");

    ASSERT_TRUE(MakeApp({}).InitInstance());
    ASSERT_NE(g_pMainWnd, nullptr);
    CContactCtrl& list = g_pMainWnd->ContactList();
    QStringList groups;
    for (CTreeNode* group = list.Root()->firstChild; group != nullptr; group = group->next)
        groups << group->displayName + u'/' + QString::number(group->firstChild != nullptr);
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Grupa 0/1"), QStringLiteral("Grupa 1/1")}));
    CTreeNode* found = list.FindItemByKey(QStringLiteral("kontakt3@test/1/TEST"));
    ASSERT_NE(found, nullptr);
    // Collapsing the group of kontakt3 is what makes "Grupa 1" appear with expanded="0" in the
    // saved groups file.
    found->parent->expanded = false;

    // The chat theme names a sender by its contact-list item's display name.
    ASSERT_NE(g_pThemeParser, nullptr);
    zaqMessage line{};
    line.text = u"hej";
    line.contact.netClass = u"TEST";
    line.contact.contactId = u"kontakt3@test";
    // The formatted received line contains the item's display name, not its raw contact id.
    EXPECT_TRUE(g_pThemeParser->Format(CThemeParser::kFullReceived, &line, nullptr, 1).contains(found->displayName));

    // A contact coming online is announced with a popup.
    CIconSet* statusSet = g_pGraphManager->AddIconSet(QStringLiteral("TEST/Icon"), 1, nullptr);
    statusSet->statusImages.push_back(g_pGraphManager->FindImage(QStringLiteral("ZAQ/Icon/available")));
    statusSet->statusMap.emplace_back(1, 0);
    ASSERT_EQ(found->AddIcon(QStringLiteral("TEST/Icon"), 0, QString()), 0);
    zaqContactId online{};
    online.contactId = u"kontakt3@test";
    online.netClass = u"TEST";
    online.netId = 1;
    zaqPresence presence{sizeof(zaqPresence), &online, 1, u"jestem", 0, nullptr, nullptr, 0};
    const size_t popupsBefore = g_pTraySupport->OpenPopups().size();
    // The service answers 1 and one more popup opens for the contact that came online.
    EXPECT_EQ(g_pFunctionManager->CallService(u"ZAQ/CTL/SetContactState", reinterpret_cast<zaqWParam>(&presence), 0),
              1);
    EXPECT_EQ(g_pTraySupport->OpenPopups().size(), popupsBefore + 1);

    OptionsEnvironment::ContactListLook look;
    look.fontFace = QStringLiteral("Tahoma");
    look.descriptionLimit = 2;
    look.flags = 0x404;
    // Options changes go through the options environment to the live list, which takes on these
    // flags and the line limit of 2.
    GetOptionsEnvironment().applyContactListLook(look);
    EXPECT_EQ(list.DisplayFlags(), 0x404) << "the options window's changes reach the list";
    EXPECT_EQ(list.LineLimit(), 2);

    zaqContactId contact{};
    contact.contactId = u"kontakt3@test";
    contact.netClass = u"TEST";
    contact.netId = 1;
    // While the main window exists, the lookup answers the list item's own node pointer.
    EXPECT_EQ(g_pFunctionManager->CallService(u"ZAQ/CTL/FndContact", reinterpret_cast<zaqWParam>(&contact), 0),
              reinterpret_cast<zaqResult>(found));
    // The window saves its state and is destroyed, and the global is briefly null. Lookups then
    // answer 0. The pointer is put back so that ExitInstance still finds the window and saves the
    // groups.
    g_pMainWnd->SaveState();
    g_pMainWnd->DestroyWindow();
    CZAQDlg* window = g_pMainWnd;
    g_pMainWnd = nullptr;
    EXPECT_EQ(g_pFunctionManager->CallService(u"ZAQ/CTL/FndContact", reinterpret_cast<zaqWParam>(&contact), 0), 0);
    g_pMainWnd = window;
    EXPECT_EQ(app->ExitInstance(), 0);

    QFile state(profile + QStringLiteral(".db/groups.xml"));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const QByteArray saved = state.readAll();
    EXPECT_TRUE(saved.contains(R"(<group id="Grupa 1" expanded="0" />)")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(R"(<group id="Grupa 0" expanded="1" />)")) << saved.toStdString();
}

// One run of the profile chooser: how many profiles exist, an extra switch, whether the chooser
// must be shown, and the MMDL log text that start-up must log.
struct ChooserCase
{
    int profiles;
    const char* switchGiven; // or null
    bool asked;
    const char* logLine;
};

class ProfileChoice : public AppTest, public testing::WithParamInterface<ChooserCase>
{
};

TEST_P(ProfileChoice, TheChooserIsAskedUnlessThereIsExactlyOneProfileAndNoSwitch)
{
    const ChooserCase& c = GetParam();
    for (int i = 0; i < c.profiles; ++i)
        AddProfile(QStringLiteral("P%1").arg(i));
    // The chooser adds a profile when there is none and chooses the last one.
    ScriptedProfileDialogs::choose = [](CProfileManager& profiles) {
        if (profiles.GetProfiles().empty()) {
            CProfileInfo request;
            request.name = QStringLiteral("Nowy");
            request.flags = CProfileInfo::kCreateInUserRoot;
            profiles.CreateProfile(request);
            profiles.LoadProfiles();
        }
        return static_cast<int>(profiles.GetProfiles().size()) - 1;
    };
    QStringList switches{QStringLiteral("-debug")};
    if (c.switchGiven != nullptr)
        switches << QLatin1String(c.switchGiven);

    ASSERT_TRUE(MakeApp(switches).InitInstance());
    EXPECT_EQ(ScriptedProfileDialogs::chooserCalls, c.asked ? 1 : 0);
    EXPECT_TRUE(LogLines().contains(QStringLiteral("MMDL ") + QLatin1String(c.logLine)));
    // With no profiles the chooser made "Nowy". Otherwise the last of P0..Pn-1 was picked.
    const QString expected = c.profiles == 0 ? QStringLiteral("Nowy") : QStringLiteral("P%1").arg(c.profiles - 1);
    EXPECT_EQ(g_pProfileManager->GetProfileName(), expected);
    EXPECT_EQ(app->ExitInstance(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileChoice,
    testing::Values(ChooserCase{0, nullptr, true, "No profiles detected or multiple profiles found, asking user"},
                    ChooserCase{1, nullptr, false, "Only one profile, loading as default"},
                    ChooserCase{1, "-selectProfile", true, "Profile management requested"},
                    ChooserCase{2, nullptr, true, "No profiles detected or multiple profiles found, asking user"}));

// Main/NoDIC set to 0 turns the checker on. Either word may pass, depending on which dictionary
// loaded. Shutdown clears the checker again.
TEST_F(AppTest, TheSpellCheckerRunsWhenNoDicIsZeroUntilTheShutdown)
{
    const QString profile = AddProfile(QStringLiteral("Jan"));
    {
        CSettingsStore settings(profile + QStringLiteral("zaq.config"));
        settings.SetInt(QStringLiteral("Main/NoDIC"), 0);
        settings.Save();
    }
    ASSERT_TRUE(MakeApp({}).InitInstance());
    ASSERT_NE(SpellChecker(), nullptr);
    EXPECT_TRUE(SpellChecker()->Accepts(QStringLiteral("house")) || SpellChecker()->Accepts(QStringLiteral("dom")));
    EXPECT_EQ(app->ExitInstance(), 0);
    EXPECT_EQ(SpellChecker(), nullptr);
}

TEST_F(AppTest, CancellingTheChooserEndsTheStartUpWithCodeOne)
{
    AddProfile(QStringLiteral("A"));
    AddProfile(QStringLiteral("B"));
    // An answer of -1 is a cancelled chooser. InitInstance returns false, sets g_bStartupFailed,
    // and creates neither the store nor the plug-in manager. ExitInstance then answers 1.
    ScriptedProfileDialogs::choose = [](CProfileManager&) { return -1; };

    EXPECT_FALSE(MakeApp({}).InitInstance());
    EXPECT_TRUE(g_bStartupFailed);
    EXPECT_EQ(g_pSettingsStore, nullptr);
    EXPECT_EQ(g_pPluginManager, nullptr);
    EXPECT_EQ(app->ExitInstance(), 1);
    ExpectEverythingFreed();
}

TEST_F(AppTest, ThePasswordIsAskedOnlyForAProtectedProfileAndARefusalEndsTheStartUp)
{
    const QString profile = AddProfile(QStringLiteral("Jan"));
    struct
    {
        bool protectedProfile;
        bool given;
        bool started;
    } cases[] = {{false, false, true}, {true, true, true}, {true, false, false}};
    for (const auto& c : cases) {
        // The config is removed so each case starts from a fresh profile, with a password only
        // where the case sets one.
        QFile::remove(profile + QStringLiteral("zaq.config"));
        if (c.protectedProfile) {
            CSettingsStore store(profile + QStringLiteral("zaq.config"));
            store.SetString(QStringLiteral("Main/Squirrel"), QStringLiteral("sekret"));
            store.Save();
        }
        ScriptedProfileDialogs::Reset();
        ScriptedProfileDialogs::passwordGiven = c.given;
        // The flag is a process-wide global, so a refusal in one case would otherwise carry into
        // the next.
        g_bStartupFailed = false;

        EXPECT_EQ(MakeApp({}).InitInstance(), c.started);
        EXPECT_EQ(ScriptedProfileDialogs::passwordCalls, c.protectedProfile ? 1 : 0);
        EXPECT_EQ(g_pPluginManager != nullptr, c.started);
        // After a refused password, ExitInstance still answers 0, while a cancelled chooser
        // answers 1.
        EXPECT_EQ(app->ExitInstance(), 0);
        ExpectEverythingFreed();
        app.reset();
    }
}

TEST_F(AppTest, TheRegisterSwitchRegistersTheFileTypesAndEndsAtOnce)
{
    // "-register" writes the MIME package for the file types and ends start-up with false. It
    // creates no log window and is never counted as a running copy.
    EXPECT_FALSE(MakeApp({QStringLiteral("-register"), QStringLiteral("-q")}).InitInstance());
    EXPECT_EQ(g_pLogWindow, nullptr);
    EXPECT_TRUE(QFile::exists(home.DataHome() + QStringLiteral("/mime/packages/zaq.softwareInstallClass.xml")));
    EXPECT_EQ(CSharedSection().RunningCopies(), 0) << "it never counted as a running copy";
    EXPECT_EQ(app->ExitInstance(), 0);
    ExpectEverythingFreed();
}

// Only the application object is made, and its notify catches what the handler throws. sendEvent
// answers true, and one untagged line is logged at level -2.
TEST_F(AppTest, AnExceptionOfAnEventHandlerIsReportedAndTheEventCountsAsHandled)
{
    MakeApp({});
    RecordingLogView log;
    ThrowingObject object;
    QEvent event(QEvent::User);
    EXPECT_TRUE(QCoreApplication::sendEvent(&object, &event));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].tag, QString());
    EXPECT_EQ(log.lines[0].text,
              QStringLiteral("Nastąpił nieokreślony wyjątek w procedurze przetwarzania wiadomości."));
    EXPECT_EQ(log.lines[0].level, -2);

    // A posted event goes through notify in the same way, and a second line shows that event
    // handling continues after the first exception.
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&object);
    EXPECT_EQ(log.lines.size(), 2u) << "the event loop goes on";
}

// Only the keys set here change. antiAlias, avatarFrame and descEnable keep their default of 1,
// and a default-built UiSettings has Verdana at size 8. The store is read as it is in memory,
// without being saved.
TEST(UiSettingsTest, StoredValuesAreReadAndMissingKeysKeepTheirDefaults)
{
    TemporaryHome home;
    CSettingsStore store(home.Path() + QStringLiteral("/zaq.config"));
    store.SetString(QStringLiteral("UI/Font"), QStringLiteral("Tahoma"));
    store.SetInt(QStringLiteral("UI/FontSize"), 10);
    store.SetInt(QStringLiteral("UI/Avatars"), 0);
    store.SetInt(QStringLiteral("UI/DescLimit"), 70);

    const UiSettings settings = UiSettings::Read(store);
    const UiSettings defaults;
    EXPECT_EQ(settings.font, QStringLiteral("Tahoma"));
    EXPECT_EQ(settings.fontSize, 10);
    EXPECT_EQ(settings.avatars, 0);
    EXPECT_EQ(settings.descLimit, 70);
    EXPECT_EQ(settings.antiAlias, 1);
    EXPECT_EQ(settings.avatarFrame, 1);
    EXPECT_EQ(settings.descEnable, 1);
    EXPECT_EQ(defaults.font, QStringLiteral("Verdana"));
    EXPECT_EQ(defaults.fontSize, 8);
}

int main(int argc, char** argv)
{
    // Every test in this file is registered before main runs, including the one defined below it.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST_F(AppTest, QtsOwnButtonsSpeakTheProgramsLanguage)
{
    // Only the constructor runs here, so the Qt translation is already installed before
    // InitInstance.
    MakeApp({});
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Tak"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Nie"));
}
