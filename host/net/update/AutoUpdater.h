#pragma once

#include "UpdateManifest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// What the update thread asks of the rest of the program. Every procedure is called on the update thread; those that
// show something hand it to the user-interface thread and wait for it, and give up when Cancel() is called.
struct UpdateServices
{
    std::function<void(const QString& text, int level)> log;
    std::function<void(const QString& text)> userError;
    // The "Autoupdate" message box.
    std::function<void(const QString& text, const QString& title)> information;
    // The change log in its dialog; true when the user chose OK.
    std::function<bool(const QString& changelog)> confirmChangelog;
    // Downloads each address into the file of the same position (the download dialog); true when all arrived.
    std::function<bool(const QStringList& addresses, const QStringList& files, const QString& userAgent)> download;
    // Ends a download or a dialog in progress; called from the thread that stops the update.
    std::function<void()> cancel;
};

// Stage 1 (the manifests with their signatures) ends after this long, however slowly the servers answer.
constexpr std::chrono::milliseconds kUpdateCheckDeadline{60000};

// Where a check looks and what it trusts.
struct UpdateConfig
{
    QString updateAddress;   // scheme and host of the update service, e.g. "https://update.example"
    QString redirectAddress; // scheme and host of the redirect service, which hands out the updater cabinet
    QString programFolder;   // ends with '/'
    QString machineId;       // the key of the main manifest's address
    QByteArray publicKeyPem; // every file fetched must be signed with its private key; empty: no check runs
    std::chrono::milliseconds checkDeadline = kUpdateCheckDeadline;
};

// The state of the automatic update: the manifests of one check, the update thread, and the done flag that stops
// every later check once the updater was started. The user-interface thread starts and stops checks; the update
// thread runs the four stages. Stop() tells the thread to end, cancels what it waits for and joins it.
class CAutoUpdater
{
public:
    struct ManifestEntry
    {
        QString address;
        uint64_t installedVersion;
    };

    static const QString kUserAgent;

    CAutoUpdater(UpdateServices services, UpdateConfig config);
    ~CAutoUpdater();
    CAutoUpdater(const CAutoUpdater&) = delete;
    CAutoUpdater& operator=(const CAutoUpdater&) = delete;

    // Starts the thread on the manifests unless a check runs, the updater was started or no key is known; false
    // then. With `askBeforeDownload` the change log is shown and must be confirmed before anything is downloaded.
    bool Start(std::vector<ManifestEntry> manifests, bool forced, bool askBeforeDownload = false);
    void Stop();
    bool IsRunning() const { return m_running; }
    bool IsDone() const { return m_done; }
    const UpdateConfig& Config() const { return m_config; }

private:
    struct Download
    {
        QString address;
        QString localFile;
        UpdatePackage package;
        bool isUpdater = false;
    };
    class CCheck;

    void Run(std::vector<ManifestEntry> manifests, bool forced, bool askBeforeDownload);
    // Closes the WinINet handle of the running check, which ends the requests made through it.
    void CloseInternet();

    UpdateServices m_services;
    UpdateConfig m_config;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_internetLock;
    void* m_internet = nullptr; // the WinINet handle of the running check, closed to end its requests
};
