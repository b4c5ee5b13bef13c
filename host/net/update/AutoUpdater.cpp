/*
 * Runs one update check on a worker thread. It fetches the manifests and verifies them against the
 * public key, downloads the offered packages and the updater cabinet with their signatures,
 * verifies them again from disk, unpacks them and launches the updater. CAutoUpdater owns the
 * thread, the stop, running and done flags and the shared WinINet handle, while CCheck holds one
 * run's state in a fresh CUpdateFolder. Stop and the stage-1 deadline both close the shared handle
 * under m_internetLock to end the requests in flight. A launched updater sets m_done, after which
 * Start refuses.
 */
#include "AutoUpdater.h"

#include "UpdateDeadline.h"
#include "UpdateFolder.h"
#include "UpdateSignature.h"
#include "UpdateStages.h"
#include "cab/Extract.h"
#include "mortar/QueryFileData.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <map>

const QString CAutoUpdater::kUserAgent = QStringLiteral("Mozilla/5.0 (compatible; ZAQ Update Service 1.0;)");

namespace {

const QString kSignatureSuffix = QStringLiteral(".sig");
const QString kUpdaterCabinet = QStringLiteral("updater.cab");
const QString kUpdaterPath = QStringLiteral("/go/7/");
const QString kCompleted = QStringLiteral("Procedure completed;");

// The address of an update file's detached signature: ".sig" appended to its path.
QString SignatureAddress(const QString& address)
{
    QUrl url(address);
    url.setPath(url.path() + kSignatureSuffix);
    return url.toString();
}

// The whole file, or an empty array when it cannot be opened.
QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// One run of the update thread: the four stages over the manifests, in a private folder of its own.
class CAutoUpdater::CCheck
{
public:
    CCheck(CAutoUpdater& owner, HINTERNET internet, bool askBeforeDownload)
        : m_owner(owner), m_internet(internet), m_askBeforeDownload(askBeforeDownload)
    {
    }

    // The stages run in order and a failing stage ends the run. A stop during stage 1 returns
    // without the completion line, and a timed-out stage 1 downloads nothing even when some
    // manifests offered packages.
    void Run(const std::vector<ManifestEntry>& manifests, bool forced)
    {
        if (!m_folder.IsValid())
            return Log(QStringLiteral("ERROR, no private folder for the update!"), 0);
        CheckManifests(manifests);
        if (Stopping())
            return;
        if (m_timedOut)
            return Log(kCompleted, 0);
        // With nothing to install, only a forced check tells the user; an automatic one just logs
        // completion.
        if (m_downloads.empty()) {
            if (forced)
                m_owner.m_services.information(QStringLiteral("Automatyczna procedura aktualizacji nie znalazła Ci "
                                                              "nic ciekawego co by można zainstalować."),
                                               QStringLiteral("Autoupdate"));
            return Log(kCompleted, 0);
        }
        if (!DownloadPackages() || !ExtractPackages())
            return;
        LaunchTheUpdater();
    }

private:
    bool Stopping() const { return m_owner.m_stop; }
    void Log(const QString& text, int level) const { m_owner.m_services.log(text, level); }

    // Fetches an update file with its signature; true only when the signature holds for its exact bytes at its path.
    bool FetchSigned(const QString& address, QByteArray& data) const
    {
        QByteArray signature;
        // Short-circuits: the signature is requested only after the data arrived, and verification
        // runs only when both arrived.
        return queryFileData(m_internet, address, data) &&
               queryFileData(m_internet, SignatureAddress(address), signature) &&
               VerifyUpdateSignature(UpdateServerPath(address), data, signature, m_owner.m_config.publicKeyPem);
    }

    // Under one deadline: a server that answers slowly enough to pass every idle time-out still ends the check.
    void CheckManifests(const std::vector<ManifestEntry>& manifests)
    {
        Log(QStringLiteral("STAGE 1: Checking for updates..."), 1);
        // Expiry closes the shared handle, which ends the request the loop is blocked in; the
        // deadline's destructor at the end of this method waits for that call to finish.
        const CUpdateDeadline deadline(m_owner.m_config.checkDeadline, [this] { m_owner.CloseInternet(); });
        for (const ManifestEntry& entry : manifests) {
            // Checked before each manifest; a manifest already under way is cut short only by the
            // closed handle.
            if (Stopping() || deadline.Passed())
                break;
            CheckManifest(entry);
        }
        // Read again after the loop, since the deadline may pass during the last manifest.
        if (deadline.Passed()) {
            m_timedOut = true;
            Log(QStringLiteral("ERROR, the check for updates took too long!"), 0);
        }
    }

