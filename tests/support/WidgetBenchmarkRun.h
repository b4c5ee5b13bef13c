#pragma once

#include "BenchmarkRun.h"

#include <QApplication>

#include <sched.h>

// Runs the selected benchmarks of widgets, as RunBenchmarks does, pinned to the processor it starts on (so that the
// widget and the baseline beside it run on one core) and on the offscreen platform unless one is named, at 96 dpi.
inline int RunWidgetBenchmarksOnOneCore(int argc, char** argv)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof(one), &one);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_FONT_DPI", "96");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    return RunSelectedBenchmarks();
}
