/*
 * Checks the plug-in manager against built test plug-ins copied into the program, data-root and
 * extra plugin folders. The fixture sets up the function manager, the event manager, the log
 * service and a profile manager with a new current profile, in that order, and tears them down in
 * reverse. Each Scan builds a new plug-in manager over the host table and scans every folder. The
 * test plug-ins append lines such as "behave_good pluginLoad 1" to the journal file named by an
 * environment variable, so the checks can see which entry points ran and with what reason.
 */
#include "EventManager.h"
#include "FunctionManager.h"
#include "HostTable.h"
#include "LogService.h"
#include "NewProfile.h"
#include "PluginFolders.h"
#include "PluginManager.h"
#include "ProfileManager.h"
#include "RecordingLogView.h"
#include "TemporaryHome.h"
#include "zaq/zaqServiceNames.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace PluginFolders;

namespace {

class PluginManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before any plug-in loads, because the journal the test plug-ins write to is named by
        // this variable.
        qputenv("ZAQ_TEST_PLUGIN_JOURNAL", JournalPath().toUtf8());
        ASSERT_TRUE(QDir().mkpath(programDir));
        CreateFunctionManager();
        CreateEventManager();
        RegisterLogService();
        // The new profile's folder holds plugsett.xml, and its manager becomes the process-wide
        // profile manager.
        profiles = MakeManagerWithNewProfile(programDir);
    }
    void TearDown() override
    {
        // The plug-in manager goes first, so plug-ins stop while the services and events they use
        // still exist. The global pointer is cleared before the profile manager it points to is
        // destroyed.
        manager.reset();
        g_pProfileManager = nullptr;
        profiles.reset();
        DeleteEventManager();
        DeleteFunctionManager();
        qunsetenv("ZAQ_TEST_PLUGIN_JOURNAL");
    }

    CPluginManager& Scan()
    {
        // A new manager on each call, so a second Scan in one test starts from no entries.
        manager = std::make_unique<CPluginManager>(HostTable());
        manager->ScanAll();
        return *manager;
    }

    // The entry of a file name; fails the test when there is none.
    CPluginEntry& Entry(const QString& fileName)
    {
        for (int i = 0; i < manager->Count(); ++i)
            if (manager->GetPlugin(i).fileName == fileName)
                return manager->GetPlugin(i);
        // A static empty entry gives the caller something to use after the failure is recorded, so
        // the test can go on.
        ADD_FAILURE() << "no entry " << fileName.toStdString();
        static CPluginEntry s_none;
        return s_none;
    }

    QStringList FileNames() const
    {
        QStringList names;
        for (int i = 0; i < manager->Count(); ++i)
            names << manager->GetPlugin(i).fileName;
        return names;
    }

    bool Logged(const QString& tag, const QString& text, int level) const
    {
        // Tag, text and level must all match exactly.
        for (const LogLine& line : log.lines)
            if (line.tag == tag && line.text == text && line.level == level)
                return true;
        return false;
    }

    QString JournalPath() const { return home.Path() + QStringLiteral("/journal.txt"); }
    QStringList Journal() const { return ReadJournal(JournalPath()); }
    QString DataRootPlugins() const { return profiles->GetDataRoot() + QStringLiteral("plugins/"); }
    QString ProgramPlugins() const { return programDir + QStringLiteral("plugins/"); }
    QString SettingsFile() const { return profiles->GetProfileDir() + QStringLiteral("plugsett.xml"); }

    TemporaryHome home;
    RecordingLogView log;
    const QString programDir = home.Path() + QStringLiteral("/program/");
    std::unique_ptr<CProfileManager> profiles;
    std::unique_ptr<CPluginManager> manager;
};

} // namespace

