#pragma once

#include <chrono>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

// Waits up to `milliseconds` for the child `pid` to end and answers whether it did, its wait status in `status`. A
// child still running then is killed and collected, so that the test fails instead of waiting and leaves none behind.
inline bool WaitForExit(pid_t pid, int& status, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended != 0)
            return ended == pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}
