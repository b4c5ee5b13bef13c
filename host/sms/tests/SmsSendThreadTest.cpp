/*
 * Tests recipient splitting and CSmsSendThread against in-process send procedures. ScriptedSend
 * reaches the test's Script through the global s_script, which SetUp sets and TearDown clears. It
 * records each job, clears pending flags to report deliveries, and returns the scripted answer.
 * Start builds a request with fixed text, transport id and config. It routes the thread's log,
 * error and finished events to fixture fields through the receiver object, and collects archived
 * "number|text" entries under a lock.
 */
#include "RegistryFixture.h"
#include "SmsRecipients.h"
#include "SmsSendThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// What the scripted transport answers, call by call (the last answer repeats), and which recipients each call
// delivers; and what it saw.
struct Script
{
    // Answers are indexed by call number, and the last one repeats for any later call.
    std::vector<int32_t> answers;
    std::vector<std::vector<int>> deliveries;
    bool logProgress = false;

    // The counter is atomic because the send thread increments it while the test thread polls it.
    std::atomic<int> calls{0};
    std::mutex lock;
    // The job pointers are kept to check that every retry receives the same job object.
    std::vector<const zaqSmsJob*> jobs;
    std::vector<std::vector<int32_t>> pendingSeen;
    zaqSmsJob firstJob{};
    QByteArray data;
    QStringList recipients;
    QString text;
    QString transportId;
};

Script* s_script = nullptr;

int32_t ScriptedSend(zaqSmsJob* job, void*, int32_t count)
{
    Script& script = *s_script;
    // Post-increment gives a zero-based call index: the first call is 0.
    const int call = script.calls++;
    {
        const std::lock_guard<std::mutex> guard(script.lock);
        script.jobs.push_back(job);
        // The flags are copied on entry, before this call clears any, so each entry shows what was
        // still pending.
        script.pendingSeen.emplace_back(job->pending, job->pending + count);
        if (call == 0) {
            // Only the first call's fields are copied. Later calls add only to jobs and
            // pendingSeen.
            script.firstJob = *job;
            script.data = QByteArray(reinterpret_cast<const char*>(job->data), job->dataLength);
            for (int index = 0; index < job->count; ++index)
                script.recipients << QString::fromUtf16(job->recipients[index]);
            script.text = QString::fromUtf16(job->text);
            script.transportId = QString::fromUtf16(job->transportId);
        }
    }
    if (script.logProgress) {
        job->logList->add(job->logList, u"Wysyłanie...", 0);
        // Add flag 1 joins " OK" to the previous line, so the fixture's log shows "Wysyłanie...
        // OK" as one line.
        job->logList->add(job->logList, u" OK", 1);
    }
    if (call < static_cast<int>(script.deliveries.size()))
        for (const int index : script.deliveries[call])
            job->pending[index] = 0;
    // For example, with answers {1, 1, 0} call 5 uses index min(5, 2) = 2 and answers 0.
    return script.answers[std::min<size_t>(call, script.answers.size() - 1)];
}

int32_t ThrowingSend(zaqSmsJob*, void*, int32_t)
{
    // The exception escapes into the send thread, which the test below expects to report as result
    // -1.
    throw std::runtime_error("broken transport");
}

// A send with its events recorded on this thread.
class SmsSendThreadTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        s_script = &script;
    }
    void TearDown() override
    {
        s_script = nullptr;
        RegistryFixture::TearDown();
    }

    std::unique_ptr<CSmsSendThread> Start(const QString& recipients, zaqSmsSendProc send = ScriptedSend,
                                          bool archive = true, int retryDelayMs = 20)
    {
        SmsSendRequest request;
        request.recipients = recipients;
        request.text = QStringLiteral("Cześć");
        request.transport.id = QStringLiteral("gsm-id");
        request.transport.send = send;
        request.config = QStringLiteral("QUJD");
        request.archive = archive;
        SmsSendEvents events;
        events.log = [this](const QString& text, bool append) {
            if (append && !logLines.isEmpty())
                logLines.last() += text;
            else
                logLines << text;
        };
        events.error = [this](const QString& text) { errors << text; };
        events.finished = [this](int result) {
            finished = true;
            lastResult = result;
        };
        auto thread = std::make_unique<CSmsSendThread>(
            std::move(request), &receiver, std::move(events),
            [this](const QString& number, const QString& text) {
                const std::lock_guard<std::mutex> guard(archivedLock);
                archived << number + u'|' + text;
            },
            retryDelayMs);
        thread->Start();
        return thread;
    }
    bool WaitFinished(int timeoutMs = 5000)
    {
        // qWaitFor processes events, so the finished event queued for receiver is delivered on
        // this thread.
        return QTest::qWaitFor([this] { return finished; }, timeoutMs);
    }

    Script script;
    QObject receiver;
    QStringList logLines;
    QStringList errors;
    bool finished = false;
    // -2 differs from every result the tests expect, including -1 from a throwing send.
    int lastResult = -2;
    std::mutex archivedLock;
    QStringList archived;
};

} // namespace