TEST_F(PluginManagerTest, ScanLoadsEveryPluginAndCopiesItsRecord)
{
    Install(QStringLiteral("good"), DataRootPlugins());
    Scan();

    // One library in one folder gives exactly one entry, loaded but not started.
    ASSERT_EQ(FileNames(), QStringList{QStringLiteral("behave_good.plug")});
    const CPluginEntry& good = manager->GetPlugin(0);
    EXPECT_EQ(good.GetState(), CPluginEntry::kLoaded);
    EXPECT_EQ(PluginStateText(good.GetState()), QStringLiteral("Załadowany"));
    EXPECT_EQ(good.name, QStringLiteral("behave_good"));
    EXPECT_EQ(good.author, QStringLiteral("zaq"));
    EXPECT_EQ(good.authorEmail, QStringLiteral("zaq@example.invalid"));
    EXPECT_EQ(good.version, ZAQ_MAKE_VERSION(0, 3, 25, 318));
    EXPECT_EQ(good.reservedVersion, ZAQ_MAKE_VERSION(0, 0, 0, 1));
    EXPECT_EQ(good.type, static_cast<uint32_t>(zaqPluginTool));
    // The entry remembers which folder it was found in.
    EXPECT_EQ(good.priority, CPluginManager::kDataRootFolder);
    EXPECT_EQ(good.path, DataRootPlugins() + QStringLiteral("behave_good.plug"));
    EXPECT_TRUE(Journal().isEmpty()) << "scanning starts nothing";

    EXPECT_TRUE(Logged(QStringLiteral("PLMG"), QStringLiteral("\tFound: behave_good.plug (behave_good)"), 5));
    // Without "zaq.ini" the third folder is empty and not scanned, but the paths line still has its three lines.
    EXPECT_TRUE(Logged(QStringLiteral("PLMG"),
                       QStringLiteral("Detected paths:\r\n\t") + ProgramPlugins() + QStringLiteral("\r\n\t") +
                           DataRootPlugins() + QStringLiteral("\r\n\t"),
                       5));
}

TEST_F(PluginManagerTest, LibrariesThatAreNoPluginsStayListedInTheErrorState)
{
    // nounload lacks the unload export and broken.plug is no shared object. Both stay listed, in
    // the error state with their module released.
    Install(QStringLiteral("nounload"), DataRootPlugins());
    QFile notALibrary(DataRootPlugins() + QStringLiteral("broken.plug"));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a shared object");
    notALibrary.close();
    Scan();

    EXPECT_EQ(FileNames(), QStringList({QStringLiteral("behave_nounload.plug"), QStringLiteral("broken.plug")}));
    for (const QString& name : {QStringLiteral("behave_nounload.plug"), QStringLiteral("broken.plug")}) {
        CPluginEntry& entry = Entry(name);
        EXPECT_EQ(entry.GetState(), CPluginEntry::kError) << name.toStdString();
        EXPECT_EQ(PluginStateText(entry.GetState()), QStringLiteral("Błąd"));
        EXPECT_FALSE(entry.description.isEmpty()) << "the loader's message";
        EXPECT_EQ(entry.Module(), nullptr) << "released";
        EXPECT_EQ(entry.Start(zaqLoadByUser, HostTable()), 0);
        EXPECT_EQ(entry.GetState(), CPluginEntry::kError) << "never loaded again";
        EXPECT_TRUE(
            Logged(QStringLiteral("PLGE"), QStringLiteral("WARNING: Can't load, loading error (") + name + u')', 5));
    }
    // The bad entry point is also reported to the user, with no tag, at level -2, with the full
    // path in parentheses.
    EXPECT_TRUE(
        Logged(QString(),
               QStringLiteral("UWAGA: Wykryto, iż jeden z punktów wejścia w pluginie nie jest prawidłowy -> (") +
                   DataRootPlugins() + QStringLiteral("behave_nounload.plug)"),
               -2));
    const QStringList errors = log.LinesWithTag(QStringLiteral("PLMG")).filter(QStringLiteral("\tError: "));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], QStringLiteral("\tError: behave_nounload.plug (0): behave_nounload.plug: missing export ") +
                             QLatin1String(ZAQ_EXPORT_PLUGIN_UNLOAD));
    // The loader's own words name the library and the reason; it gives no error number.
    const QString loaderMessage = Entry(QStringLiteral("broken.plug")).description;
    EXPECT_TRUE(loaderMessage.startsWith(DataRootPlugins() + QStringLiteral("broken.plug: ")))
        << loaderMessage.toStdString();
    EXPECT_EQ(errors[1], QStringLiteral("\tError: broken.plug (0): ") + loaderMessage);
}

TEST_F(PluginManagerTest, NamesOfSixCharactersAreNotPlugins)
{
    // "a.plug" has six characters and is skipped, while "ab.plug" with seven is taken.
    Install(QStringLiteral("good"), DataRootPlugins(), QStringLiteral("a.plug"));
    Install(QStringLiteral("good"), DataRootPlugins(), QStringLiteral("ab.plug"));
    Scan();
    EXPECT_EQ(FileNames(), QStringList{QStringLiteral("ab.plug")});
}

