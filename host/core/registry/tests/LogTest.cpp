/*
 * Tests the log path from formatting to display. LogFormat's pure functions decide which levels
 * are shown and build lines, uptime text and the window title. CLogSink delivers lines to an
 * attached view, and LogService receives zaqLogEntry records from plug-ins. A RecordingLogView
 * attaches when it is constructed and records each line delivered to it, so tests construct one
 * before writing. The worker tests check that writes from other threads never wait for the
 * user-interface thread and that their queued lines appear later, in order.
 */
#include "LogFormat.h"
#include "LogService.h"
#include "LogSink.h"

#include "OtherThread.h"
#include "RecordingLogView.h"
#include "WaitFor.h"
#include "zaq/zaqLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

TEST(LogFormat, LevelRules)
{
    struct Case
    {
        int level;
        bool verbose;
        bool debug;
        bool shown;
    };
    // The table encodes these rules. Levels up to 3, negatives included, are always shown. Levels
    // 4 and 5 need verbose, and debug alone is not enough. Level 6 needs both verbose and debug.
    const Case cases[] = {
        {-2, false, false, true}, {-1, false, false, true}, {0, false, false, true}, {3, false, false, true},
        {4, false, false, false}, {5, false, true, false},  {4, true, false, true},  {5, true, false, true},
        {6, true, false, false},  {6, false, true, false},  {6, true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogFormat::IsShown(c.level, c.verbose, c.debug), c.shown)
            << "level " << c.level << " verbose " << c.verbose << " debug " << c.debug;
}

TEST(LogFormat, LinesUptimeAndTitle)
{
    // The time is written as two-digit hours, minutes and seconds with no separators, followed by
    // "::" and the tag. An empty tag leaves "[230000::]".
    EXPECT_EQ(LogFormat::FormatLine(QTime(9, 5, 7), QStringLiteral("PLMG"), QStringLiteral("text")),
              QStringLiteral("[090507::PLMG] text"));
    EXPECT_EQ(LogFormat::FormatLine(QTime(23, 0, 0), QString(), QStringLiteral("t")), QStringLiteral("[230000::] t"));
    // 90061 seconds is 86400 + 3600 + 60 + 1, which is 1 day, 1 hour, 1 minute and 1 second. The
    // second value is 2 days and 59 seconds.
    EXPECT_EQ(LogFormat::FormatUptime(90061, 2 * 86400 + 59),
              QStringLiteral("Current UpTime is, ZAQ: 01d 01h 01m 01s, SYS: 02d 00h 00m 59s"));
    EXPECT_EQ(LogFormat::WindowTitle("Mar 28 2009", "12:34:56"),
              QStringLiteral("Log (ZAQ Compiled On: Mar 28 2009 / 12:34:56)"));
}

TEST(LogSink, LinesAreDroppedWhileNoViewIsAttached)
{
    // Written before any view exists, so the line is dropped and never delivered later.
    CLogSink::WriteLog(QStringLiteral("TEST"), QStringLiteral("lost"), 0);
    RecordingLogView view;
    CLogSink::WriteLog(QStringLiteral("TEST"), QStringLiteral("kept"), 0);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].text, QStringLiteral("kept"));
}

TEST(LogSink, WorkerLinesArriveInOrderWithoutWaitingForTheUserInterfaceThread)
{
    RecordingLogView view;
    constexpr int kLinesPerWorker = 200;
    std::vector<OtherThread<void>> workers;
    // Each of three workers writes 200 lines, with its number as the tag and the line index as the
    // text.
    for (int worker = 0; worker < 3; ++worker)
        workers.push_back(OnOtherThread([worker] {
            for (int i = 0; i < kLinesPerWorker; ++i)
                CLogSink::WriteLog(QString::number(worker), QString::number(i), 0);
        }));
    // The user-interface thread does not run its event loop while it waits: the workers must still finish.
    for (const OtherThread<void>& worker : workers)
        ASSERT_EQ(worker.wait_for(std::chrono::seconds(30)), std::future_status::ready)
            << "a worker's lines written while this thread runs no events";
    // Lines from workers are not delivered while this thread only waits.
    EXPECT_TRUE(view.lines.empty());

    // A write from this thread first delivers every queued line, then its own: 3 × 200 + 1 = 601
    // lines, with the last one tagged "UI".
    CLogSink::WriteLog(QStringLiteral("UI"), QStringLiteral("now"), 0);
    ASSERT_EQ(view.lines.size(), 3u * kLinesPerWorker + 1);
    EXPECT_EQ(view.lines.back().tag, QStringLiteral("UI"));
    // Counts lines per worker, so each worker's lines must arrive in order even when they
    // interleave with other workers' lines.
    int next[3] = {0, 0, 0};
    for (size_t i = 0; i + 1 < view.lines.size(); ++i) {
        const int worker = view.lines[i].tag.toInt();
        EXPECT_EQ(view.lines[i].text.toInt(), next[worker]++);
    }
}

TEST(LogSink, QueuedWorkerLinesAreShownByTheEventLoop)
{
    RecordingLogView view;
    // No further write happens on this thread, so the line can only reach the view through the
    // queue.
    FinishOnAnotherThread("a worker's line written while this thread runs no events",
                          [] { CLogSink::WriteLog(QStringLiteral("WORK"), QStringLiteral("from a worker"), 1); });
    WaitFor([&] { return !view.lines.empty(); });
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].text, QStringLiteral("from a worker"));
}

TEST(LogService, NullRecordAnswersOneAndPluginLinesReachTheSink)
{
    RecordingLogView view;
    // A null record answers 1.
    EXPECT_EQ(LogService(0, 0, nullptr), 1);

    // A null tag arrives as an empty tag, level 2 is passed through unchanged, and a delivered
    // entry answers 0.
    zaqLogEntry entry{sizeof(zaqLogEntry), 2, nullptr, u"plug-in line", nullptr};
    EXPECT_EQ(LogService(reinterpret_cast<zaqWParam>(&entry), 0, nullptr), 0);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].tag, QString());
    EXPECT_EQ(view.lines[0].text, QStringLiteral("plug-in line"));
    EXPECT_EQ(view.lines[0].level, 2);
}

TEST(LogService, AnswersOneWhileNoLogWindowExists)
{
    zaqLogEntry entry{sizeof(zaqLogEntry), 0, u"TEST", u"text", nullptr};
    // With no view attached, LogService answers 1, just as it does for a null record.
    EXPECT_EQ(LogService(reinterpret_cast<zaqWParam>(&entry), 0, nullptr), 1);
}
