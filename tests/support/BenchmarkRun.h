#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// A console reporter that notes whether a benchmark found its own work failed (SkipWithError).
class FailureNotingReporter : public benchmark::ConsoleReporter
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

// Runs the benchmarks that the command line selected (benchmark::Initialize has read it) and reports them through
// `reporter`; the answer is the exit code: 1 when none ran or one of them found its own work failed, else 0. So a
// smoke test of a benchmark fails with the work, never with its speed.
inline int RunSelectedBenchmarks(FailureNotingReporter& reporter)
{
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return ran == 0 || reporter.failed ? 1 : 0;
}

inline int RunSelectedBenchmarks()
{
    FailureNotingReporter reporter;
    return RunSelectedBenchmarks(reporter);
}

// Reads the command line and runs what it selects, as BENCHMARK_MAIN does, answering as RunSelectedBenchmarks.
inline int RunBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    return RunSelectedBenchmarks();
}

// Takes "--size-mb=N" out of the command line, which benchmark::Initialize would refuse, and answers N megabytes in
// bytes; without it, `bytes`.
inline long long TakeSizeInMegabytes(int& argc, char** argv, long long bytes)
{
    int kept = 1;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument.rfind("--size-mb=", 0) == 0)
            bytes = std::stoll(argument.substr(10)) * 1'000'000;
        else
            argv[kept++] = argv[index];
    }
    argc = kept;
    return bytes;
}