TEST_F(PluginManagerTest, OnlyTheExactEndingDotPlugMarksAPlugin)
{
    // Only names ending in ".plug" in exactly that case count; "kept.plug.old" and names without
    // the ending do not.
    for (const QString& name : {QStringLiteral("upper.Plug"), QStringLiteral("shout.PLUG"), QStringLiteral("kept.plug"),
                                QStringLiteral("kept.plug.old"), QStringLiteral("noplug")})
        Install(QStringLiteral("good"), DataRootPlugins(), name);
    Scan();
    EXPECT_EQ(FileNames(), QStringList{QStringLiteral("kept.plug")});
}

TEST_F(PluginManagerTest, TheHigherFolderHidesALibraryOfTheSameNameIgnoringCase)
{
    const QString extraRoot = home.Path() + QStringLiteral("/extra");
    // zaq.ini beside the program names the extra root, whose plugins folder wins over the
    // data-root and program folders.
    QFile ini(programDir + QStringLiteral("zaq.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[zaq]\npath=%1/\n").arg(extraRoot).toUtf8());
    ini.close();
    Install(QStringLiteral("good"), extraRoot + QStringLiteral("/plugins"), QStringLiteral("Twice.plug"));
    // Names that differ only in case count as duplicates. The later finds are rejected and logged,
    // the data root's before the program's.
    Install(QStringLiteral("refuse"), DataRootPlugins(), QStringLiteral("twice.plug"));
    Install(QStringLiteral("refuse"), ProgramPlugins(), QStringLiteral("TWICE.plug"));
    Install(QStringLiteral("good"), ProgramPlugins(), QStringLiteral("single.plug"));
    Scan();

    EXPECT_EQ(manager->ExtraFolder(), extraRoot + QStringLiteral("/plugins/")) << "the doubled slash is made single";
    // single.plug has no rival and stays, listed from the program folder.
    EXPECT_EQ(FileNames(), QStringList({QStringLiteral("Twice.plug"), QStringLiteral("single.plug")}));
    EXPECT_EQ(Entry(QStringLiteral("Twice.plug")).priority, CPluginManager::kExtraFolder);
    EXPECT_EQ(Entry(QStringLiteral("single.plug")).priority, CPluginManager::kProgramFolder);
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("PLMG")).filter(QStringLiteral("\tRejecting: ")),
              QStringList({QStringLiteral("\tRejecting: twice.plug, duplicate"),
                           QStringLiteral("\tRejecting: TWICE.plug, duplicate")}));
}

TEST_F(PluginManagerTest, BootStartRunsOnlyPluginsMarkedAutomaticThenTellsEveryone)
{
    Install(QStringLiteral("good"), DataRootPlugins());
    Install(QStringLiteral("good"), DataRootPlugins(), QStringLiteral("manual.plug"));
    Install(QStringLiteral("good"), DataRootPlugins(), QStringLiteral("unlisted.plug"));
    Install(QStringLiteral("good"), DataRootPlugins(), QStringLiteral("wrongcase.plug"));
    Install(QStringLiteral("refuse"), DataRootPlugins());
    // The auto values "1" and "7" start at boot, while "0" and an unlisted file do not.
    // "WrongCase.plug" matches no installed file.
    WritePlugSettings(profiles->GetProfileDir(), {{QStringLiteral("behave_good.plug"), QStringLiteral("1")},
                                                  {QStringLiteral("manual.plug"), QStringLiteral("0")},
                                                  {QStringLiteral("WrongCase.plug"), QStringLiteral("1")},
                                                  {QStringLiteral("behave_refuse.plug"), QStringLiteral("7")}});
    Scan();
    ASSERT_EQ(manager->LoadSettings(), 1);
    EXPECT_EQ(manager->StartAll(), 0);

    EXPECT_EQ(Entry(QStringLiteral("behave_good.plug")).GetState(), CPluginEntry::kRunning);
    EXPECT_EQ(Entry(QStringLiteral("manual.plug")).GetState(), CPluginEntry::kInactive);
    EXPECT_EQ(Entry(QStringLiteral("unlisted.plug")).GetState(), CPluginEntry::kInactive);
    EXPECT_EQ(Entry(QStringLiteral("wrongcase.plug")).GetState(), CPluginEntry::kInactive) << "names match with case";
    EXPECT_EQ(Entry(QStringLiteral("manual.plug")).Module(), nullptr) << "released";
    EXPECT_EQ(Entry(QStringLiteral("behave_refuse.plug")).GetState(), CPluginEntry::kLoaded)
        << "a refusing plug-in stays loaded";
    // Reason 1 marks the boot start. OnPluginsLoaded reaches only the running plug-in, and only
    // after every load has been tried.
    EXPECT_EQ(Journal(),
              QStringList({QStringLiteral("behave_good pluginLoad 1"), QStringLiteral("behave_refuse pluginLoad 1"),
                           QStringLiteral("behave_good OnPluginsLoaded 0")}));
    // The running plug-in's service answers its argument plus one.
    EXPECT_EQ(g_pFunctionManager->CallService(u"behave_good/Ping", 41, 0), 42);
    EXPECT_TRUE(Logged(QStringLiteral("PLGE"), QStringLiteral("\tINFO: Plugin behave_good.plug up & running"), 5));
}

