/*
 * Runs address detection on worker threads kept in a list. Detect reaps finished runs and starts a
 * new one. Work opens an internet handle, asks the echo URL and stores an accepted answer. Stop
 * closes every open handle and joins the runs. The runs, their handles and finished flags, the
 * address and the stopping flag are all read and written under m_lock.
 */
#include "AddressDetector.h"

#include "EchoAnswer.h"
#include "PluginLog.h"

#include "mortar/QueryFileData.h"

#include <pthread.h>

namespace {

constexpr char16_t kTag[] = u"NTSV";

} // namespace

CAddressDetector::CAddressDetector(QString echoUrl) : m_echoUrl(std::move(echoUrl)) {}

CAddressDetector::~CAddressDetector()
{
    Stop();
}

void CAddressDetector::Detect()
{
    // Called before taking m_lock because ReapFinished locks it itself, and std::mutex is not
    // recursive.
    ReapFinished();
    std::lock_guard guard(m_lock);
    if (m_stopping)
        return;
    // A std::list keeps this Run at a fixed address while other runs are erased, so the reference
    // handed to the thread stays valid.
    Run& run = m_runs.emplace_back();
    run.thread = std::thread(&CAddressDetector::Work, this, std::ref(run));
}

void CAddressDetector::Stop()
{
    std::list<Run> runs;
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        for (Run& run : m_runs) {
            if (run.internet != nullptr) {
                InternetCloseHandle(run.internet);
                run.internet = nullptr;
            }
        }
        // The joins happen after the lock is released: each Work takes m_lock before it ends, so
        // joining while holding it would deadlock.
        runs.splice(runs.end(), m_runs);
    }
    for (Run& run : runs)
        run.thread.join();
    std::lock_guard guard(m_lock);
    m_stopping = false;
}

QString CAddressDetector::Address() const
{
    std::lock_guard guard(m_lock);
    return m_address;
}

bool CAddressDetector::Busy() const
{
    std::lock_guard guard(m_lock);
    for (const Run& run : m_runs)
        if (!run.finished)
            return true;
    return false;
}

void CAddressDetector::ReapFinished()
{
    std::lock_guard guard(m_lock);
    for (auto run = m_runs.begin(); run != m_runs.end();) {
        if (run->finished) {
            run->thread.join();
            run = m_runs.erase(run);
        } else {
            ++run;
        }
    }
}

void CAddressDetector::Work(Run& run)
{
    pthread_setname_np(pthread_self(), "linkfold-detect");
    PluginLog(kTag, QStringLiteral("NetDetect, detecting our external IP"), 5);
    HINTERNET internet = InternetOpenW(u"zaq", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    {
        // A Stop that came before the handle existed could not close it: the run asks nothing then.
        std::lock_guard guard(m_lock);
        if (m_stopping && internet != nullptr) {
            InternetCloseHandle(internet);
            internet = nullptr;
        }
        run.internet = internet;
    }
    QByteArray answer;
    QString address;
    const bool taken =
        internet != nullptr && queryFileData(internet, m_echoUrl, answer) && AcceptEchoAnswer(answer, address);
    {
        std::lock_guard guard(m_lock);
        // Stop may already have closed and cleared the handle; only a handle that is still set is
        // closed here.
        if (run.internet != nullptr)
            InternetCloseHandle(run.internet);
        run.internet = nullptr;
        if (taken)
            m_address = address;
    }
    if (taken)
        PluginLog(kTag, QStringLiteral("Our external IP is: ") + address, 2);
    else
        PluginLog(kTag, QStringLiteral("Some problems, ups?"), 5);
    std::lock_guard guard(m_lock);
    run.finished = true;
}
