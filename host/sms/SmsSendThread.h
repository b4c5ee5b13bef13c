#pragma once

#include "SmsTransportEntry.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QObject;

// What one send is made of: the recipients text as the user wrote it, the message, a copy of the transport, the
// profile's Base64 data and whether delivered messages go into the archive.
struct SmsSendRequest
{
    QString recipients;
    QString text;
    CSmsTransportEntry transport;
    QString config;
    bool archive = true;
};

// What a send tells its window. Each runs on the receiver's thread as a queued call; the sending thread never waits
// for them. The receiver outlives the send's thread object, whose destruction waits for the thread.
struct SmsSendEvents
{
    std::function<void(const QString& text, bool append)> log;
    std::function<void(const QString& text)> error;
    // The last answer of the transport; -1 when it was never called. The thread has ended or is about to.
    std::function<void(int result)> finished;
};

// Stores one delivered message; runs on the sending thread.
using SmsArchiveWriter = std::function<void(const QString& number, const QString& text)>;

// One send on a thread of its own: calls the transport's send procedure and calls again after each answer 1, until
// it answers anything else or the send is ended; then archives the recipients the transport marked delivered.
// Created, ended and destroyed on the user-interface thread; destroying it ends the send and waits for the thread.
// Every running send is listed, so that a transport's removal or the shutdown can end and wait for its sends.
class CSmsSendThread
{
public:
    static constexpr int kRetryDelayMs = 4000;

    CSmsSendThread(SmsSendRequest request, QObject* receiver, SmsSendEvents events, SmsArchiveWriter archive,
                   int retryDelayMs = kRetryDelayMs);
    ~CSmsSendThread();

    CSmsSendThread(const CSmsSendThread&) = delete;
    CSmsSendThread& operator=(const CSmsSendThread&) = delete;

    void Start();
    // Ends the retries: a wait under way ends at once and the transport is not called again.
    void End();
    void Join();

    // End and wait for every send through that procedure, or every send at all.
    static void EndSendsThrough(zaqSmsSendProc send);
    static void EndAll();

private:
    void Run();
    int CallTransport(zaqSmsJob& job);
    bool WaitBeforeRetry();
    void Post(std::function<void()> call);
    void ArchiveDelivered(const QStringList& recipients, const std::vector<int32_t>& pending);

    SmsSendRequest m_request;
    QObject* m_pReceiver;
    SmsSendEvents m_events;
    SmsArchiveWriter m_archive;
    int m_nRetryDelayMs;

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_bEnded = false;
    std::thread m_thread;
};