TEST_F(PluginManagerTest, SettingsOfPluginsNotFoundArePrunedButWrittenOnlyBySave)
{
    Install(QStringLiteral("good"), DataRootPlugins());
    // gone.plug is not installed, and Behave_Good.plug differs from the installed name only in
    // case. Both are erased from the loaded settings.
    WritePlugSettings(profiles->GetProfileDir(), {{QStringLiteral("gone.plug"), QStringLiteral("1")},
                                                  {QStringLiteral("behave_good.plug"), QStringLiteral("1")},
                                                  {QStringLiteral("Behave_Good.plug"), QStringLiteral("1")}});
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    Scan();
    ASSERT_EQ(manager->LoadSettings(), 1);
    // The count logged is the one before pruning.
    EXPECT_TRUE(Logged(QStringLiteral("PLMG"), QStringLiteral("Plugin settings loaded (3 items)"), 5));
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("PLMG")).filter(QStringLiteral("Erased settings for: ")),
              QStringList({QStringLiteral("Erased settings for: gone.plug"),
                           QStringLiteral("Erased settings for: Behave_Good.plug")}));
    ASSERT_EQ(manager->Settings().children.size(), 1u);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // After loading, the file is still byte for byte what was written before.
    EXPECT_EQ(file.readAll(), before);
    file.close();

    EXPECT_EQ(manager->SetAutoStart(QStringLiteral("behave_good.plug"), 0), 1);
    // A file that is not installed gets no setting.
    EXPECT_EQ(manager->SetAutoStart(QStringLiteral("new.plug"), 1), 0);
    EXPECT_EQ(manager->SaveSettings(), 1);
    EXPECT_EQ(QDir(profiles->GetProfileDir()).entryList({QStringLiteral("plugsett*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("plugsett.xml")})
        << "no temporary file and no backup are left";

    manager.reset();
    Scan();
    ASSERT_EQ(manager->LoadSettings(), 1);
    const CXmlElement& settings = manager->Settings();
    EXPECT_EQ(settings.name, QStringLiteral("plugsett"));
    ASSERT_EQ(settings.children.size(), 1u) << "new.plug is not installed";
    // The saved setting keeps the auto value "0" set by SetAutoStart.
    EXPECT_EQ(settings.children[0].GetAttribute(QStringLiteral("file"), {}), QStringLiteral("behave_good.plug"));
    EXPECT_EQ(settings.children[0].GetAttribute(QStringLiteral("auto"), {}), QStringLiteral("0"));
}

TEST_F(PluginManagerTest, DamagedSettingsAreKeptAsideAndNotOverwrittenByTheNextSave)
{
    Install(QStringLiteral("good"), DataRootPlugins());
    // Cut off inside an attribute, so the XML cannot be parsed.
    const QByteArray truncated = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plugsett><plug file=\"behave_go";
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(truncated);
    file.close();

    Scan();
    // Loading still answers 1 but marks the settings invalid, so nothing starts.
    EXPECT_EQ(manager->LoadSettings(), 1);
    EXPECT_EQ(manager->Settings().valid, 0);
    manager->StartAll();
    EXPECT_EQ(Entry(QStringLiteral("behave_good.plug")).GetState(), CPluginEntry::kInactive);

    manager->SetAutoStart(QStringLiteral("behave_good.plug"), 1);
    // Saving keeps the damaged file aside as ".damaged" with its bytes unchanged and then writes a
    // new file; one XMLF log line reports the damage.
    EXPECT_EQ(manager->SaveSettings(), 1);
    QFile aside(SettingsFile() + QStringLiteral(".damaged"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), truncated);
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("XMLF")).size(), 1);

    manager.reset();
    Scan();
    ASSERT_EQ(manager->LoadSettings(), 1);
    EXPECT_EQ(manager->Settings().children.size(), 1u) << "the new file is whole";
}

TEST_F(PluginManagerTest, WithoutSettingsNothingStartsAndNothingIsWritten)
{
    Install(QStringLiteral("good"), DataRootPlugins());
    Scan();
    EXPECT_EQ(manager->LoadSettings(), 0);
    manager->StartAll();
    EXPECT_EQ(Entry(QStringLiteral("behave_good.plug")).GetState(), CPluginEntry::kInactive);
    EXPECT_EQ(manager->SaveSettings(), 0);
    EXPECT_FALSE(QFile::exists(SettingsFile()));
}

TEST_F(PluginManagerTest, UserStartLoadsAnInactivePluginAndStopReleasesIt)
{
    Install(QStringLiteral("good"), DataRootPlugins());
    Scan();
    manager->StartAll();
    ASSERT_EQ(manager->GetPlugin(0).GetState(), CPluginEntry::kInactive);

    // StartAll released the module of the plug-in that is not automatic, so StartPlugin loads it
    // again, logs the reload and runs it.
    EXPECT_EQ(manager->StartPlugin(0), 1);
    EXPECT_TRUE(
        Logged(QStringLiteral("PLGE"), QStringLiteral("WARNING: Plugin not loaded, auto-load (behave_good.plug)"), 5));
    EXPECT_EQ(manager->GetPlugin(0).GetState(), CPluginEntry::kRunning);
    EXPECT_EQ(manager->StartPlugin(0), 0) << "already running";

    manager->StopPlugin(0);
    EXPECT_EQ(manager->GetPlugin(0).GetState(), CPluginEntry::kInactive);
    EXPECT_EQ(manager->GetPlugin(0).Module(), nullptr);
    // Reason 2 marks a start and a stop by the user, and the log service still answers during the
    // unload.
    EXPECT_EQ(Journal(),
              QStringList({QStringLiteral("behave_good pluginLoad 2"), QStringLiteral("behave_good pluginUnload 2"),
                           QStringLiteral("behave_good logServiceAtUnload 1")}));
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("PLGE")).filter(QStringLiteral("behind")).isEmpty())
        << "a plug-in that cleans up is not warned about";
}

