/*
 * Drives the program's whole life: Run calls InitInstance, runs the event loop only if the start
 * succeeded and no quit came in first, and ends in ExitInstance in every case. InitInstance
 * handles the install and register switches, counts running copies through a shared section and
 * hands over to a copy already running. It then runs CoreStartup (log window, core managers,
 * profile, settings and the modules registered with the modules manager), the main window,
 * options, SMS and plug-ins. The parts share state through globals set as they are made.
 * ExitInstance takes them down in an order where each step still finds what it needs, and launches
 * a restart if one was asked for.
 */
#include "ZAQApp.h"

#include "AboutDlg.h"
#include "AddonInstallerBox.h"
#include "AutoUpdateService.h"
#include "AboutService.h"
#include "ArchiveDatabase.h"
#include "ArchiveStartup.h"
#include "WndArchive.h"
#include "AppPreTranslate.h"
#include "AppStyle.h"
#include "BuiltinImages.h"
#include "ChatStartup.h"
#include "MessageIO.h"
#include "CommandArgService.h"
#include "ConfManager.h"
#include "ContactListServices.h"
#include "CrashReporter.h"
#include "DescriptionManager.h"
#include "DesktopBuses.h"
#include "EventManager.h"
#include "ExtendManager.h"
#include "FileTypes.h"
#include "FunctionManager.h"
#include "GraphEntry.h"
#include "GraphManager.h"
#include "HostMenus.h"
#include "HostOptionPages.h"
#include "HostStatusWindow.h"
#include "HotKeyManager.h"
#include "ImpIDispatch.h"
#include "HostProcTable.h"
#include "ImageErrorBox.h"
#include "LogService.h"
#include "LogSink.h"
#include "MenuManager.h"
#include "MetaManager.h"
#include "ModulesManager.h"
#include "NetLib.h"
#include "NetSettingsServices.h"
#include "OptionsEnvironment.h"
#include "PluginManager.h"
#include "ProfileDialogs.h"
#include "ProfileManager.h"
#include "PropertiesManager.h"
#include "ProtocolManager.h"
#include "SecondStart.h"
#include "SettingsServices.h"
#include "SettingsStore.h"
#include "SmsController.h"
#include "SmsTransportManager.h"
#include "WndPropExtra.h"
#include "SharedSection.h"
#include "SpellChecker.h"
#include "StatesMapper.h"
#include "ThemeParser.h"
#include "TimerManager.h"
#include "TraySupport.h"
#include "UiSettings.h"
#include "UpdateTimerCounter.h"
#include "WndLogWindow.h"
#include "WndProtoConsole.h"
#include "WndWarnCert.h"
#include "WndOptions.h"
#include "WndFileTransfers.h"
#include "FileTransferServices.h"
#include "WndWarnings.h"
#include "ZAQDlg.h"
#include "mortar/Sha1.h"

#include "dozer/Dozer.h"
#include "sys/CommandLine.h"
#include "sys/Module.h"
#include "sys/OwnEnvironment.h"
#include "sys/Process.h"
#include "sys/QuitSignal.h"
#include "sys/WindowClassServer.h"
#include "sys/XdgDirs.h"
#include "YesNoBox.h"
#include "ProgramExit.h"

#include <QEventLoop>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <clocale>

#include <pwd.h>
#include <unistd.h>

// Set from the "fullDump" switch and passed to the crash reporter.
bool g_bFullDump = false;
// Set from the "debug" switch; it decides whether the log window is shown at start.
bool g_bDebug = false;
// The SHA-1 of the user and computer names, made in CoreStartup and given to the crash reporter
// and the auto-updater.
QString MachineIdHash;
// Set when the profile choice is cancelled, the password is refused or the image store fails;
// InitInstance then stops.
bool g_bStartupFailed = false;
// Filled by the restart menu action; when non-empty at the end of ExitInstance, that program is
// started detached.
QString g_strRestartPath;

