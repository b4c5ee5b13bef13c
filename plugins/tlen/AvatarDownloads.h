#pragma once

#include "inet/WinInet.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// Contacts' avatars fetched from the avatar server into the cache folder ".tlenAvatar", one file "L" + MD5 per
// picture. Downloads run on a small pool of workers in the order they were asked for, one at a time per MD5: a contact
// asking for an MD5 already on its way waits for that download and gets the file when it lands. Only a whole 200 body
// of at most kMaxAvatarBytes goes into the cache, written atomically; anything else leaves no file, so the next
// presence asks again.
//
// The MD5 comes from the contact's presence, and any contact can name any MD5, so a picture is kept and shared under
// its MD5 only when it is the MD5 of its bytes. A picture whose bytes have another MD5 is the fetched contact's alone:
// it is kept in a file of that contact and MD5, and every other contact waiting on the download is fetched anew.
//
// Start and Stop run on the user-interface thread, and the workers start the new downloads of the contacts a picture
// was not theirs for; the workers call `apply` for each contact of a finished download, from their own thread. Stop
// ends the requests in progress and returns once every worker has ended.
class CAvatarDownloads
{
public:
    // Hands a cached file to the contact list: (contact id, file).
    using ApplyProc = std::function<void(const QString& contactId, const QString& file)>;

    CAvatarDownloads(QString cacheFolder, QString avatarUrl, ApplyProc apply);
    ~CAvatarDownloads();

    CAvatarDownloads(const CAvatarDownloads&) = delete;
    CAvatarDownloads& operator=(const CAvatarDownloads&) = delete;

    // `contactId` is the full id (user@server); the token is the one the server gave last. A value of `md5` other
    // than 32 hexadecimal digits starts nothing and is logged.
    void StartAvatarDownload(const QString& contactId, const QString& md5, const QString& type, const QString& token);
    void Stop();

    // The cache file of an MD5 text.
    static QString CacheFile(const QString& cacheFolder, const QString& md5);
    // The cache file of a contact's picture whose bytes are not those of its MD5 text.
    static QString ContactCacheFile(const QString& cacheFolder, const QString& md5, const QString& contactId);
    // "UID[%s]: %s" with the tag "TLAV".
    static void AvatarLog(const QString& user, const QString& status, int level);

    static constexpr int kWorkers = 3;
    static constexpr qint64 kMaxAvatarBytes = 1024 * 1024;

private:
    struct Job
    {
        QString md5;
        QString type;
        QString token;
        QString owner; // the contact whose picture is fetched
        std::vector<QString> contacts;
    };

    void Work();
    void Download(const Job& job);
    // The job's contacts at the moment it ends; later askers start a new job.
    std::vector<QString> Finish(const QString& md5);
    // Ends the job with a file of its MD5 for all its contacts, or with the owner's own file for the owner alone.
    void ApplyToAll(const Job& job, const QString& file);
    void ApplyToOwner(const Job& job, const QString& file);
    HINTERNET OpenSession();
    void CloseSession(HINTERNET internet);

    const QString m_cacheFolder;
    const QString m_avatarUrl;
    const ApplyProc m_apply;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::map<QString, std::shared_ptr<Job>> m_jobs; // queued or running, by MD5
    std::set<HINTERNET> m_sessions;                 // of the running downloads, closed by Stop
    int m_idleWorkers = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};
