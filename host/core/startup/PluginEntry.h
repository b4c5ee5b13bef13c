#pragma once

#include "zaq/zaqPlugin.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class CLibrary;

// One plug-in library found in a plug-in folder: its path, the copy of its information record and its state, and,
// while it is loaded, the library and its three entry points. User-interface thread only.
class CPluginEntry
{
public:
    static constexpr int kInactive = 1; // known, library not loaded
    static constexpr int kLoaded = 2;   // library loaded and described, not running
    static constexpr int kRunning = 3;  // pluginLoad answered 0
    static constexpr int kError = 4;    // the library could not be loaded, or an entry point is missing

    CPluginEntry();
    ~CPluginEntry();

    CPluginEntry(const CPluginEntry&) = delete;
    CPluginEntry& operator=(const CPluginEntry&) = delete;

    // Stores the path and loads the library.
    int LoadFrom(const QString& libraryPath);
    // 1 when the library was loaded and has all three entry points (state 2), else 0 (state 4, or unchanged when
    // the entry was not inactive).
    int Load();
    // 1 when the plug-in runs after the call, 0 when it refused, threw, or could not be loaded.
    int Start(int32_t reason, const zaqHostTable* hostTable);
    // Stops a running plug-in (pluginUnload) and releases the library of a loaded one.
    void Stop(int32_t reason);
    // Releases the library without calling pluginUnload; 1 when one was released. Whatever services and hooks the
    // library's code still has registered are removed first, so nothing can call into the released code.
    int Unload();

    int GetState() const { return m_nState; }
    // The loader's message of the last failed load, or empty.
    QString LastError() const { return m_strLastError; }
    // The loaded library's module handle, or null.
    const void* Module() const;

    // Removes what protocol accounts a module left registered and answers how many; set by the protocol registry
    // while it exists, so that releasing a library never leaves an account whose callbacks point into it.
    using AccountRemover = std::function<int(const void* module)>;
    static void SetAccountRemover(AccountRemover remover);
    // Removes the option pages a module registered or whose procedure lies in its code; set by the options window
    // while it exists.
    using OptionsPageRemover = std::function<void(const void* module)>;
    static void SetOptionsPageRemover(OptionsPageRemover remover);
    // Removes the contact properties pages whose procedure lies in a module's code, static or in an open window; set
    // by the properties windows' manager while it exists.
    using PropertyPageRemover = std::function<void(const void* module)>;
    static void SetPropertyPageRemover(PropertyPageRemover remover);
    // Removes the menu items a module owns or whose procedure lies in its code; set by the menu registry while it
    // exists.
    using MenuItemRemover = std::function<void(const void* module)>;
    static void SetMenuItemRemover(MenuItemRemover remover);
    // Makes open popups forget procedures that lie in a module's code; set by the popup notifications while they
    // exist.
    using PopupProcForgetter = std::function<void(const void* module)>;
    static void SetPopupProcForgetter(PopupProcForgetter forgetter);
    // Makes open conferences forget procedures that lie in a module's code; set by the conference manager while it
    // exists.
    using ConferenceProcForgetter = std::function<void(const void* module)>;
    static void SetConferenceProcForgetter(ConferenceProcForgetter forgetter);
    // Removes the SMS transports whose procedures lie in a module's code and answers how many; set by the SMS
    // transport registry while it exists.
    using SmsTransportRemover = std::function<int(const void* module)>;
    static void SetSmsTransportRemover(SmsTransportRemover remover);

    // What the plug-ins page and the automatic update read: where the library lies and the copy of its record.
    QString path;
    int priority = 0; // of the folder it came from: 1 program, 2 data root, 3 "zaq.ini"
    QString name;
    QString fileName;    // the path's last part
    QString description; // the loader's message when loading failed
    QString rights;
    QString author;
    QString authorEmail;
    QString webPage;
    QString updateUrl;
    uint64_t reservedVersion = 0;
    uint64_t version = 0;
    uint32_t type = 0;
    zaqAboutProc aboutProc = nullptr;

private:
    QStringList MissingExports() const;
    void CopyInfo(const zaqPluginInfo& info);
    void RemoveLeftovers();

    zaqQueryPlugInfoProc m_pQueryPlugInfo = nullptr;
    zaqPluginLoadProc m_pPluginLoad = nullptr;
    zaqPluginUnloadProc m_pPluginUnload = nullptr;
    std::unique_ptr<CLibrary> m_pModule;
    int m_nState = kInactive;
    QString m_strLastError;
};

// The text of an entry state, as the plug-ins page shows it.
QString PluginStateText(int state);