TEST(SmsRecipients, SplitAtSemicolonsKeepingBlanksAndDroppingShortAndOverlongPieces)
{
    // 1023 characters is the longest piece kept; a piece of 1024 is dropped.
    const QString longest(1023, u'5');
    struct Case
    {
        QString text;
        QStringList recipients;
    };
    const Case cases[] = {
        {"600111222; 600333444; ", {"600111222", " 600333444"}},
        {"123", {}},
        {"1234", {"1234"}},
        {";;600111222", {"600111222"}},
        {longest + QStringLiteral(";600111222"), {longest, "600111222"}},
        {longest + QStringLiteral("5;600111222"), {"600111222"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitSmsRecipients(c.text), c.recipients) << c.text.left(40).toStdString();
}

TEST_F(SmsSendThreadTest, AnswersOneOneZeroCallThreeTimesWithTheSameJobAndLogTwoRetries)
{
    script.answers = {1, 1, 0};
    // Recipient 0 is delivered on the first call and recipient 2 on the third. Recipient 1 is
    // never delivered, so two numbers are archived.
    script.deliveries = {{0}, {}, {2}};
    auto thread = Start(QStringLiteral("600111222; 600333444; 600555666"));
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(script.calls, 3);
    EXPECT_EQ(lastResult, 0);
    ASSERT_EQ(script.jobs.size(), 3u);
    EXPECT_TRUE(script.jobs[0] == script.jobs[1] && script.jobs[1] == script.jobs[2]);
    EXPECT_EQ(logLines, QStringList({"Wystąpił błąd (1), ponownie za 4s...", "Wystąpił błąd (2), ponownie za 4s..."}));
    EXPECT_EQ(script.pendingSeen[0], (std::vector<int32_t>{1, 1, 1}));
    // On the third call recipient 0 is already cleared, so the thread passes the remaining pending
    // flags along unchanged.
    EXPECT_EQ(script.pendingSeen[2], (std::vector<int32_t>{0, 1, 1})) << "a repeated call sees what is still pending";
    EXPECT_EQ(archived, QStringList({"600111222|Cześć", " 600555666|Cześć"}));
}

TEST_F(SmsSendThreadTest, TheJobCarriesTheDecodedProfileRecipientsAndText)
{
    script.answers = {0};
    script.deliveries = {{0, 1}};
    auto thread = Start(QStringLiteral("600111222; 600333444; "));
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(script.firstJob.size, 96u);
    EXPECT_EQ(script.firstJob.count, 2);
    EXPECT_EQ(script.data, QByteArray("ABC"));
    EXPECT_EQ(script.firstJob.dataLength, 3);
    // The trailing blank piece is dropped, so count is 2, and the second recipient keeps its
    // leading space.
    EXPECT_EQ(script.recipients, QStringList({"600111222", " 600333444"}));
    EXPECT_EQ(script.text, QStringLiteral("Cześć"));
    EXPECT_EQ(script.transportId, QStringLiteral("gsm-id"));
    EXPECT_NE(script.firstJob.logList, nullptr);
}

TEST_F(SmsSendThreadTest, WithArchivingOffNothingIsArchived)
{
    script.answers = {0};
    script.deliveries = {{0}};
    auto thread = Start(QStringLiteral("600111222"), ScriptedSend, false);
    ASSERT_TRUE(WaitFinished());
    EXPECT_TRUE(archived.isEmpty());
}

TEST_F(SmsSendThreadTest, AFailureEndsWithoutRetryAndStillArchivesTheDelivered)
{
    script.answers = {5};
    // Answer 5 is neither success nor a retry, but the recipient delivered during the call is
    // still archived.
    script.deliveries = {{1}};
    auto thread = Start(QStringLiteral("600111222;600333444"));
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(script.calls, 1);
    EXPECT_EQ(lastResult, 5);
    // A failing answer adds no retry notice to the log.
    EXPECT_TRUE(logLines.isEmpty());
    EXPECT_EQ(archived, QStringList({"600333444|Cześć"}));
}

TEST_F(SmsSendThreadTest, TheTransportsProgressLinesReachTheLog)
{
    script.answers = {0};
    script.logProgress = true;
    auto thread = Start(QStringLiteral("600111222"));
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(logLines, QStringList({"Wysyłanie... OK"}));
}

TEST_F(SmsSendThreadTest, BadRecipientsOrNoSendProcedureAreToldAndNothingIsCalled)
{
    struct Case
    {
        QString recipients;
        zaqSmsSendProc send;
        QString error;
    };
    const Case cases[] = {
        {"123", ScriptedSend, "Błąd podczas parsowania listy numerów telefonów."},
        {QString(1024, u'1'), ScriptedSend, "Błąd podczas parsowania listy numerów telefonów."},
        {"600111222", nullptr, "Usiłowano wysłać wiadomość przez transport, który nie ustawił adresu funkcji wysyłki."},
    };
    script.answers = {0};
    for (const Case& c : cases) {
        // The fields are shared across cases, so they are reset before each start.
        finished = false;
        errors.clear();
        auto thread = Start(c.recipients, c.send);
        ASSERT_TRUE(WaitFinished());
        EXPECT_EQ(errors, QStringList({c.error}));
    }
    // No case reaches a send procedure, so the counter stays 0 across all three.
    EXPECT_EQ(script.calls, 0);
}

TEST_F(SmsSendThreadTest, AThrowingSendCountsAsFailedAndIsLogged)
{
    auto thread = Start(QStringLiteral("600111222"), ThrowingSend);
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(lastResult, -1);
    // Freeing the thread and then flushing the sink makes the entry about the failed send show up
    // in log.lines.
    thread.reset();
    CLogSink::Flush();
    ASSERT_FALSE(log.lines.empty());
    EXPECT_TRUE(log.lines.back().text.contains(QStringLiteral("send")));
}

// A transport that keeps answering 1 would otherwise be called every 4 seconds for ever.
TEST_F(SmsSendThreadTest, EndingASendStopsTheWaitAtOnceAndCallsNoMore)
{
    script.answers = {1};
    // With the real retry delay, the run could only finish within 2 s if End cuts the wait short.
    auto thread = Start(QStringLiteral("600111222"), ScriptedSend, true, CSmsSendThread::kRetryDelayMs);
    ASSERT_TRUE(QTest::qWaitFor([this] { return script.calls == 1; }, 2000));
    QElapsedTimer elapsed;
    elapsed.start();
    thread->End();
    thread->Join();
    // The join returns well within 2 s, much less than the 4 s wait.
    EXPECT_LT(elapsed.elapsed(), 2000);
    EXPECT_EQ(script.calls, 1);
    ASSERT_TRUE(WaitFinished());
    // An ended send still reports finished, with its last answer 1.
    EXPECT_EQ(lastResult, 1);
}

TEST_F(SmsSendThreadTest, EndingTheSendsOfATransportLeavesOthersRunning)
{
    script.answers = {1};
    auto mine = Start(QStringLiteral("600111222"), ScriptedSend, true, CSmsSendThread::kRetryDelayMs);
    ASSERT_TRUE(QTest::qWaitFor([this] { return script.calls == 1; }, 2000));
    // EndSendsThrough ends only the sends whose transport uses the given procedure. No running
    // send uses ThrowingSend.
    CSmsSendThread::EndSendsThrough(ThrowingSend);
    // The 50 ms pause leaves time for a finish to arrive if the previous call had ended this send.
    QTest::qWait(50);
    EXPECT_FALSE(finished);
    CSmsSendThread::EndSendsThrough(ScriptedSend);
    ASSERT_TRUE(WaitFinished(1000));
    EXPECT_EQ(script.calls, 1);
}
