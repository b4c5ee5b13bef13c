#pragma once

#include "CommandLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QString>

#include <memory>

class CImpIDispatch;
class CQuitSignal;
class CWndProtoConsole;
struct HostMenuActions;
class CSharedSection;
class CWindowClassServer;
struct WindowRequest;

// The program's application object. Its event loop is the user-interface thread's: every window, service, event and
// timer of the host and the plug-ins runs on it unless a worker thread is named. InitInstance starts the program (the
// core start-up, the profile, the plug-ins), ExitInstance takes it down again in the reverse order; ExitInstance
// also runs when InitInstance ends early, and so copes with whatever was never made.
class CZAQApp : public QApplication
{
    Q_OBJECT

public:
    CZAQApp(int& argc, char** argv);
    ~CZAQApp() override;

    // InitInstance, the event loop when it succeeded, ExitInstance; answers the exit code.
    int Run();

    // False when the program is to end without its event loop: a second copy, the "install" or "register" switch, a
    // failed start-up.
    bool InitInstance();
    // Answers the exit code.
    int ExitInstance();

    // Every event passes here before it is delivered. An exception that escapes its handler is logged for the user
    // and the event counts as handled.
    bool notify(QObject* receiver, QEvent* event) override;

    const CCommandLine& GetCommandLine() const { return m_commandLine; }

private:
    void InstallQtTranslation();
    void CoreStartup();
    void ShutdownCore();
    bool ChooseProfile();
    void AutoConnect();
    void DisconnectAll();
    void RegisterMainWindowClass();
    bool CreateMainWindow();
    void DestroyMainWindow();
    void PrepareOptions();
    void StartSms();
    void ShowOptions();
    void DestroyOptions();
    void DestroyFileTransfers();
    HostMenuActions MenuActions();
    qintptr OnMainWindowRequest(const WindowRequest& request);
    void RequestQuit();
    void PostQuitMessage(int code);

    CCommandLine m_commandLine;
    QElapsedTimer m_startTick;
    std::unique_ptr<CSharedSection> m_pSharedSection;
    std::unique_ptr<CWindowClassServer> m_pMainWindowClass;
    std::unique_ptr<CQuitSignal> m_pQuitSignal;
    std::unique_ptr<CWndProtoConsole> m_pProtocolConsole;
    std::unique_ptr<CImpIDispatch> m_pImpIDispatch; // window.external of the views
    bool m_bQuitRequested = false;
    int m_nExitCode = 0;
};

// Process-wide state of the start-up.
extern bool g_bFullDump;         // "fullDump" was given: crash dumps hold the whole memory
extern bool g_bDebug;            // "debug" was given: the log window shows at start and shows debug traces
extern QString MachineIdHash;    // identifies this user on this computer in crash reports
extern bool g_bStartupFailed;    // a start-up step failed; InitInstance ends the start-up
extern QString g_strRestartPath; // the program to start again after shutdown, when not empty

// The SHA-1 text of the UTF-8 form of user name, backslash, computer name.
QString MakeMachineIdHash(const QString& userName, const QString& computerName);
