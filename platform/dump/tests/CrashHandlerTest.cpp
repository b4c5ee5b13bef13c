/*
 * Runs a crashing helper program against a real reporter and checks the dump it leaves behind.
 * RunCrashTarget passes the dump path in the environment, and the reporter path, the crash kind
 * and an optional "full" on the command line. It collects both processes' exit statuses and the
 * dump's bytes, then removes the temporary folder. Each test decodes those bytes with DumpReader
 * and checks the streams against the layouts in DumpFormat.h.
 */
#include "BuildPaths.h"
#include "CrashingProcess.h"
#include "DumpReader.h"

#include "dump/MiniDump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct CrashRun
{
    pid_t target = 0;
    int targetStatus = 0;
    int reporterStatus = -1;
    std::string dump;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

CrashRun RunCrashTarget(const std::string& reporter, const std::string& kind, bool full)
{
    char folder[] = "/tmp/zaq-dump-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in folder itself, so afterwards folder names the directory it
    // created.
    EXPECT_NE(mkdtemp(folder), nullptr);
    const std::string dumpPath = std::string(folder) + "/dump";

    // The dump path comes first, ahead of the inherited environment.
    std::vector<std::string> environment{"ZAQ_TEST_DUMP_PATH=" + dumpPath};
    for (char** variable = environ; *variable != nullptr; ++variable)
        environment.emplace_back(*variable);
    std::vector<std::string> arguments{ZAQ_TEST_CRASH_TARGET, reporter, kind};
    if (full)
        arguments.emplace_back("full");

    CrashRun run;
    // The crashed process waited for its reporter, so the dump is complete once it has ended.
    const CrashedProcess crashed =
        RunCrashingProgram(arguments, environment, std::chrono::seconds(60), [&] { run.dump = ReadFile(dumpPath); });
    run.target = crashed.pid;
    run.targetStatus = crashed.status;
    run.reporterStatus = crashed.reporterStatus;
    unlink(dumpPath.c_str());
    rmdir(folder);
    return run;
}

bool DiedBy(int status, int signal)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Searching again from at + 1 also counts overlapping occurrences.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(CrashHandler, DumpHoldsTheCrashRegistersMapBacktraceAndStack)
{
    const CrashRun run = RunCrashTarget(ZAQ_TEST_DUMPER, "segv", false);
    EXPECT_TRUE(DiedBy(run.targetStatus, SIGSEGV)) << run.targetStatus;
    EXPECT_TRUE(WIFEXITED(run.reporterStatus) && WEXITSTATUS(run.reporterStatus) == 0) << run.reporterStatus;

    const DumpReader dump(run.dump);
    ASSERT_TRUE(dump.valid);
    // 0x409 is MiniDumpWithoutOptionalData | MiniDumpFilterMemory | MiniDumpWithDataSegs, with no
    // full-memory bit, so no kMemory stream is expected below.
    EXPECT_EQ(dump.dumpType, 0x409u);

    const auto info = dump.Get<dumpformat::DumpCrashInfo>(dumpformat::kCrashInfo);
    EXPECT_EQ(info.pid, static_cast<uint32_t>(run.target));
    // The crash happens on the main thread, whose thread id equals the process id.
    EXPECT_EQ(info.tid, static_cast<uint32_t>(run.target));
    EXPECT_EQ(info.signal, SIGSEGV);
    EXPECT_EQ(info.faultAddress, 0x10u);
    EXPECT_STREQ(info.version, "9.8.7.6");
    EXPECT_GT(info.time, 1600000000);

    const auto registers = dump.Get<dumpformat::DumpRegisters>(dumpformat::kRegisters);
    EXPECT_EQ(registers.machine, 62u);
    EXPECT_EQ(registers.count, 23u);
    EXPECT_EQ(registers.floatStateSize, 512u);
    // With 23 general registers the stream is 40 + 184 + 512 = 736 bytes.
    EXPECT_EQ(dump.First(dumpformat::kRegisters)->data.size(), sizeof(registers) + 23 * 8 + 512);

    EXPECT_NE(dump.Text(dumpformat::kMemoryMap).find("zaq-test-crash-target"), std::string::npos);
    const std::string backtrace = dump.Text(dumpformat::kBacktrace);
    EXPECT_EQ(backtrace.rfind("# ", 0), 0u) << backtrace;
    EXPECT_NE(backtrace.find("#0 0x"), std::string::npos);
    // At least three backtrace lines, the crashed instruction among them, must fall inside the
    // target program's own image.
    EXPECT_GE(CountOf(backtrace, "zaq-test-crash-target+0x"), 3u) << backtrace;

    const DumpReader::Stream* stack = dump.First(dumpformat::kThreadStack);
    ASSERT_NE(stack, nullptr);
    const uint64_t stackStart = DumpReader::AddressOf(*stack);
    // The copy starts up to kRedZoneBytes below sp, so its start is at or below sp, and it must
    // reach more than 64 bytes above sp.
    EXPECT_LE(stackStart, registers.sp);
    EXPECT_GT(stackStart + stack->data.size() - 8, registers.sp + 64);

    EXPECT_EQ(dump.First(dumpformat::kMemory), nullptr) << "only full dumps hold more memory";
    // The marker is expected only in full-memory runs, not in the copy of the thread's stack.
    EXPECT_FALSE(dump.MemoryHolds(dumpformat::kThreadStack, "ZAQ-DUMP-MARKER"));
}

TEST(CrashHandler, FullDumpHoldsTheWritableMemoryOfTheProcess)
{
    const CrashRun run = RunCrashTarget(ZAQ_TEST_DUMPER, "segv", true);
    EXPECT_TRUE(DiedBy(run.targetStatus, SIGSEGV));
    const DumpReader dump(run.dump);
    ASSERT_TRUE(dump.valid);
    EXPECT_EQ(dump.dumpType, static_cast<uint32_t>(MiniDumpWithFullMemory));
    EXPECT_TRUE(dump.MemoryHolds(dumpformat::kMemory, "ZAQ-DUMP-MARKER"));
}

TEST(CrashHandler, EveryFatalKindIsRecordedOnTheThreadThatCrashed)
{
    struct Case
    {
        const char* kind;
        int signal;
        bool mainThread;
    };
    for (const Case& c : {Case{"abort", SIGABRT, true}, Case{"thread", SIGSEGV, false}}) {
        const CrashRun run = RunCrashTarget(ZAQ_TEST_DUMPER, c.kind, false);
        EXPECT_TRUE(DiedBy(run.targetStatus, c.signal)) << c.kind << " " << run.targetStatus;
        const DumpReader dump(run.dump);
        ASSERT_TRUE(dump.valid) << c.kind;
        const auto info = dump.Get<dumpformat::DumpCrashInfo>(dumpformat::kCrashInfo);
        EXPECT_EQ(info.signal, c.signal) << c.kind;
        // A crash on a second thread must be recorded with that thread's id, not the process's.
        EXPECT_EQ(info.tid == info.pid, c.mainThread) << c.kind;
        EXPECT_NE(dump.First(dumpformat::kThreadStack), nullptr) << c.kind;
    }
}

TEST(CrashHandler, MissingReporterStillLetsTheSignalEndTheProcess)
{
    const auto start = std::chrono::steady_clock::now();
    const CrashRun run = RunCrashTarget("/nonexistent/zaq-crashreport", "segv", false);
    EXPECT_TRUE(DiedBy(run.targetStatus, SIGSEGV));
    // The failed exec ends the reporter with status 127 before clone returns. The send to its
    // closed end then fails, the handler skips the 120 s wait, and the signal ends the target at
    // once.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(run.dump.empty());
    EXPECT_TRUE(WIFEXITED(run.reporterStatus) && WEXITSTATUS(run.reporterStatus) == 127) << run.reporterStatus;
}
