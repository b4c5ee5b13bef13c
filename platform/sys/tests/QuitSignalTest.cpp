/*
 * Tests CQuitSignal with SIGTERM and SIGINT: while it exists a raised signal runs its callback
 * later from the event loop instead of the former handler, and once it is destroyed the former
 * handler is in place again.
 */
#include "sys/QuitSignal.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

int s_formerCalls = 0;

void FormerHandler(int)
{
    ++s_formerCalls;
}

// Each test builds its own QCoreApplication so the event loop can be turned.
class QuitSignal : public testing::TestWithParam<int>
{
protected:
    int argc = 1;
    char name[8] = "test";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
};

} // namespace

TEST_P(QuitSignal, ReachesTheEventLoopAndGivesTheFormerHandlerBack)
{
    const int signal = GetParam();
    std::signal(signal, FormerHandler);
    s_formerCalls = 0;
    {
        int calls = 0;
        CQuitSignal quit([&calls] { ++calls; });
        std::raise(signal);
        EXPECT_EQ(calls, 0) << "the call waits for the event loop";
        QElapsedTimer clock;
        clock.start();
        while (calls == 0 && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(s_formerCalls, 0);
    }
    std::raise(signal);
    EXPECT_EQ(s_formerCalls, 1);
    // The default disposition is restored so later tests do not run into FormerHandler.
    std::signal(signal, SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, QuitSignal, testing::Values(SIGTERM, SIGINT));
