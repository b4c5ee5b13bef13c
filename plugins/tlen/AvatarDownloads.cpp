/*
 * Queues avatar downloads by MD5 and runs them on up to kWorkers threads that share the queue, job
 * map, session set and stopping flag under m_lock. StartAvatarDownload merges a contact into a
 * pending job of the same MD5, or queues a new job and wakes or starts a worker. Work pops jobs
 * and runs Download outside the lock. Download tries the shared cache file, then the owner's own
 * file, then the server, and each path ends in Finish, which removes the job and returns its
 * contacts.
 */
#include "AvatarDownloads.h"

#include "AvatarRequest.h"

#include "PluginLog.h"
#include "PrivateFiles.h"
#include "SafeFile.h"
#include "mortar/QueryHttpFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include <pthread.h>

namespace {

constexpr char16_t kTag[] = u"TLAV";
constexpr char16_t kAgent[] = u"Mozilla 3.0 (compatible)";
constexpr DWORD kStatusOk = 200;

const char16_t* Wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

bool IsPictureOf(const QByteArray& bytes, const QString& md5)
{
    // The computed hex is lowercase, so the named MD5 is lowercased too and an uppercase name
    // matches the same bytes.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex() == md5.toLatin1().toLower();
}

bool HoldsPictureOf(const QString& file, const QString& md5)
{
    QFile cached(file);
    // An empty or over-limit file counts as no picture and is fetched again rather than hashed.
    if (!cached.open(QIODevice::ReadOnly) || cached.size() == 0 || cached.size() > CAvatarDownloads::kMaxAvatarBytes)
        return false;
    return IsPictureOf(cached.readAll(), md5);
}

bool IsFilled(const QString& file)
{
    const QFileInfo cached(file);
    // The own file is not hashed: its bytes never matched its MD5, so only its presence and size
    // count.
    return cached.exists() && cached.size() > 0;
}

} // namespace

CAvatarDownloads::CAvatarDownloads(QString cacheFolder, QString avatarUrl, ApplyProc apply)
    : m_cacheFolder(std::move(cacheFolder)), m_avatarUrl(std::move(avatarUrl)), m_apply(std::move(apply))
{
}

CAvatarDownloads::~CAvatarDownloads()
{
    Stop();
}

QString CAvatarDownloads::CacheFile(const QString& cacheFolder, const QString& md5)
{
    // cacheFolder must end with a separator: with "/c/" and MD5 M the file is "/c/.tlenAvatar/LM".
    return cacheFolder + QStringLiteral(".tlenAvatar/L") + md5;
}

// The contact id is hashed, so that any id makes a plain file name.
QString CAvatarDownloads::ContactCacheFile(const QString& cacheFolder, const QString& md5, const QString& contactId)
{
    const QByteArray contact = QCryptographicHash::hash(contactId.toUtf8(), QCryptographicHash::Md5).toHex();
    // The shared name plus "-" and 32 more hex digits, so it can never coincide with a shared
    // file's name.
    return CacheFile(cacheFolder, md5) + u'-' + QString::fromLatin1(contact);
}

void CAvatarDownloads::AvatarLog(const QString& user, const QString& status, int level)
{
    PluginLog(kTag, QStringLiteral("UID[%1]: %2").arg(user, status), level);
}

void CAvatarDownloads::StartAvatarDownload(const QString& contactId, const QString& md5, const QString& type,
                                           const QString& token)
{
    const QString user = AvatarRequest::UserPart(contactId);
    if (!AvatarRequest::IsAvatarMd5(md5)) {
        AvatarLog(user, QStringLiteral("md5 is not 32 hexadecimal digits, no download"), 0);
        return;
    }
    AvatarLog(user, QStringLiteral("SET"), 5);
    std::lock_guard guard(m_lock);
    // m_stopping is never cleared here, so after Stop this object takes no more downloads.
    if (m_stopping)
        return;
    const auto running = m_jobs.find(md5);
    if (running != m_jobs.end()) {
        std::vector<QString>& contacts = running->second->contacts;
        // A contact asking twice for a pending MD5 is recorded once, so apply runs once for it.
        if (std::find(contacts.begin(), contacts.end(), contactId) == contacts.end())
            contacts.push_back(contactId);
        return;
    }
    // The first asker is the owner: its user part goes into the request, and a picture failing the
    // MD5 check is kept for it alone.
    auto job = std::make_shared<Job>(Job{md5, type, token, contactId, {contactId}});
    m_jobs.emplace(md5, job);
    m_queue.push_back(std::move(job));
    // No idle worker and fewer than three threads starts one; otherwise one waiter is woken, and
    // if none waits the job stays queued until a busy worker loops back.
    if (m_idleWorkers == 0 && m_workers.size() < static_cast<size_t>(kWorkers))
        m_workers.emplace_back(&CAvatarDownloads::Work, this);
    else
        m_wake.notify_one();
}

void CAvatarDownloads::Stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        m_queue.clear();
        // Closing a session makes a blocked request fail, so its worker returns from Download and
        // leaves at the next wait.
        for (HINTERNET internet : m_sessions)
            InternetCloseHandle(internet);
        m_sessions.clear();
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        if (worker.joinable())
            worker.join();
    m_workers.clear();
}