    void CheckManifest(const ManifestEntry& entry)
    {
        Log(QStringLiteral("Downloading from: ") + entry.address, 6);
        QByteArray text;
        if (!FetchSigned(entry.address, text))
            return Log(QStringLiteral("\tERROR, download failed!"), 5);
        Log(QStringLiteral("\tData downloaded, processing ..."), 6);
        UpdateManifest manifest;
        const UpdateManifest::Error error = UpdateManifest::Read(text, manifest);
        if (error != UpdateManifest::Error::None)
            return Log(UpdateManifest::ErrorLine(error), UpdateManifest::ErrorLevel(error));
        // A manifest signed long ago stays signed: one offering less than what is installed is refused.
        if (entry.installedVersion > manifest.version)
            return Log(QStringLiteral("\tERROR, manifest is older than the installed version!"), 5);
        // Equal versions add nothing; only a strictly newer manifest, e.g. 0x0001000200030005 over
        // an installed 0x0001000200030004, queues its packages.
        if (entry.installedVersion == manifest.version)
            return Log(QStringLiteral("No update needed."), 5);
        for (const UpdatePackage& package : manifest.packages) {
            const QString address = manifest.fileBase + package.cabFile;
            m_downloads.push_back({address, m_folder.DownloadFolder() + package.cabFile, package, false});
            Log(QStringLiteral("\tAdding: ") + address, 6);
        }
        // Manifests with the same heading share one entry, their lines appended in manifest order.
        if (manifest.hasChangelog)
            m_changelog[manifest.changelogHeading] << manifest.changelogLines;
    }

    // Headings in sorted order, CRLF line ends, each line indented by two spaces; without any
    // change log a fixed placeholder text is returned instead of an empty string.
    QString ChangelogText() const
    {
        QString text;
        for (const auto& [heading, lines] : m_changelog) {
            text += heading + QStringLiteral("\r\n");
            for (const QString& line : lines)
                text += QStringLiteral("  ") + line + QStringLiteral("\r\n");
        }
        return text.isEmpty() ? QStringLiteral("Brak danych") : text;
    }

    bool DownloadPackages()
    {
        Log(QStringLiteral("STAGE 2: Downloading needed files"), 1);
        // The updater cabinet always comes last, from the redirect service's fixed path, flagged
        // isUpdater so extraction treats it apart from the packages.
        UpdatePackage updater;
        updater.cabFile = kUpdaterCabinet;
        m_downloads.push_back({m_owner.m_config.redirectAddress + kUpdaterPath,
                               m_folder.DownloadFolder() + kUpdaterCabinet, updater, true});
        // Declining the change log ends the run without a log line.
        if (m_askBeforeDownload && !m_owner.m_services.confirmChangelog(ChangelogText()))
            return false;
        QStringList addresses;
        QStringList files;
        // Each file is paired with its signature, so two packages plus the updater give six
        // addresses and six local files.
        for (const Download& download : m_downloads) {
            addresses << download.address << SignatureAddress(download.address);
            files << download.localFile << download.localFile + kSignatureSuffix;
        }
        if (Stopping() || !m_owner.m_services.download(addresses, files, kUserAgent)) {
            Log(QStringLiteral("ERROR, download failed or user aborted it!"), 0);
            Log(kCompleted, 0);
            return false;
        }
        // The signatures are checked again on the bytes on disk, because the download dialog wrote
        // them; one bad file stops the run before anything is unpacked.
        for (const Download& download : m_downloads) {
            if (!VerifyUpdateSignature(UpdateServerPath(download.address), ReadWhole(download.localFile),
                                       ReadWhole(download.localFile + kSignatureSuffix),
                                       m_owner.m_config.publicKeyPem)) {
                Log(QStringLiteral("ERROR, signature check failed: ") + QFileInfo(download.localFile).fileName(), 0);
                Log(kCompleted, 0);
                return false;
            }
        }
        // A stop during verification ends the run here, before extraction.
        return !Stopping();
    }