TEST_F(PluginManagerTest, ExceptionsOfAPluginAreCaughtAndReportedToTheUser)
{
    Install(QStringLiteral("throwload"), DataRootPlugins());
    Install(QStringLiteral("throwunload"), DataRootPlugins());
    Scan();
    CPluginEntry& throwLoad = Entry(QStringLiteral("behave_throwload.plug"));
    CPluginEntry& throwUnload = Entry(QStringLiteral("behave_throwunload.plug"));

    // An exception from the load entry point is caught: Start answers 0, the module stays loaded
    // and the user gets a level -2 message.
    EXPECT_EQ(throwLoad.Start(zaqLoadByUser, HostTable()), 0);
    EXPECT_EQ(throwLoad.GetState(), CPluginEntry::kLoaded);
    EXPECT_TRUE(
        Logged(QString(), QStringLiteral("Wyjątek krytyczny w funkcji ładującej wtyczki, zalecany jest restart."), -2));

    // throwunload loads and runs normally; only its unload throws.
    EXPECT_EQ(throwUnload.Start(zaqLoadByUser, HostTable()), 1);
    throwUnload.Stop(zaqLoadByUser);
    EXPECT_EQ(throwUnload.GetState(), CPluginEntry::kInactive) << "the stop completes";
    EXPECT_EQ(throwUnload.Module(), nullptr);
    EXPECT_TRUE(Logged(QString(), QStringLiteral("Uwaga: Wyjątek krytyczny w funkcji wyłączającej plugin."), -2));
}

