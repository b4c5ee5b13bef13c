/*
 * Keeps the program's single update object and its user-interface bridge in globals, and connects
 * the updater to the rest of the program. createAutoUpdater builds both once under g_updateLock.
 * It reads the addresses from user settings and the public key from the program folder.
 * MakeServices turns logging into CLogSink calls and routes each dialog through
 * CUpdateUiCalls::Run. startAutoUpdate reads the schedule settings, refuses to run without a key,
 * records the time and starts the updater on the manifest list; destroyAutoUpdater detaches both
 * globals and stops the thread outside the lock.
 */
#include "AutoUpdateService.h"

#include "HostVersion.h"
#include "HttpDownloadDlg.h"
#include "LogSink.h"
#include "PluginManager.h"
#include "SettingsStore.h"
#include "UpdateCheck.h"
#include "UpdateUiCalls.h"
#include "WndUpdateInfo.h"

#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QSettings>

#include <memory>
#include <mutex>

#include <sys/utsname.h>

namespace {

const QString kTag = QStringLiteral("AUPD");
const QString kKeyFile = QStringLiteral("update-key.pem");

// Held while g_pAutoUpdater and g_pUiCalls are set or cleared, so creation happens once and
// destruction detaches both pointers together.
std::mutex g_updateLock;
CAutoUpdater* g_pAutoUpdater = nullptr;
CUpdateUiCalls* g_pUiCalls = nullptr;

// The running kernel's release string, or an empty string when uname fails; it goes
// percent-encoded into the main manifest address as the o key.
QString KernelRelease()
{
    utsname system = {};
    return uname(&system) == 0 ? QString::fromLocal8Bit(system.release) : QString();
}

// The PEM text of the key file, or an empty array when the file cannot be opened; programFolder
// must end with '/' because the file name is appended directly. An empty key stops every check.
QByteArray ReadKey(const QString& programFolder)
{
    QFile file(programFolder + kKeyFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the native user-scope settings of organisation and application "zaq"; each address falls
// back to its build-time default when its key is absent. machineId is left for the caller to set.
UpdateConfig ReadConfig(const QString& programFolder)
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zaq"),
                             QStringLiteral("zaq"));
    UpdateConfig config;
    config.updateAddress = settings.value(QStringLiteral("Update/Url"), QStringLiteral(ZAQ_UPDATE_URL)).toString();
    config.redirectAddress =
        settings.value(QStringLiteral("Update/RedirectUrl"), QStringLiteral(ZAQ_UPDATE_REDIRECT_URL)).toString();
    config.programFolder = programFolder;
    config.publicKeyPem = ReadKey(programFolder);
    return config;
}

// Shows a modal box and points window at it while it runs; the QPointer turns null when the box is
// destroyed on return. Always returns true.
bool ShowInformation(const QString& text, const QString& title, QPointer<QWidget>& window)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    window = &box;
    box.exec();
    return true;
}

// True only when the change-log dialog ends with IDOK; any other ending declines the download.
bool ConfirmChangelog(const QString& changelog, QPointer<QWidget>& window)
{
    CWndUpdateInfo dialog;
    dialog.m_strChangelog = changelog;
    window = &dialog;
    return dialog.DoModal() == IDOK;
}

// Addresses and files are paired by position, so both lists must have the same length; true only
// on IDOK.
bool RunDownloadDialog(const QStringList& addresses, const QStringList& files, const QString& userAgent,
                       QPointer<QWidget>& window)
{
    CHttpDownloadDlg dialog;
    dialog.m_arrURLs = addresses;
    dialog.m_arrFiles = files;
    dialog.m_strUserAgent = userAgent;
    window = &dialog;
    return dialog.DoModal() == IDOK;
}

// Each dialog lambda captures ui by reference, so the CUpdateUiCalls object must outlive every
// call of the services; createAutoUpdater makes it first and destroyAutoUpdater deletes it after
// the updater.
UpdateServices MakeServices(CUpdateUiCalls& ui)
{
    UpdateServices services;
    services.log = [](const QString& text, int level) { CLogSink::WriteLog(kTag, text, level); };
    // User errors are logged with an empty tag at level -2 instead of under the update tag.
    services.userError = [](const QString& text) { CLogSink::WriteLog(QString(), text, -2); };
    services.information = [&ui](const QString& text, const QString& title) {
        // text and title are copied into the inner lambda, which runs on the user-interface thread
        // while the update thread waits; the result of Run is dropped.
        ui.Run([text, title](QPointer<QWidget>& window) { return ShowInformation(text, title, window); });
    };
    services.confirmChangelog = [&ui](const QString& changelog) {
        return ui.Run([changelog](QPointer<QWidget>& window) { return ConfirmChangelog(changelog, window); });
    };
    services.download = [&ui](const QStringList& addresses, const QStringList& files, const QString& userAgent) {
        return ui.Run(
            [=](QPointer<QWidget>& window) { return RunDownloadDialog(addresses, files, userAgent, window); });
    };
    services.cancel = [&ui] { ui.Cancel(); };
    return services;
}