namespace {

const QString kTag = QStringLiteral("MMDL");
// Names the update timer both when it is created and when it is destroyed.
constexpr char16_t kUpdateTimer[] = u"Update/Timer";
// The update timer ticks every 60000 ms, that is once a minute.
constexpr uint32_t kUpdateTimerMs = 60000;
constexpr int kNameBufferSize = 512;
constexpr int kShutdownWaitMs = 100;

// Level 5 is the default; start-up milestones are logged at 0 or 1.
void Log(const QString& text, int level = 5)
{
    CLogSink::WriteLog(kTag, text, level);
}

// The chat theme's sender look-up: the main window's contact-list item of a contact, with its avatar when it has one.
std::optional<ThemeSources::Contact> FindListedSender(const QString& contactId, const QString& netClass)
{
    if (g_pMainWnd == nullptr)
        return std::nullopt;
    const CTreeNode* item = g_pMainWnd->ContactList().FindContact(contactId, netClass);
    if (item == nullptr)
        return std::nullopt;
    // The avatar path goes with the sender only when the item's avatar is valid; otherwise the
    // path is empty.
    return ThemeSources::Contact{item->displayName, item->avatar.IsValid() ? item->avatarPath : QString()};
}

// The display name of the main window's contact-list item of a contact; empty when the list has none.
QString ListedName(const QString& contactId, const QString& netClass)
{
    const CTreeNode* item =
        g_pMainWnd != nullptr ? g_pMainWnd->ContactList().FindContact(contactId, netClass) : nullptr;
    return item != nullptr ? item->displayName : QString();
}

// The listed name of the contact whose mobile number (extended field "cell") is `phoneNumber`.
QString CellOwnerName(const QString& phoneNumber)
{
    QString contactId;
    QString netClass;
    // Empty when there is no extension manager or the field search returns 0. A found contact can
    // still give an empty name if the list has no item for it.
    if (g_pExtendManager == nullptr ||
        g_pExtendManager->FindContactByField(QStringLiteral("cell"), phoneNumber, contactId, netClass) == 0)
        return QString();
    return ListedName(contactId, netClass);
}

// The archive windows' names of contacts.
ArchiveContactNames ListedContactNames()
{
    ArchiveContactNames names;
    names.byContact = ListedName;
    names.byCell = CellOwnerName;
    return names;
}

// The name of the effective user, cut to 511 characters; empty when the system has no entry for
// the id.
QString UserName()
{
    const passwd* user = getpwuid(geteuid());
    return user != nullptr ? QString::fromLocal8Bit(user->pw_name).left(kNameBufferSize - 1) : QString();
}

QString ComputerName()
{
    char name[kNameBufferSize] = {};
    // One byte less than the buffer is passed, so the zero-filled last byte always ends the
    // string, even for a cut name. A failing call gives an empty name.
    if (gethostname(name, sizeof(name) - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

// Polish texts, but numbers keep the C form that every file and log line of the program is written in. Without the
// Polish locale installed the locale stays as it was.
void SetPolishLocale()
{
    if (std::setlocale(LC_ALL, "pl_PL.UTF-8") != nullptr)
        std::setlocale(LC_NUMERIC, "C");
}

// The registry value "ZAQ-Path" under the user's "Software\Qob" key. Written only when it changes: rewriting the file
// waits for the disk at every start.
bool WriteProgramPath(const QString& programDir)
{
    const QString configHome = XdgConfigHome();
    // Without a configuration folder nothing is written and false is returned; the caller only
    // logs it.
    if (configHome.isEmpty())
        return false;
    const QString key = QStringLiteral("ZAQ-Path");
    QSettings registry(configHome + QStringLiteral("/Qob.conf"), QSettings::IniFormat);
    if (registry.value(key).toString() != programDir) {
        registry.setValue(key, programDir);
        registry.sync();
    }
    return registry.status() == QSettings::NoError;
}

void ShowError(const QString& text, const QString& title)
{
    QMessageBox::critical(nullptr, title, text);
}

void ShowInformation(const QString& text, const QString& title)
{
    QMessageBox::information(nullptr, title, text);
}

intptr_t UpdateTimerProc(const zaqTimerEvent* event, intptr_t)
{
    // The counter is static, so it keeps counting across calls. Only tick events count, and an
    // update starts only when Tick answers true. The return is always 0.
    static CUpdateTimerCounter s_counter;
    if (event != nullptr && event->event == zaqTimerTick && s_counter.Tick())
        startAutoUpdate(0);
    return 0;
}

// The window a second start raises: a dialog waiting for the user first, else the main window, else (before the
// main window exists) the log window when it is shown.
QWidget* HandOverWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (g_pMainWnd != nullptr)
        return g_pMainWnd;
    if (g_pLogWindow != nullptr && g_pLogWindow->isVisible())
        return g_pLogWindow;
    return nullptr;
}

} // namespace

// The SHA-1 of the UTF-8 text "user\computer"; for the user "a" on the computer "b" the hashed
// text is "a\b".
QString MakeMachineIdHash(const QString& userName, const QString& computerName)
{
    const QByteArray text = (userName + u'\\' + computerName).toUtf8();
    return lutSHA1(text.constData(), static_cast<size_t>(text.size()));
}

CZAQApp::CZAQApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // Measures from construction; InitInstance logs the elapsed time once the start has finished.
    m_startTick.start();
    ConnectDesktopBusesInBackground();
    setStyle(new CAppStyle);
    InstallQtTranslation();
    InstallCrashReporter(RunningProgramFolder());
    // The program ends when it is told to, not when its last window closes: the log window and the dialogs of the
    // start-up come and go while it runs.
    setQuitOnLastWindowClosed(false);
}

// Qt's own texts (the standard buttons of message boxes, the file dialogs) in the program's language.
void CZAQApp::InstallQtTranslation()
{
    // The translator is owned by the application. It stays installed only when loading succeeds
    // and is deleted otherwise.
    auto* translator = new QTranslator(this);
    // Looks for the "qtbase" file, joined by "_" to the Polish locale name, in Qt's own
    // translation folder.
    if (translator->load(QLocale(QLocale::Polish), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

CZAQApp::~CZAQApp()
{
    // The object it points to is owned by m_pImpIDispatch and dies with the application, so the
    // global is cleared first.
    g_pImpIDispatch = nullptr;
}

int CZAQApp::Run()
{
    // The flag is needed because a quit that comes in before the event loop runs does not stop
    // exec from starting it.
    if (InitInstance() && !m_bQuitRequested)
        m_nExitCode = exec();
    // Runs after a failed or short-cut start too, so the teardown and the copy count always
    // happen.
    return ExitInstance();
}

bool CZAQApp::InitInstance()
{
    g_pModulesManager = new CModulesManager();
    m_commandLine.Parse(CommandLineFromArguments(arguments()));
    m_pImpIDispatch = std::make_unique<CImpIDispatch>();
    g_pImpIDispatch = m_pImpIDispatch.get();

    // Both switches do their one job and return false, so no event loop runs. The installer's
    // result becomes the exit code.
    if (m_commandLine.GetSwitch(QStringLiteral("install")) != 0) {
        m_nExitCode =
            CAddonInstaller(ShowAddonInstallerBox, LogAddonInstallerLine, RunningProgramFolder()).Run(m_commandLine);
        return false;
    }
    if (m_commandLine.GetSwitch(QStringLiteral("register")) != 0) {
        RegisterFileTypes(m_commandLine, ShowInformation, RunningProgramFolder());
        return false;
    }

    m_pSharedSection = std::make_unique<CSharedSection>();
    QString value;
    // The URI type is read only when a URL was given.
    if (m_commandLine.GetSwitch(QStringLiteral("url"), &value) != 0) {
        m_pSharedSection->RecordUrl(value);
        if (m_commandLine.GetSwitch(QStringLiteral("uritype"), &value) != 0)
            m_pSharedSection->RecordUriType(value);
    }

    // The count after this copy's own increment: 1 means no other copy is running. Any other value
    // hands the program path and main-window class to the running copy and ends this start.
    const int32_t copies = m_pSharedSection->IncrementCopies();
    g_bFullDump = m_commandLine.GetSwitch(QStringLiteral("fullDump")) != 0;
    SetCrashReporterFullDump(g_bFullDump);
    if (copies != 1) {
        const QString program = GetModuleFileName(GetProgramModule());
        HandOverToRunningCopy(*m_pSharedSection, program, ShowError, MainWindowClassOf(program));
        return false;
    }

    // From here on this is the running copy. Its window class is registered before CoreStartup so
    // that a later copy finds it during the profile dialogs.
    m_pSharedSection->SetProcessId(GetCurrentProcessId());
    RegisterMainWindowClass();
    // The quit signal goes to RequestQuit, which also covers a quit that arrives before exec.
    m_pQuitSignal = std::make_unique<CQuitSignal>([this] { RequestQuit(); });

    CoreStartup();
    // CoreStartup returns early without a result; the global flag tells whether its start went
    // through.
    if (g_bStartupFailed)
        return false;

    // A failed write of the program path is only logged; the start goes on.
    if (!WriteProgramPath(g_pProfileManager->GetProgramDir()))
        Log(QStringLiteral("Error writing current path into registry"), 0);
    startSpellChecker(*g_pSettingsStore, g_pProfileManager->GetProgramDir());

    // Without a main window Run goes straight to ExitInstance.
    if (!CreateMainWindow())
        return false;
    PrepareOptions();
    StartSms();
    // The list is looked up on every call, so it is null once the main window is gone.
    registerContactListServices([] { return g_pMainWnd != nullptr ? &g_pMainWnd->ContactList() : nullptr; });
    if (g_pMetaManager != nullptr)
        g_pMetaManager->AddAllToContactList();
    // The popup is dropped without tray support. The item's contact is copied into a plain contact
    // id for the tray, and the image is passed only when there is one.
    SetContactPopupProc([](const CGraphEntry* image, const QString& caption, CTreeNode* item, const QString& text) {
        if (g_pTraySupport == nullptr)
            return;
        zaqContactId contact{};
        item->contact.AsContactId(contact);
        g_pTraySupport->ShowContactNotify(image != nullptr ? &image->image : nullptr, caption, &item->avatar, &contact,
                                          text);
    });

    Log(QStringLiteral("Loading plugins"));
    // Plug-ins start only after the main window, options, SMS and contact list services exist.
    g_pPluginManager->StartAll();

    dozerInit(g_pMainWnd, this);

    int32_t startMinimized = 0;
    // A non-zero "Main/StartMinimized" keeps the main window hidden at start.
    g_pSettingsStore->GetInt(QStringLiteral("Main/StartMinimized"), 0, startMinimized);
    if (startMinimized == 0) {
        Log(QStringLiteral("Showing main window"));
        g_pMainWnd->show();
    }

    int32_t autoConnect = 0;
    g_pSettingsStore->GetInt(QStringLiteral("ZAQ/Init/Init"), 0, autoConnect);

    startAutoUpdate(0);

    // The elapsed milliseconds times 0.001 give seconds; for example, 1500 ms is logged as
    // "Startup time: 1.50s".
    Log(QString::asprintf("Startup time: %01.2fs", static_cast<float>(m_startTick.elapsed()) * 0.001f), 1);
    // The connection comes last, after the update start and the start-up time line.
    if (autoConnect != 0)
        AutoConnect();
    return true;
}

void CZAQApp::CoreStartup()
{
    // Runs the core teardown before anything is made.
    ShutdownCore();
    // Read while the windows of the start-up are made; the profile's own theme is looked at when it is known.
    std::shared_ptr<CImagePrefetch> imagePrefetch = StartBuiltinImagePrefetch(RunningProgramFolder());

    g_bDebug = m_commandLine.GetSwitch(QStringLiteral("debug")) != 0;
    // The log window is always made but shown only with the debug switch, and then without taking
    // the focus.
    g_pLogWindow = new CWndLogWindow(g_bDebug);
    g_pLogWindow->Create();
    if (g_bDebug) {
        g_pLogWindow->setAttribute(Qt::WA_ShowWithoutActivating);
        g_pLogWindow->show();
    }

    // The locale and the machine id are set before the first log line of the start.
    SetPolishLocale();
    MachineIdHash = MakeMachineIdHash(UserName(), ComputerName());
    SetCrashReporterMachineId(MachineIdHash);

    Log(QStringLiteral("Startup"), 0);
    CreateFunctionManager();
    Log(QStringLiteral("Function manager initialized"));
    CreateEventManager();
    RegisterLogService();
    Log(QStringLiteral("Event manager initialized"));

    // Every module name given to the registry has seven characters, padded with spaces where
    // shorter. The registry fills the global whose address it is given, and the lines after rely
    // on it.
    g_pModulesManager->Register(new CProfileManager(), QStringLiteral("PlugMan"), &g_pProfileManager);
    g_pModulesManager->Register(new CProtocolManager(), QStringLiteral("ProtMan"), &g_pProtocolManager);
    RegisterTestCommandArgService(m_commandLine);
    g_pProfileManager->LoadProfiles();
    // ChooseProfile has already set the failure flag when it returns false.
    if (!ChooseProfile())
        return;

    // The settings file lives in the chosen profile's folder, so the profile must be chosen first.
    g_pSettingsStore = new CSettingsStore(g_pProfileManager->GetProfileDir() + QStringLiteral("zaq.config"));
    g_pSettingsStore->Load();
    Log(QStringLiteral("Settings loaded"));

    QString password;
    g_pSettingsStore->GetString(QStringLiteral("Main/Squirrel"), QString(), password);
    // A non-empty "Main/Squirrel" means the profile asks for a password; a failed answer ends the
    // start.
    if (!password.isEmpty() && !AskProfilePassword(*g_pProfileManager, *g_pSettingsStore)) {
        g_bStartupFailed = true;
        return;
    }

    g_UiSettings = UiSettings::Read(*g_pSettingsStore);
    RegisterSettingsServices(
        {[] { return g_pProfileManager != nullptr ? g_pProfileManager->GetProfileDir() : QString(); }});

    // The prefetch started at the top is handed to the store here; a failing store ends the start.
    if (!StartImageStore(g_pProfileManager->GetProfileDir(), g_pProfileManager->GetProgramDir(), ShowImageErrorBox,
                         std::move(imagePrefetch))) {
        g_bStartupFailed = true;
        return;
    }

    RegisterNetSettingsServices();

    g_pModulesManager->Register(new CTimerManager(), QStringLiteral("TimeMan"), &g_pTimerManager);
    // The chat theme takes the senders' names and avatars from the main window's contact list
    // through FindListedSender.
    g_pModulesManager->Register(new CThemeParser(QStringLiteral("chatTheme.html"), FindListedSender),
                                QStringLiteral("ThemMan"), &g_pThemeParser);
    g_pModulesManager->Register(new CConfManager(), QStringLiteral("ConfMan"), &g_pConfManager);
    // The network library has no global; the local pointer is kept by the options'
    // clear-certificate action.
    CNetLib* netLib =
        g_pModulesManager->Register(new CNetLib(g_pProfileManager->GetProfileDir()), QStringLiteral("NetLib "));
    netLib->LoadCertCache();
    netLib->SetCertAsker(CWndWarnCert::Ask);
    GetOptionsEnvironment().clearCertCache = [netLib] { netLib->ClearCertCache(); };
    g_pModulesManager->Register(new CTraySupport(), QStringLiteral("TrayMan"), &g_pTraySupport);
    // The router comes from createMessageRouter; ExitInstance removes it before the main window
    // goes.
    g_pModulesManager->Register(createMessageRouter(), QStringLiteral("MsgIO  "));

    registerFileTransferServices([] { return g_pMainWnd != nullptr ? g_pMainWnd->m_pWndFileTransfers : nullptr; });
    Log(QStringLiteral("FTM initialized"));

    createAutoUpdater(g_pProfileManager->GetProgramDir(), MachineIdHash);
    Log(QStringLiteral("Update seq initialized"));

    RegisterHostProcTable();
    Log(QStringLiteral("PAD support initialized"));

    g_pModulesManager->Register(new CPropertiesManager(), QStringLiteral("PropMan"), &g_pPropertiesManager);
    g_pModulesManager->Register(new CMetaManager(g_pProfileManager->GetProfileDir() + QStringLiteral(".db/metac.xml")),
                                QStringLiteral("MetaMan"), &g_pMetaManager);
    g_pModulesManager->Register(
        new CStatesMapper(g_pProfileManager->GetProfileDir() + QStringLiteral(".db/statusMap.xml")),
        QStringLiteral("StatMap"), &g_pStatesMapper);
    if (createArchive(g_pProfileManager->GetProfileDir(), g_pProfileManager->GetProfileName()))
        Log(QStringLiteral("Archive support initialized"));

    // The loader finds the program's own libraries in libs/ through the run path the build gives the program.
    Log(QStringLiteral("Initializing plugin manager..."));
    Log(QStringLiteral("Extra dll path is: \r\n\t") + g_pProfileManager->GetProgramDir() + QStringLiteral("libs/"));

    registerExtraPropertiesPage();
    Log(QStringLiteral("Standard properties initialized"));
    g_pModulesManager->Register(
        new CExtendManager(g_pProfileManager->GetProfileDir() + QStringLiteral(".db/extended.xml")),
        QStringLiteral("Extend "), &g_pExtendManager);

    // Plug-ins are only scanned and given their settings here; InitInstance starts them once the
    // main window exists.
    CreatePluginManager();
    Log(QStringLiteral("Plugin manager initialized, scanning..."));
    g_pPluginManager->ScanAll();
    g_pPluginManager->LoadSettings();
    Log(QStringLiteral("Plugin scan completed"));

    Log(QStringLiteral("Initializing Misc. Functions..."));
    RegisterAboutService();
    g_pModulesManager->Register(
        new CDescriptionManager(g_pProfileManager->GetProfileDir() + QStringLiteral(".db/descs.xml")),
        QStringLiteral("DescMan"), &g_pDescriptionManager);
    Log(QStringLiteral("Misc. Functions Initialized"));

    // The icons are set on the log window only when the graph manager has them.
    if (const QIcon* console = g_pGraphManager->GetIcon(QStringLiteral("Image/Console")))
        g_pLogWindow->setWindowIcon(*console);
    if (const QIcon* warning = g_pGraphManager->GetIcon(QStringLiteral("Image/Warning32")))
        g_pLogWindow->Warnings()->SetImageList({*warning});

    // The fields are the structure size, the timer name, the 60000 ms interval, the callback and
    // 0. The timer is made last here and destroyed first in ExitInstance, by the same name.
    const zaqTimerInfo updateTimer = {sizeof(zaqTimerInfo), kUpdateTimer, kUpdateTimerMs, UpdateTimerProc, 0};
    g_pTimerManager->CreateTimer(&updateTimer);
}

bool CZAQApp::ChooseProfile()
{
    const bool requested = m_commandLine.GetSwitch(QStringLiteral("selectProfile")) != 0;
    // Exactly one profile without the "selectProfile" switch loads index 0. No profiles, several
    // profiles or the switch ask the user.
    if (g_pProfileManager->GetProfiles().size() == 1 && !requested) {
        Log(QStringLiteral("Only one profile, loading as default"));
        g_pProfileManager->SelectProfile(0);
        return true;
    }
    Log(requested ? QStringLiteral("Profile management requested")
                  : QStringLiteral("No profiles detected or multiple profiles found, asking user"));
    const int chosen = ChooseProfileInteractively(*g_pProfileManager);
    // A negative choice means the user cancelled: the start fails and the exit code becomes 1.
    if (chosen < 0) {
        g_bStartupFailed = true;
        PostQuitMessage(1);
        return false;
    }
    g_pProfileManager->SelectProfile(chosen);
    return true;
}

// The status and description the user keeps for the start ("ZAQ/Init/Type", "ZAQ/Init/Desc") on all accounts.
void CZAQApp::AutoConnect()
{
    int32_t status = 7;
    QString description;
    // Without saved values the status is 7, the same value the shutdown sets, and the description
    // is empty.
    g_pSettingsStore->GetInt(QStringLiteral("ZAQ/Init/Type"), 7, status);
    g_pSettingsStore->GetString(QStringLiteral("ZAQ/Init/Desc"), QString(), description);
    Log(QString::asprintf("Auto-connect (T: %d)", status), 1);
    g_pProtocolManager->SetStatusAll(status, description, zaqStatusAutoConnect);
}

// Every account goes unavailable with the current description before the plug-ins stop. The wait keeps the event
// loop turning, so that a protocol's socket can still send its last presence.
void CZAQApp::DisconnectAll()
{
    // Without a protocol registry there is nothing to disconnect and no wait.
    if (g_pProtocolManager == nullptr)
        return;
    if (g_pSettingsStore != nullptr) {
        int32_t save = 1;
        // When "ZAQ/Init/Save" is non-zero (the default is 1), the current description is kept for
        // the next start's AutoConnect.
        g_pSettingsStore->GetInt(QStringLiteral("ZAQ/Init/Save"), 1, save);
        if (save != 0)
            g_pSettingsStore->SetString(QStringLiteral("ZAQ/Init/Desc"), g_pProtocolManager->GetCurrentDescription());
    }
    g_pProtocolManager->SetStatusAll(7, g_pProtocolManager->GetCurrentDescription(), zaqStatusShutdown);
    // The plug-ins get the wait to tell their servers; their events are handled meanwhile, without spinning.
    QEventLoop wait;
    QTimer::singleShot(kShutdownWaitMs, &wait, &QEventLoop::quit);
    wait.exec();
}

// No question opens while the program is taken down: the exit has ended the event loop that a question waits in, and
// one opened now would hold the exit until somebody clicks.
int CZAQApp::ExitInstance()
{
    // The guard lives until the method returns, so it covers the whole teardown.
    const CProgramExit exiting;
    // The update timer goes first, so no tick can start an update during the teardown.
    if (g_pTimerManager != nullptr)
        g_pTimerManager->DestroyTimer(kUpdateTimer);
    DisconnectAll();
    // A plug-in's stop ends the sends through its transports, and removing a transport waits for its sends: waiting
    // for them before the plug-ins stop would wait for whatever the transport awaits (a phone, a server).
    DeletePluginManager();
    CSmsController::EndAllSends();

    if (g_pModulesManager != nullptr)
        g_pModulesManager->RemoveMessageRouter();
    DestroyMainWindow();

    // Dropping the window-class server ends this copy's answers to copies started later.
    m_pMainWindowClass.reset();

    ShutdownCore();

    // The modules manager goes after the core teardown and before the settings are saved.
    delete g_pModulesManager;
    g_pModulesManager = nullptr;

    if (g_pSettingsStore != nullptr) {
        // Any failure to save is swallowed, so the store is still deleted and the later steps run.
        try {
            g_pSettingsStore->Save();
        } catch (...) {
        }
        delete g_pSettingsStore;
        g_pSettingsStore = nullptr;
    }

    shutdownSpellChecker();
    dozerWTSSetHandler(nullptr);
    dozerTerminate();

    m_pQuitSignal.reset();
    // Gives back the count taken in InitInstance; the section is missing only when the install or
    // register switch ended the start.
    if (m_pSharedSection != nullptr)
        m_pSharedSection->DecrementCopies();

    // The restart comes after everything else has been torn down.
    if (!g_strRestartPath.isEmpty())
        StartDetachedWithUserEnvironment(g_strRestartPath, {});
    return m_nExitCode;
}

// The main window object, the menu registry with the host's menus and the hot-key registry, then the window itself.
bool CZAQApp::CreateMainWindow()
{
    Log(QStringLiteral("Creating main window"), 0);
    g_pMainWnd = new CZAQDlg();
    g_pMainWnd->m_pWndFileTransfers = new CWndFileTransfers();
    g_pModulesManager->Register(new CMenuManager(), QStringLiteral("MenuMan"), &g_pMenuManager);
    AddHostMenus(*g_pMenuManager, MenuActions());
    g_pModulesManager->Register(new CHotKeyManager(), QStringLiteral("HotKeyM"), &g_pHotKeyManager);
    // Only key down and key up messages reach the hot-key manager. A message counts as handled
    // when DispatchKey returns more than 0.
    SetAppPreTranslate([](MSG* msg) -> BOOL {
        const bool key = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP;
        return key && g_pHotKeyManager != nullptr && g_pHotKeyManager->DispatchKey(*msg) > 0;
    });
    if (!g_pMainWnd->Create(CZAQDlg::IDD, nullptr)) {
        QMessageBox::critical(nullptr, QStringLiteral("Critical error"),
                              QStringLiteral("Main window creation failed, oro?"));
        return false;
    }
    // The protocol registry gets the menus and the tray only once the window exists;
    // DestroyMainWindow clears both again.
    g_pProtocolManager->SetAccountMenus(g_pMenuManager);
    g_pProtocolManager->SetStatusTray(g_pMainWnd->TrayManager());
    return true;
}

// The options window object with the host's pages; the window itself is made when the user opens it.
void CZAQApp::PrepareOptions()
{
    Log(QStringLiteral("Preparing options interface"));
    OptionsEnvironment& environment = GetOptionsEnvironment();
    // Both actions read the main window when called; applying a look does nothing without it.
    environment.mainWindow = [] { return static_cast<QWidget*>(g_pMainWnd); };
    environment.applyContactListLook = [](const OptionsEnvironment::ContactListLook& look) {
        if (g_pMainWnd == nullptr)
            return;
        CContactCtrl& list = g_pMainWnd->ContactList();
        list.SetTextFont(look.fontSize, false, false, look.fontFace, look.quality);
        list.SetDisplayOptions(static_cast<int>(look.flags), look.descriptionLimit);
    };
    // The options object is made only when missing.
    if (g_pMainWnd->m_pWndOptions == nullptr)
        g_pMainWnd->m_pWndOptions = new CWndOptions();
    AddHostOptionPages(*g_pMainWnd->m_pWndOptions);
}

// The SMS controller and the registry of SMS transports, unless SMS is switched off.
void CZAQApp::StartSms()
{
    int32_t disabled = 0;
    // A non-zero "SMS/Disable" leaves out both the controller and the transport registry.
    g_pSettingsStore->GetInt(QStringLiteral("SMS/Disable"), 0, disabled);
    if (disabled != 0)
        return;
    g_pModulesManager->Register(new CSmsController(), QStringLiteral("SMSCntr"));
    g_pModulesManager->Register(
        new CSmsTransportManager(g_pProfileManager->GetProfileDir() + QStringLiteral("smsProfiles.xml")),
        QStringLiteral("SMSMan "), &g_pSmsTransportManager);
}

void CZAQApp::ShowOptions()
{
    if (g_pMainWnd == nullptr || g_pMainWnd->m_pWndOptions == nullptr)
        return;
    CWndOptions* options = g_pMainWnd->m_pWndOptions;
    // The window is made on first use. After that every call shows it, clears the minimized state,
    // raises it, activates it and gives it the focus.
    if (options->GetSafeHwnd() == nullptr) {
        CLogSink::WriteLog(QStringLiteral("MWND"), QStringLiteral("Creating option window"), 5);
        options->Create(CWndOptions::IDD, nullptr);
    }
    options->ShowWindow(SW_SHOW);
    options->setWindowState(options->windowState() & ~Qt::WindowMinimized);
    options->raise();
    options->activateWindow();
    options->setFocus();
}

// Each part goes on its own: a failure in one leaves the others to run.
void CZAQApp::DestroyOptions()
{
    if (g_pMainWnd == nullptr || g_pMainWnd->m_pWndOptions == nullptr)
        return;
    try {
        if (g_pMainWnd->m_pWndOptions->GetSafeHwnd() != nullptr)
            g_pMainWnd->m_pWndOptions->DestroyWindow();
    } catch (...) {
    }
    try {
        delete g_pMainWnd->m_pWndOptions;
    } catch (...) {
    }
    // The pointer is cleared and the options environment reset even if destroying or deleting
    // threw.
    g_pMainWnd->m_pWndOptions = nullptr;
    ResetOptionsEnvironment();
}

// The plug-ins have stopped, so no transfer thread reaches the rows any more.
void CZAQApp::DestroyFileTransfers()
{
    // Expects a main window, which DestroyMainWindow checks before calling. The pointer is cleared
    // before the window is destroyed, so nothing reaches a half-destroyed window through it.
    CWndFileTransfers* transfers = g_pMainWnd->m_pWndFileTransfers;
    g_pMainWnd->m_pWndFileTransfers = nullptr;
    if (transfers == nullptr)
        return;
    if (transfers->GetSafeHwnd() != nullptr)
        transfers->DestroyWindow();
    delete transfers;
}

// Each part goes on its own: a failure in one leaves the others to run.
void CZAQApp::DestroyMainWindow()
{
    // The key hook and the protocol registry's links to the menus and the tray go first. These
    // steps run even when there is no main window.
    SetAppPreTranslate(nullptr);
    if (g_pProtocolManager != nullptr) {
        g_pProtocolManager->SetAccountMenus(nullptr);
        g_pProtocolManager->SetStatusTray(nullptr);
    }
    m_pProtocolConsole.reset();
    RemoveHostMenus();
    if (g_pMainWnd == nullptr)
        return;
    DestroyOptions();
    DestroyFileTransfers();
    try {
        // The window's state is saved before the window is destroyed.
        g_pMainWnd->SaveState();
    } catch (...) {
    }
    try {
        g_pMainWnd->DestroyWindow();
    } catch (...) {
    }
    try {
        delete g_pMainWnd;
    } catch (...) {
    }
    g_pMainWnd = nullptr;
}

HostMenuActions CZAQApp::MenuActions()
{
    HostMenuActions actions;
    actions.mainWindow = [] { return static_cast<QWidget*>(g_pMainWnd); };
    // The exit is put off with a zero timer, so it happens after the menu handler has returned;
    // the exit code is 0.
    actions.quit = [this] { QTimer::singleShot(0, this, [] { QCoreApplication::exit(0); }); };
    // Only records the program; ExitInstance starts it at the very end.
    actions.requestRestart = [](const QString& program) { g_strRestartPath = program; };
    actions.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    actions.askYesNo = [](const QString& title, const QString& text) { return AskYesNo(g_pMainWnd, title, text); };
    actions.showLogWindow = [] {
        if (g_pLogWindow == nullptr)
            return;
        g_pLogWindow->show();
        g_pLogWindow->raise();
        g_pLogWindow->activateWindow();
    };
    // The console is made on the first request and kept until DestroyMainWindow resets it; later
    // requests only show it.
    actions.showProtocolConsole = [this] {
        if (m_pProtocolConsole == nullptr) {
            CLogSink::WriteLog(QStringLiteral("MWND"), QStringLiteral("Creating console window"), 5);
            m_pProtocolConsole = std::make_unique<CWndProtoConsole>(g_pProtocolManager);
            m_pProtocolConsole->Create();
            // The registry hands the console every raw packet the protocols report.
            if (g_pProtocolManager != nullptr)
                g_pProtocolManager->SetConsole(m_pProtocolConsole.get());
        }
        m_pProtocolConsole->show();
    };
    actions.showOptions = [this] { ShowOptions(); };
    actions.showFileTransfers = [] {
        if (g_pMainWnd != nullptr && g_pMainWnd->m_pWndFileTransfers != nullptr)
            g_pMainWnd->m_pWndFileTransfers->ShowTransfers();
    };
    actions.showArchive = [](const QString& contactId, const QString& netClass) {
        if (g_pArchive != nullptr)
            ShowArchiveWindow(contactId, netClass, *g_pArchive, ListedContactNames());
    };
    actions.showAbout = [] {
        CAboutDlg about;
        about.DoModal();
    };
    // The menu check passes 1, while the start and the timer pass 0.
    actions.checkForUpdates = [] { startAutoUpdate(1); };
    return actions;
}

void CZAQApp::ShutdownCore()
{
    // Runs both at the start of CoreStartup and in ExitInstance. The log window is deleted last,
    // after the function and event managers.
    if (g_pFunctionManager != nullptr)
        g_pFunctionManager->RemoveAboutService();
    destroyAutoUpdater();
    destroyArchive();
    DestroyHostStatusWindow();
    unregisterExtraPropertiesPage();
    DeleteFunctionManager();
    DeleteEventManager();
    delete g_pLogWindow;
    g_pLogWindow = nullptr;
}

// Another copy finds this one by the main window's class. The class answers from the first moment on, so that a copy
// started while the profile dialogs wait for the user finds a window and does not take this copy for a hung one.
void CZAQApp::RegisterMainWindowClass()
{
    // The server calls back into OnMainWindowRequest for every request from another copy.
    m_pMainWindowClass = std::make_unique<CWindowClassServer>(
        [this](const WindowRequest& request) { return OnMainWindowRequest(request); });
    m_pMainWindowClass->Register(MainWindowClassOf(GetModuleFileName(GetProgramModule())));
}

qintptr CZAQApp::OnMainWindowRequest(const WindowRequest& request)
{
    // With no window to hand over, the request is ignored.
    QWidget* window = HandOverWindow();
    if (window == nullptr)
        return 0;
    // Every kind returns 0; Message leaves the window as it is.
    switch (request.kind) {
    case WindowRequest::EKind::Show:
        window->show();
        break;
    case WindowRequest::EKind::Restore:
        window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        break;
    case WindowRequest::EKind::SetForeground:
        window->raise();
        window->activateWindow();
        break;
    case WindowRequest::EKind::Message:
        break;
    }
    return 0;
}

// The flag lets Run skip exec when the signal arrives before the event loop is running.
void CZAQApp::RequestQuit()
{
    m_bQuitRequested = true;
    exit(0);
}

void CZAQApp::PostQuitMessage(int code)
{
    // The code is stored so that ExitInstance returns it as the program's exit code.
    m_nExitCode = code;
    exit(code);
}

// Any exception thrown while an event is handled is logged at level -2 with an empty tag. The
// event is then reported as handled, so the exception does not leave the event loop.
bool CZAQApp::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        CLogSink::WriteLog(QString(),
                           QStringLiteral("Nastąpił nieokreślony wyjątek w procedurze przetwarzania wiadomości."), -2);
        return true;
    }
}
