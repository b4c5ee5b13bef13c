#pragma once

#include "LogSink.h"

#include <QStringList>

#include <vector>

// A log view for tests: attached to the sink while it lives, it keeps every line it is shown.
class RecordingLogView : public ILogView
{
public:
    RecordingLogView() { CLogSink::Attach(this); }
    ~RecordingLogView() override { CLogSink::Detach(this); }

    void ShowLine(const LogLine& line) override { lines.push_back(line); }

    QStringList LinesWithTag(const QString& tag) const
    {
        QStringList texts;
        for (const LogLine& line : lines)
            if (line.tag == tag)
                texts << line.text;
        return texts;
    }

    std::vector<LogLine> lines;
};