    bool ExtractPackages()
    {
        Log(QStringLiteral("STAGE 3: Extracting files"), 1);
        Cabinet::CExtract extract;
        extract.SetLogProc([this](const QString& text) { Log(text, 0); });
        // Only a return of exactly 1 counts as a loaded cabinet API.
        if (extract.LoadCabinetApi() != 1) {
            Log(QStringLiteral("ERROR, problem with FDI API!"), 0);
            return false;
        }
        // Copied into the form ExtractUpdatePackages takes, keeping the isUpdater flag.
        std::vector<UpdateDownload> downloads;
        for (const Download& download : m_downloads)
            downloads.push_back({download.localFile, download.package, download.isUpdater});
        if (!ExtractUpdatePackages(downloads, m_folder, m_owner.m_config.programFolder, extract, m_owner.m_services.log,
                                   m_owner.m_services.userError)) {
            Log(kCompleted, 0);
            return false;
        }
        return !Stopping();
    }

    void LaunchTheUpdater()
    {
        Log(QStringLiteral("STAGE 4: Launching updater"), 1);
        // On success the folder is kept for the updater; otherwise it is removed when the check
        // ends.
        if (LaunchUpdater(m_folder, m_owner.m_config.programFolder))
            m_folder.Keep();
        else
            Log(QStringLiteral("Problem with stage 4, updater did not start"), 0);
        // Set whether or not the launch succeeded, so Start refuses every later check of this
        // object.
        m_owner.m_done = true;
        Log(kCompleted, 0);
    }

    CAutoUpdater& m_owner;
    HINTERNET m_internet;
    bool m_askBeforeDownload;
    CUpdateFolder m_folder;
    bool m_timedOut = false;
    std::vector<Download> m_downloads;
    std::map<QString, QStringList> m_changelog; // lines under each heading, headings in sorted order
};

CAutoUpdater::CAutoUpdater(UpdateServices services, UpdateConfig config)
    : m_services(std::move(services)), m_config(std::move(config))
{
}

CAutoUpdater::~CAutoUpdater()
{
    Stop();
}

bool CAutoUpdater::Start(std::vector<ManifestEntry> manifests, bool forced, bool askBeforeDownload)
{
    // The key is checked here too, so no caller can start a check without one.
    if (m_running || m_done || m_config.publicKeyPem.isEmpty())
        return false;
    // An ended run still leaves a joinable thread, which must be joined before the member is
    // reassigned or std::thread calls std::terminate.
    if (m_thread.joinable())
        m_thread.join();
    m_stop = false;
    // Set before the thread exists, so IsRunning is true as soon as Start returns.
    m_running = true;
    m_thread = std::thread(&CAutoUpdater::Run, this, std::move(manifests), forced, askBeforeDownload);
    return true;
}

void CAutoUpdater::CloseInternet()
{
    // The lock lets Stop, the deadline and the end of Run close the handle at most once between
    // them; whoever comes later finds nullptr.
    const std::lock_guard guard(m_internetLock);
    if (m_internet != nullptr)
        InternetCloseHandle(m_internet);
    m_internet = nullptr;
}

void CAutoUpdater::Stop()
{
    // The flag is set first, so the thread, woken by the closed handle or the cancelled dialog,
    // sees it and does not go on to the next stage.
    m_stop = true;
    CloseInternet();
    if (m_services.cancel)
        m_services.cancel();
    // Also reached from the destructor; after the join no thread uses m_services or m_config.
    if (m_thread.joinable())
        m_thread.join();
}

void CAutoUpdater::Run(std::vector<ManifestEntry> manifests, bool forced, bool askBeforeDownload)
{
    HINTERNET internet = InternetOpenW(reinterpret_cast<const char16_t*>(kUserAgent.utf16()),
                                       INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    {
        const std::lock_guard guard(m_internetLock);
        // A Stop that came before the handle was stored found nullptr and closed nothing, so the
        // fresh handle is closed here and the check is skipped.
        if (m_stop && internet != nullptr) {
            InternetCloseHandle(internet);
            internet = nullptr;
        }
        m_internet = internet;
    }
    if (internet != nullptr) {
        // An exception escaping the thread function would end the program; it is logged at level 0
        // instead.
        try {
            CCheck(*this, internet, askBeforeDownload).Run(manifests, forced);
        } catch (const std::exception& error) {
            m_services.log(QString::fromLocal8Bit(error.what()), 0);
        }
    }
    // Closes the handle unless Stop or the deadline already did; m_running goes false last, after
    // which Start may begin a new check.
    const std::lock_guard guard(m_internetLock);
    if (m_internet != nullptr)
        InternetCloseHandle(m_internet);
    m_internet = nullptr;
    m_running = false;
}
