#pragma once

#include "WaitForExit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

// A program of the tests that crashes on purpose, and the crash reporter it leaves behind.
struct CrashedProcess
{
    pid_t pid = 0;
    int status = 0;
    int reporterStatus = -1;
};

// The reporter outlives the crashed program; as its subreaper the test collects it.
inline int WaitForOrphan(std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done != 0)
            return done > 0 ? status : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// Starts `arguments` with `environment`, waits for the program to end, runs `afterCrash`, then waits up to
// `reporterTimeout` for the reporter.
inline CrashedProcess RunCrashingProgram(std::vector<std::string> arguments, std::vector<std::string> environment,
                                         std::chrono::seconds reporterTimeout,
                                         const std::function<void()>& afterCrash = {})
{
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    prctl(PR_SET_CHILD_SUBREAPER, 1);
    CrashedProcess run;
    EXPECT_EQ(posix_spawn(&run.pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    EXPECT_TRUE(WaitForExit(run.pid, run.status, 60000)) << "the program meant to crash did not end";
    if (afterCrash)
        afterCrash();
    run.reporterStatus = WaitForOrphan(reporterTimeout);
    return run;
}
