/*
 * Holds one plug-in library through its life. Load opens the library, resolves three exports and
 * copies the plug-in's info record; Start calls the load export and Stop calls the unload export,
 * then releases the library. Unload releases the library after RemoveLeftovers has swept
 * everything the plug-in registered with the host. The state runs kInactive, kLoaded, kRunning,
 * with kError after a failed load. The removal callbacks are process-wide slots that other parts
 * set, shared by every entry.
 */
#include "PluginEntry.h"

#include "EventManager.h"
#include "FunctionManager.h"
#include "LogSink.h"
#include "TimerManager.h"

#include "sys/Library.h"
#include "mortar/TextConvert.h"

namespace {

// The tag under which this file's log lines are written.
const QString kTag = QStringLiteral("PLGE");

void Log(const QString& text, int level)
{
    CLogSink::WriteLog(kTag, text, level);
}

// Lines meant for the user have no tag.
void TellUser(const QString& text)
{
    CLogSink::WriteLog(QString(), text, -2);
}

} // namespace

CPluginEntry::CPluginEntry() = default;

// Destruction goes straight to Unload, which sweeps leftovers and frees the library but never
// calls the plug-in's unload export; only Stop does that.
CPluginEntry::~CPluginEntry()
{
    Unload();
}

// The path must be stored first, since Load reads it.
int CPluginEntry::LoadFrom(const QString& libraryPath)
{
    path = libraryPath;
    return Load();
}

int CPluginEntry::Load()
{
    // kError counts as not inactive too, so a failed entry refuses to load until Unload puts it
    // back to kInactive.
    if (m_nState != kInactive) {
        Log(QStringLiteral("WARNING: Plugin loaded or running, can't init (") + fileName + u')', 5);
        return 0;
    }
    m_pModule = CLibrary::Load(path, &m_strLastError);
    // Taken even when loading fails, so later log lines can name the file; for a path without '/',
    // lastIndexOf gives -1 and the whole path is kept.
    fileName = path.mid(path.lastIndexOf(u'/') + 1);
    if (m_pModule == nullptr) {
        m_nState = kError;
        return 0;
    }
    m_pQueryPlugInfo = m_pModule->GetProc<zaqQueryPlugInfoProc>(ZAQ_EXPORT_QUERY_PLUG_INFO);
    m_pPluginLoad = m_pModule->GetProc<zaqPluginLoadProc>(ZAQ_EXPORT_PLUGIN_LOAD);
    m_pPluginUnload = m_pModule->GetProc<zaqPluginUnloadProc>(ZAQ_EXPORT_PLUGIN_UNLOAD);
    if (m_pQueryPlugInfo == nullptr || m_pPluginLoad == nullptr || m_pPluginUnload == nullptr) {
        // The list of missing exports must be built before Unload, which clears the export
        // pointers it reads.
        m_strLastError = fileName + QStringLiteral(": missing export ") + MissingExports().join(QStringLiteral(", "));
        Unload();
        // Set after Unload, because Unload resets the state to kInactive.
        m_nState = kError;
        TellUser(QStringLiteral("UWAGA: Wykryto, iż jeden z punktów wejścia w pluginie nie jest prawidłowy -> (") +
                 path + u')');
        return 0;
    }
    // A null info record leaves the previous descriptive fields as they were.
    if (const zaqPluginInfo* info = m_pQueryPlugInfo(0, 0))
        CopyInfo(*info);
    m_strLastError.clear();
    m_nState = kLoaded;
    return 1;
}

// Names each unresolved export, in a fixed order, for the error text.
QStringList CPluginEntry::MissingExports() const
{
    QStringList missing;
    if (m_pQueryPlugInfo == nullptr)
        missing << QLatin1String(ZAQ_EXPORT_QUERY_PLUG_INFO);
    if (m_pPluginLoad == nullptr)
        missing << QLatin1String(ZAQ_EXPORT_PLUGIN_LOAD);
    if (m_pPluginUnload == nullptr)
        missing << QLatin1String(ZAQ_EXPORT_PLUGIN_UNLOAD);
    return missing;
}