uint64_t HostVersion()
{
    return ParseUpdateVersion(QString::fromLatin1(kHostVersionText));
}

// One (update address, version) pair per plug-in, in the manager's order, and an empty list when
// no plug-in manager exists; BuildManifestList later drops short or repeated addresses.
std::vector<std::pair<QString, uint64_t>> PluginManifests()
{
    std::vector<std::pair<QString, uint64_t>> manifests;
    if (g_pPluginManager == nullptr)
        return manifests;
    for (int i = 0; i < g_pPluginManager->Count(); ++i) {
        const CPluginEntry& plugin = g_pPluginManager->GetPlugin(i);
        manifests.emplace_back(plugin.updateUrl, plugin.version);
    }
    return manifests;
}

// A check the user asked for says why it cannot run; every check that cannot run logs it.
void ReportMissingKey(const QString& programFolder, bool forced)
{
    CLogSink::WriteLog(
        kTag, QStringLiteral("Update check not run: no %1 in the program folder (%2)").arg(kKeyFile, programFolder), 0);
    if (!forced)
        return;
    QPointer<QWidget> window;
    ShowInformation(QStringLiteral("Nie można sprawdzić uaktualnień: brak klucza (%1), którym podpisane są "
                                   "uaktualnienia tej wersji programu.")
                        .arg(kKeyFile),
                    QStringLiteral("Autoupdate"), window);
}

} // namespace

void createAutoUpdater(const QString& programFolder, const QString& machineId)
{
    const std::lock_guard guard(g_updateLock);
    // A second call keeps the first object and the settings it read.
    if (g_pAutoUpdater != nullptr)
        return;
    // The bridge is created before the services that refer to it.
    g_pUiCalls = new CUpdateUiCalls();
    UpdateConfig config = ReadConfig(programFolder);
    config.machineId = machineId;
    g_pAutoUpdater = new CAutoUpdater(MakeServices(*g_pUiCalls), std::move(config));
}

void startAutoUpdate(int forced)
{
    CAutoUpdater* updater = g_pAutoUpdater;
    // Nothing happens before createAutoUpdater, without the settings store, while a check runs, or
    // after the updater was launched.
    if (updater == nullptr || g_pSettingsStore == nullptr || updater->IsRunning() || updater->IsDone())
        return;
    int32_t disabled = 0;
    g_pSettingsStore->GetInt(QStringLiteral("Update/Disable"), 0, disabled);
    int64_t last = 0;
    // A missing "Update/Last" leaves last at 0, so the first unforced check is due at once.
    g_pSettingsStore->GetInt64(QStringLiteral("Update/Last"), last);
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    // E.g. last 1000 and now 11800 give 10800 seconds, which is due, while now 11799 is not; a
    // forced call is due even with "Update/Disable" set.
    if (!IsUpdateCheckDue(forced != 0, disabled, last, now))
        return;
    // No time is recorded on this path, so every later due call reports the missing key again.
    if (updater->Config().publicKeyPem.isEmpty()) {
        ReportMissingKey(updater->Config().programFolder, forced != 0);
        return;
    }
    // Stamped before the thread starts, so even a check that fails waits the full interval before
    // the next unforced one.
    g_pSettingsStore->SetInt64(QStringLiteral("Update/Last"), now);
    int32_t ask = 0;
    g_pSettingsStore->GetInt(QStringLiteral("Update/AskBeforeDownload"), 0, ask);

    const UpdateConfig& config = updater->Config();
    const QString main = MainManifestAddress(config.updateAddress, config.machineId, KernelRelease(),
                                             QString::fromLatin1(kHostVersionText));
    CLogSink::WriteLog(kTag, QStringLiteral("Initializing auto-update procedure"), 5);
    g_pUiCalls->Reset();
    // Start refuses again if a check began in the meantime or the key is empty.
    updater->Start(BuildManifestList(main, HostVersion(), PluginManifests()), forced != 0, ask != 0);
}

void destroyAutoUpdater()
{
    // The update object goes before the calls its services use.
    std::unique_ptr<CUpdateUiCalls> ui;
    std::unique_ptr<CAutoUpdater> updater;
    {
        const std::lock_guard guard(g_updateLock);
        updater.reset(std::exchange(g_pAutoUpdater, nullptr));
        ui.reset(std::exchange(g_pUiCalls, nullptr));
    }
    // Stop joins the update thread while ui still exists, so a thread waiting in a dialog call is
    // cancelled through it and can end.
    if (updater)
        updater->Stop();
}