void CAvatarDownloads::Work()
{
    pthread_setname_np(pthread_self(), "corvet-avatar");
    std::unique_lock guard(m_lock);
    while (true) {
        // Counts threads in the wait, which StartAvatarDownload uses to choose between waking one
        // and starting another.
        ++m_idleWorkers;
        m_wake.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
        --m_idleWorkers;
        if (m_stopping)
            return;
        std::shared_ptr<Job> job = std::move(m_queue.front());
        m_queue.pop_front();
        // Released during the download so network time does not hold up other workers or new
        // requests.
        guard.unlock();
        Download(*job);
        guard.lock();
    }
}

std::vector<QString> CAvatarDownloads::Finish(const QString& md5)
{
    std::lock_guard guard(m_lock);
    const auto job = m_jobs.find(md5);
    if (job == m_jobs.end())
        return {};
    std::vector<QString> contacts = std::move(job->second->contacts);
    m_jobs.erase(job);
    // The job is removed even when stopping, but its contacts are dropped so apply is not called
    // after Stop.
    return m_stopping ? std::vector<QString>() : contacts;
}

HINTERNET CAvatarDownloads::OpenSession()
{
    HINTERNET internet = InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    std::lock_guard guard(m_lock);
    // Stop cannot close a session opened after it ran, so that session is closed here and the
    // download ends.
    if (internet != nullptr && m_stopping) {
        InternetCloseHandle(internet);
        return nullptr;
    }
    if (internet != nullptr)
        m_sessions.insert(internet);
    return internet;
}

void CAvatarDownloads::CloseSession(HINTERNET internet)
{
    std::lock_guard guard(m_lock);
    // Only a handle still in the set is closed here; one Stop already closed is not closed twice.
    if (m_sessions.erase(internet) != 0)
        InternetCloseHandle(internet);
}

void CAvatarDownloads::ApplyToAll(const Job& job, const QString& file)
{
    for (const QString& contact : Finish(job.md5))
        m_apply(contact, file);
}

void CAvatarDownloads::ApplyToOwner(const Job& job, const QString& file)
{
    for (const QString& contact : Finish(job.md5)) {
        // Finish has removed the job, so each other contact starts a job of its own with itself as
        // owner.
        if (contact == job.owner)
            m_apply(contact, file);
        else
            StartAvatarDownload(contact, job.md5, job.type, job.token);
    }
}

// The file name comes from an MD5 of 32 hexadecimal digits only, and only a whole answer lands in it.
void CAvatarDownloads::Download(const Job& job)
{
    const QString user = AvatarRequest::UserPart(job.owner);
    const QString shared = CacheFile(m_cacheFolder, job.md5);
    const QString own = ContactCacheFile(m_cacheFolder, job.md5, job.owner);
    MakePrivateFolder(m_cacheFolder + QStringLiteral(".tlenAvatar"));
    if (HoldsPictureOf(shared, job.md5)) {
        AvatarLog(user, QStringLiteral("CACHE HIT"), 5);
        ApplyToAll(job, shared);
        return;
    }
    if (IsFilled(own)) {
        AvatarLog(user, QStringLiteral("CACHE HIT"), 5);
        ApplyToOwner(job, own);
        return;
    }
    HINTERNET internet = OpenSession();
    // Without a session the job ends with no apply; waiting contacts get nothing until a later
    // presence asks again.
    if (internet == nullptr) {
        AvatarLog(user, QStringLiteral("ERROR"), 5);
        Finish(job.md5);
        return;
    }
    AvatarLog(user, QStringLiteral("CACHE MISS, downloading"), 5);
    const QUrl server(m_avatarUrl);
    const QString host = server.host();
    // Only the host and port of the avatar URL are used, port 80 when none is given; the path
    // comes from DownloadObject.
    HINTERNET connection = InternetConnectW(internet, Wide(host), INTERNET_PORT(server.port(80)), nullptr, nullptr,
                                            INTERNET_SERVICE_HTTP, 0, 0);
    QByteArray body;
    DWORD status = 0;
    const bool answered =
        connection != nullptr &&
        queryHTTPFile(connection, AvatarRequest::DownloadObject(user, job.type, job.token), QStringLiteral("GET"),
                      QString(), QString(), nullptr, 0, nullptr, &body, INTERNET_FLAG_RELOAD, &status);
    if (connection != nullptr)
        InternetCloseHandle(connection);
    CloseSession(internet);
    // An empty or failed body simply does not match, so it is never shareable.
    const bool shareable = IsPictureOf(body, job.md5);
    if (!answered) {
        AvatarLog(user, QStringLiteral("ERROR"), 5);
    } else if (status != kStatusOk) {
        AvatarLog(user, QStringLiteral("HTTP Error: %1").arg(status), 0);
    } else if (body.isEmpty() || body.size() > kMaxAvatarBytes) {
        AvatarLog(user, QStringLiteral("ERROR (%1 bytes, not taken)").arg(body.size()), 0);
    } else if (!WriteFileAtomically(shareable ? shared : own, body)) {
        AvatarLog(user, QStringLiteral("ERROR (FILE)"), 5);
    } else if (shareable) {
        AvatarLog(user, QStringLiteral("DOWNLOADED"), 5);
        ApplyToAll(job, shared);
        return;
    } else {
        AvatarLog(user, QStringLiteral("DOWNLOADED, not the picture of its md5: kept for this contact only"), 5);
        ApplyToOwner(job, own);
        return;
    }
    // Each failure ends here, removing the job so the next presence for this MD5 starts a new one.
    Finish(job.md5);
}
