#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// Runs the benchmarks that the command line selects and reports them on the console, as BENCHMARK_MAIN does; the
// answer is the exit code: 1 when none ran or one of them found its own work failed (SkipWithError), else 0. So a
// smoke test of a benchmark fails with the work, never with its speed.
inline int RunBenchmarks(int& argc, char** argv)
{
    class Reporter : public benchmark::ConsoleReporter
    {
    public:
        bool failed = false;

        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const Run& run : runs)
                failed = failed || run.error_occurred;
            ConsoleReporter::ReportRuns(runs);
        }
    };

    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return ran == 0 || reporter.failed ? 1 : 0;
}