TEST_F(PluginManagerTest, ReleasingALibraryRemovesTheServicesAndHooksItsCodeLeftBehind)
{
    Install(QStringLiteral("leaky"), DataRootPlugins());
    Install(QStringLiteral("throwload"), DataRootPlugins());
    Scan();
    CPluginEntry& leaky = Entry(QStringLiteral("behave_leaky.plug"));
    CPluginEntry& throwLoad = Entry(QStringLiteral("behave_throwload.plug"));
    // Both plug-ins register a Ping service and a hook. throwload does so before its load throws,
    // so it holds them without ever running.
    ASSERT_EQ(leaky.Start(zaqLoadByUser, HostTable()), 1);
    ASSERT_EQ(throwLoad.Start(zaqLoadByUser, HostTable()), 0);
    ASSERT_EQ(g_pFunctionManager->ServiceExists(u"behave_leaky/Ping"), 1);
    ASSERT_EQ(g_pFunctionManager->ServiceExists(u"behave_throwload/Ping"), 1);

    leaky.Stop(zaqLoadByUser);     // stops a running plug-in
    throwLoad.Stop(zaqLoadByUser); // releases a loaded one that never ran

    EXPECT_EQ(g_pFunctionManager->ServiceExists(u"behave_leaky/Ping"), 0);
    EXPECT_EQ(g_pFunctionManager->ServiceExists(u"behave_throwload/Ping"), 0);
    EXPECT_EQ(g_pEventManager->FireEvent(ZAQ_EVENT_PLUGINS_LOADED, 0, 0), 0) << "no hook into released code runs";
    // throwload never ran, so it gets no pluginUnload. leaky's unload runs but leaves its service
    // and hook behind.
    EXPECT_EQ(Journal(),
              QStringList({QStringLiteral("behave_leaky pluginLoad 2"), QStringLiteral("behave_throwload pluginLoad 2"),
                           QStringLiteral("behave_leaky pluginUnload 2"),
                           QStringLiteral("behave_leaky logServiceAtUnload 1")}));
    // Each warning counts what was removed, logged at level 0.
    EXPECT_TRUE(Logged(QStringLiteral("PLGE"),
                       QStringLiteral("WARNING: Plugin behave_leaky (behave_leaky.plug) left 1 service(s), 1 "
                                      "hook(s) and 0 timer(s) behind, removed"),
                       0));
    EXPECT_TRUE(Logged(QStringLiteral("PLGE"),
                       QStringLiteral("WARNING: Plugin behave_throwload (behave_throwload.plug) left 1 service(s), "
                                      "1 hook(s) and 0 timer(s) behind, removed"),
                       0));
    EXPECT_EQ(g_pFunctionManager->ServiceExists(ZAQ_SERVICE_LOG), 1) << "the host's own services stay";
}

TEST_F(PluginManagerTest, ShutdownStopsRunningPluginsWithReasonFourAndReleasesAll)
{
    Install(QStringLiteral("good"), DataRootPlugins());
    Install(QStringLiteral("refuse"), DataRootPlugins());
    WritePlugSettings(profiles->GetProfileDir(), {{QStringLiteral("behave_good.plug"), QStringLiteral("1")},
                                                  {QStringLiteral("behave_refuse.plug"), QStringLiteral("1")}});
    // Uses the global plug-in manager, which DeletePluginManager stops, frees and sets to null.
    CreatePluginManager();
    g_pPluginManager->ScanAll();
    g_pPluginManager->LoadSettings();
    g_pPluginManager->StartAll();
    DeletePluginManager();

    EXPECT_EQ(g_pPluginManager, nullptr);
    // The first three journal lines come from the boot: two loads and OnPluginsLoaded. Shutdown
    // then stops only the running plug-in, with reason 4, and refuse, loaded but never run, gets
    // no unload.
    EXPECT_EQ(Journal().mid(3), QStringList({QStringLiteral("behave_good pluginUnload 4"),
                                             QStringLiteral("behave_good logServiceAtUnload 1")}));
    EXPECT_EQ(g_pFunctionManager->ServiceExists(u"behave_good/Ping"), 0);
    // Shutdown leaves no backup of the settings file.
    EXPECT_FALSE(QFile::exists(SettingsFile() + QStringLiteral(".bak")));
}
