#include "OtherThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

void Nap()
{
    std::this_thread::sleep_for(std::chrono::minutes(1));
}

} // namespace

// Work that outlives its bound may still use the test's objects: the test program ends there, naming where the thread
// was started, instead of returning into freed objects or waiting without end.
TEST(OtherThreadDeathTest, WorkThatOutlivesItsBoundEndsTheTestProgramNamingWhereItStarted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FinishOnAnotherThread("the nap", Nap, std::chrono::milliseconds(50)),
                testing::ExitedWithCode(EXIT_FAILURE),
                "Ended for a thread that did not end, started at .*OtherThreadTest");
    EXPECT_EXIT({ const OtherThread<void> nap = OnOtherThread(Nap); }, testing::ExitedWithCode(EXIT_FAILURE),
                "Ended for a thread that did not end, started at .*OtherThreadTest");
}

TEST(OtherThread, TheResultOrWhatTheWorkThrewComesBack)
{
    EXPECT_EQ(OnOtherThread([] { return 7; }).get(), 7);
    EXPECT_THROW(FinishOnAnotherThread("a throw", [] { throw std::runtime_error("from the thread"); }),
                 std::runtime_error);
}
