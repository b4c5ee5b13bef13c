#include "dozer/Dozer.h"

#include "LoadedLibraries.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Runs twice: offscreen, where no idle time is known, and on an X server, where the screen-saver extension answers.
// Starting costs nothing: the extension's library is loaded with the first read.
TEST(Dozer, IdleTimeComesFromTheX11ServerOnlyWhileDetectionRuns)
{
    EXPECT_EQ(dozerGetIdleTime(), 0u) << "not started";
    const bool onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    ASSERT_EQ(dozerInit(nullptr, nullptr), onX11 ? 1 : 0);
    EXPECT_FALSE(IsLibraryLoaded("libXss.so.1"));
    if (onX11) {
        const uint32_t first = dozerGetIdleTime();
        EXPECT_TRUE(IsLibraryLoaded("libXss.so.1"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_GE(dozerGetIdleTime(), first + 200) << "nobody touches the test server";
    } else {
        EXPECT_EQ(dozerGetIdleTime(), 0u);
    }
    dozerWTSSetHandler(nullptr);
    dozerTerminate();
    EXPECT_EQ(dozerGetIdleTime(), 0u);
    dozerTerminate();
    if (onX11) {
        ASSERT_EQ(dozerInit(nullptr, nullptr), 1);
        EXPECT_GT(dozerGetIdleTime(), 0u) << "a second start connects again";
        dozerTerminate();
    }
}

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
