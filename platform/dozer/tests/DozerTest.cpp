#include "dozer/Dozer.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Runs twice: offscreen, where no idle time is known, and on an X server, where the screen-saver extension answers.
TEST(Dozer, IdleTimeComesFromTheX11ServerOnlyWhileDetectionRuns)
{
    EXPECT_EQ(dozerGetIdleTime(), 0u) << "not started";
    const bool onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    ASSERT_EQ(dozerInit(nullptr, nullptr), onX11 ? 1 : 0);
    if (onX11) {
        const uint32_t first = dozerGetIdleTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_GE(dozerGetIdleTime(), first + 200) << "nobody touches the test server";
    } else {
        EXPECT_EQ(dozerGetIdleTime(), 0u);
    }
    dozerWTSSetHandler(nullptr);
    dozerTerminate();
    EXPECT_EQ(dozerGetIdleTime(), 0u);
    dozerTerminate();
}

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
