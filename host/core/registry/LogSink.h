#pragma once

#include <QString>

// One developer log line: a four-letter tag naming the component (may be empty), the text and the level.
struct LogLine
{
    QString tag;
    QString text;
    int level = 0;
};

// What shows log lines: the log window. Called on the user-interface thread only.
class ILogView
{
public:
    virtual ~ILogView() = default;
    virtual void ShowLine(const LogLine& line) = 0;
};

// The one sink every component logs through. Any thread may write. A line written on the user-interface thread is
// shown at once; a worker's line is queued and shown by the user-interface thread in the order lines arrived, so a
// worker never waits for the user-interface thread. While no view is attached, lines are dropped.
class CLogSink
{
public:
    static void WriteLog(const QString& tag, const QString& text, int level);

    // Called on the user-interface thread, which then is the thread that shows lines. The XML library's lines come
    // here from then on.
    static void Attach(ILogView* view);
    static void Detach(ILogView* view);
    static bool HasView();

    // Shows the lines that workers have queued; the user-interface thread runs it through its event loop.
    static void Flush();

    // The most lines kept waiting for the user-interface thread; older ones are dropped past it.
    static constexpr int kMaxPendingLines = 10000;
};