void CPluginEntry::CopyInfo(const zaqPluginInfo& info)
{
    name = FromUtf16(info.name);
    description = FromUtf16(info.description);
    rights = FromUtf16(info.rights);
    author = FromUtf16(info.author);
    authorEmail = FromUtf16(info.authorEmail);
    webPage = FromUtf16(info.webPage);
    updateUrl = FromUtf16(info.updateUrl);
    reservedVersion = info.reservedVersion;
    version = info.version;
    type = info.type;
    // The about procedure is kept as a raw pointer into the library, so it is valid only while the
    // library stays loaded.
    aboutProc = info.aboutProc;
}

// Null when no library is held.
const void* CPluginEntry::Module() const
{
    return m_pModule != nullptr ? m_pModule->Module() : nullptr;
}

// A running entry answers 0; any other state first tries Load, and a failed load leaves the load
// export null, which ends the call here.
int CPluginEntry::Start(int32_t reason, const zaqHostTable* hostTable)
{
    if (m_nState == kRunning)
        return 0;
    if (m_nState != kLoaded) {
        Log(QStringLiteral("WARNING: Plugin not loaded, auto-load (") + fileName + u')', 5);
        Load();
    }
    if (m_pPluginLoad == nullptr) {
        Log(QStringLiteral("WARNING: Can't load, loading error (") + fileName + u')', 5);
        return 0;
    }
    // Starts as a refusal, so a load export that throws is handled like one that returned nonzero:
    // the entry stays loaded and Start answers 0.
    int32_t result = 1;
    try {
        result = m_pPluginLoad(reason, hostTable);
    } catch (...) {
        TellUser(QStringLiteral("Wyjątek krytyczny w funkcji ładującej wtyczki, zalecany jest restart."));
    }
    // A plug-in accepts with 0; any other value is a refusal, after which its library remains
    // loaded.
    if (result != 0) {
        m_nState = kLoaded;
        return 0;
    }
    Log(QStringLiteral("\tINFO: Plugin ") + fileName + QStringLiteral(" up & running"), 5);
    m_nState = kRunning;
    return 1;
}

// A running entry gets its unload export called before release; a loaded one is released without
// it; inactive and failed entries are left as they are.
void CPluginEntry::Stop(int32_t reason)
{
    if (m_nState == kRunning) {
        try {
            m_pPluginUnload(reason);
        } catch (...) {
            TellUser(QStringLiteral("Uwaga: Wyjątek krytyczny w funkcji wyłączającej plugin."));
        }
        m_nState = kLoaded;
        Unload();
        return;
    }
    if (m_nState == kLoaded)
        Unload();
}

// The state is reset even when no library is held, which is how an entry leaves kError; the answer
// is 1 only when a library was actually released.
int CPluginEntry::Unload()
{
    m_nState = kInactive;
    if (m_pModule == nullptr)
        return 0;
    // Must run before the library is freed, because the removers identify the plug-in by its
    // module handle.
    RemoveLeftovers();
    m_pModule.reset();
    m_pQueryPlugInfo = nullptr;
    m_pPluginLoad = nullptr;
    m_pPluginUnload = nullptr;
    return 1;
}

namespace {

// A function-local static shared by all entries; it stays empty until its setter runs, and an
// empty slot is simply skipped.
CPluginEntry::AccountRemover& AccountRemoverSlot()
{
    static CPluginEntry::AccountRemover s_remover;
    return s_remover;
}

} // namespace

// Replaces the callback for every entry; an empty function turns that removal off.
void CPluginEntry::SetAccountRemover(AccountRemover remover)
{
    AccountRemoverSlot() = std::move(remover);
}

namespace {

CPluginEntry::OptionsPageRemover& OptionsPageRemoverSlot()
{
    static CPluginEntry::OptionsPageRemover s_remover;
    return s_remover;
}

} // namespace

void CPluginEntry::SetOptionsPageRemover(OptionsPageRemover remover)
{
    OptionsPageRemoverSlot() = std::move(remover);
}

namespace {

CPluginEntry::PropertyPageRemover& PropertyPageRemoverSlot()
{
    static CPluginEntry::PropertyPageRemover s_remover;
    return s_remover;
}

} // namespace

void CPluginEntry::SetPropertyPageRemover(PropertyPageRemover remover)
{
    PropertyPageRemoverSlot() = std::move(remover);
}

namespace {

CPluginEntry::MenuItemRemover& MenuItemRemoverSlot()
{
    static CPluginEntry::MenuItemRemover s_remover;
    return s_remover;
}

} // namespace

