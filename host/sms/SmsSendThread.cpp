/*
 * Runs each SMS send on its own thread: Run decodes the profile data, splits the recipients,
 * builds a zaqSmsJob and calls the transport again after each answer 1, reporting to the receiver
 * only through queued calls. A process-wide list under its own mutex holds every constructed send,
 * so EndSendsThrough and EndAll can end and join them. End and WaitBeforeRetry meet through
 * m_lock, m_wake and m_bEnded.
 */
#include "SmsSendThread.h"

#include "LogSink.h"
#include "SmsLog.h"
#include "SmsRecipients.h"

#include "mortar/Base64.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Reported when the transport was never called or when it threw.
constexpr int kFailed = -1;

std::mutex& RunningLock()
{
    static std::mutex s_lock;
    return s_lock;
}

std::vector<CSmsSendThread*>& Running()
{
    static std::vector<CSmsSendThread*> s_running;
    return s_running;
}

// The sends a predicate picks, taken off the list of running sends' lock before they are waited for.
template <typename Pick> std::vector<CSmsSendThread*> RunningSends(Pick pick)
{
    const std::lock_guard<std::mutex> guard(RunningLock());
    std::vector<CSmsSendThread*> picked;
    std::copy_if(Running().begin(), Running().end(), std::back_inserter(picked), pick);
    return picked;
}

// Ending all before joining any lets their retry waits stop together, so the whole wait lasts as
// long as the slowest send, not the sum of them.
void EndAndJoin(const std::vector<CSmsSendThread*>& sends)
{
    for (CSmsSendThread* send : sends)
        send->End();
    for (CSmsSendThread* send : sends)
        send->Join();
}

} // namespace

CSmsSendThread::CSmsSendThread(SmsSendRequest request, QObject* receiver, SmsSendEvents events,
                               SmsArchiveWriter archive, int retryDelayMs)
    : m_request(std::move(request)), m_pReceiver(receiver), m_events(std::move(events)), m_archive(std::move(archive)),
      m_nRetryDelayMs(retryDelayMs)
{
    // Listed before Start, so EndAll also reaches a send not yet started; its Join then finds no
    // thread.
    const std::lock_guard<std::mutex> guard(RunningLock());
    Running().push_back(this);
}

CSmsSendThread::~CSmsSendThread()
{
    // Ending first cuts a retry wait short, so the join waits at most for the transport call under
    // way.
    End();
    Join();
    const std::lock_guard<std::mutex> guard(RunningLock());
    std::erase(Running(), this);
}

void CSmsSendThread::Start()
{
    m_thread = std::thread([this] { Run(); });
}

void CSmsSendThread::End()
{
    {
        // Set under m_lock so WaitBeforeRetry cannot check the flag and then sleep past the
        // notification.
        const std::lock_guard<std::mutex> guard(m_lock);
        m_bEnded = true;
    }
    m_wake.notify_all();
}

void CSmsSendThread::Join()
{
    // Not joinable before Start or after a join, so repeated calls, as from EndAll and then the
    // destructor, do nothing.
    if (m_thread.joinable())
        m_thread.join();
}

void CSmsSendThread::EndSendsThrough(zaqSmsSendProc send)
{
    if (send == nullptr)
        return;
    EndAndJoin(RunningSends([send](const CSmsSendThread* thread) { return thread->m_request.transport.send == send; }));
}

void CSmsSendThread::EndAll()
{
    EndAndJoin(RunningSends([](const CSmsSendThread*) { return true; }));
}

void CSmsSendThread::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(m_pReceiver, std::move(call), Qt::QueuedConnection);
}

void CSmsSendThread::Run()
{
    int result = kFailed;
    if (m_request.transport.send == nullptr) {
        // Posted calls copy m_events instead of capturing this, so they never reach into this
        // object from the receiver's thread.
        Post([events = m_events] {
            events.error(QStringLiteral(
                "Usiłowano wysłać wiadomość przez transport, który nie ustawił adresu funkcji wysyłki."));
        });
        Post([events = m_events, result] { events.finished(result); });
        return;
    }
    const QByteArray data = lutBase64Decode(m_request.config);
    const QStringList recipients = SplitSmsRecipients(m_request.recipients);
    if (recipients.isEmpty()) {
        Post([events = m_events] { events.error(QStringLiteral("Błąd podczas parsowania listy numerów telefonów.")); });
        Post([events = m_events, result] { events.finished(result); });
        return;
    }

    // The pointers point into recipients, which lives until Run returns.
    std::vector<const char16_t*> numbers;
    for (const QString& recipient : recipients)
        numbers.push_back(reinterpret_cast<const char16_t*>(recipient.utf16()));
    // One flag per recipient, starting at 1; those the transport sets to 0 are archived.
    std::vector<int32_t> pending(numbers.size(), 1);
    CSmsLog log([this](const QString& text, bool append) {
        Post([events = m_events, text, append] { events.log(text, append); });
    });
    zaqSmsJob job{};
    job.size = sizeof(zaqSmsJob);
    job.data = reinterpret_cast<const uint8_t*>(data.constData());
    job.dataLength = static_cast<int32_t>(data.size());
    job.transportId = reinterpret_cast<const char16_t*>(m_request.transport.id.utf16());
    job.recipients = numbers.data();
    job.pending = pending.data();
    job.count = static_cast<int32_t>(numbers.size());
    job.text = reinterpret_cast<const char16_t*>(m_request.text.utf16());
    job.logList = &log;

    result = CallTransport(job);
    // Example: answers 1, 1, 0 post retry lines numbered 1 and 2, and finished gets 0; End during
    // a wait stops the loop and finished gets 1.
    for (int retry = 1; result == 1; ++retry) {
        const QString line = QString::asprintf("Wystąpił błąd (%d), ponownie za 4s...", retry);
        Post([events = m_events, line] { events.log(line, false); });
        if (!WaitBeforeRetry())
            break;
        result = CallTransport(job);
    }
    if (m_request.archive)
        ArchiveDelivered(recipients, pending);
    Post([events = m_events, result] { events.finished(result); });
}

// The send procedure is plug-in code: what it throws counts as a failed send.
int CSmsSendThread::CallTransport(zaqSmsJob& job)
{
    try {
        return m_request.transport.send(&job, nullptr, job.count);
    } catch (...) {
        CLogSink::WriteLog(QString(), QStringLiteral("WARNING: SMS transport send procedure failed"), 0);
        return kFailed;
    }
}

// False when the send was ended before or during the wait.
bool CSmsSendThread::WaitBeforeRetry()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // wait_for checks the predicate before sleeping, so a send already ended returns false at
    // once.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(m_nRetryDelayMs), [this] { return m_bEnded; });
}

void CSmsSendThread::ArchiveDelivered(const QStringList& recipients, const std::vector<int32_t>& pending)
{
    if (!m_archive)
        return;
    for (qsizetype index = 0; index < recipients.size(); ++index) {
        if (pending[static_cast<size_t>(index)] == 0)
            m_archive(recipients[index], m_request.text);
    }
}