void CPluginEntry::SetMenuItemRemover(MenuItemRemover remover)
{
    MenuItemRemoverSlot() = std::move(remover);
}

namespace {

CPluginEntry::PopupProcForgetter& PopupProcForgetterSlot()
{
    static CPluginEntry::PopupProcForgetter s_forgetter;
    return s_forgetter;
}

} // namespace

void CPluginEntry::SetPopupProcForgetter(PopupProcForgetter forgetter)
{
    PopupProcForgetterSlot() = std::move(forgetter);
}

namespace {

CPluginEntry::ConferenceProcForgetter& ConferenceProcForgetterSlot()
{
    static CPluginEntry::ConferenceProcForgetter s_forgetter;
    return s_forgetter;
}

} // namespace

void CPluginEntry::SetConferenceProcForgetter(ConferenceProcForgetter forgetter)
{
    ConferenceProcForgetterSlot() = std::move(forgetter);
}

namespace {

CPluginEntry::SmsTransportRemover& SmsTransportRemoverSlot()
{
    static CPluginEntry::SmsTransportRemover s_remover;
    return s_remover;
}

} // namespace

void CPluginEntry::SetSmsTransportRemover(SmsTransportRemover remover)
{
    SmsTransportRemoverSlot() = std::move(remover);
}

// A plug-in that leaves an option or properties page, a service, a hook, a menu item, an account, an SMS transport or
// a popup's or conference's procedure behind would have it called after its code is gone; its pages and menu items go
// whenever the library is released, whether it stopped, refused to start or never ran. Its pages go first, while a
// shown page can still close with the services it uses; its hooks go before its accounts, so that removing the
// accounts runs none of its code.
void CPluginEntry::RemoveLeftovers()
{
    const HMODULE module = m_pModule->Module();
    if (OptionsPageRemoverSlot())
        OptionsPageRemoverSlot()(module);
    if (PropertyPageRemoverSlot())
        PropertyPageRemoverSlot()(module);
    // A manager that does not exist counts as having removed nothing.
    const int services = g_pFunctionManager != nullptr ? g_pFunctionManager->RemoveServicesOfModule(module) : 0;
    const int hooks = g_pEventManager != nullptr ? g_pEventManager->UnhookModule(module) : 0;
    const int timers = g_pTimerManager != nullptr ? g_pTimerManager->RemoveModuleTimers(module) : 0;
    if (MenuItemRemoverSlot())
        MenuItemRemoverSlot()(module);
    if (PopupProcForgetterSlot())
        PopupProcForgetterSlot()(module);
    if (ConferenceProcForgetterSlot())
        ConferenceProcForgetterSlot()(module);
    const int transports = SmsTransportRemoverSlot() ? SmsTransportRemoverSlot()(module) : 0;
    if (transports != 0)
        Log(QStringLiteral("WARNING: Plugin %1 (%2) left %3 SMS transport(s) behind, removed")
                .arg(name, fileName)
                .arg(transports),
            0);
    const int accounts = AccountRemoverSlot() ? AccountRemoverSlot()(module) : 0;
    if (accounts != 0)
        Log(QStringLiteral("WARNING: Plugin %1 (%2) left %3 account(s) behind, removed")
                .arg(name, fileName)
                .arg(accounts),
            0);
    // One combined warning, written only when something was left: 2 services, 0 hooks and 1 timer
    // give "left 2 service(s), 0 hook(s) and 1 timer(s) behind".
    if (services == 0 && hooks == 0 && timers == 0)
        return;
    Log(QStringLiteral("WARNING: Plugin %1 (%2) left %3 service(s), %4 hook(s) and %5 timer(s) behind, removed")
            .arg(name, fileName)
            .arg(services)
            .arg(hooks)
            .arg(timers),
        0);
}

// Maps a plug-in state to the text shown to the user; any value outside the four states gets the
// bracketed fallback.
QString PluginStateText(int state)
{
    switch (state) {
    case CPluginEntry::kInactive:
        return QStringLiteral("Nieaktywny");
    case CPluginEntry::kLoaded:
        return QStringLiteral("Załadowany");
    case CPluginEntry::kRunning:
        return QStringLiteral("Uruchomiony");
    case CPluginEntry::kError:
        return QStringLiteral("Błąd");
    default:
        return QStringLiteral("< Błąd >");
    }
}
