/*
 * Tests three parts of the update schedule: when a check is due, how the list of manifests to
 * fetch is built, and how often the timer counter fires. Each test gives fixed inputs and compares
 * exact results, so a changed interval, address format or rule for dropping entries fails here.
 */
#include "UpdateCheck.h"
#include "UpdateTimerCounter.h"

#include <gtest/gtest.h>

TEST(UpdateCheck, ChecksRunEveryThreeHoursUnlessDisabledAndAlwaysWhenAsked)
{
    // A fixed clock makes every case reproducible, and each case measures `last` against it.
    const int64_t now = 1700000000;
    // The cases test the boundary. A check made exactly one interval ago is due, but one second
    // later it is not. A nonzero `disabled` blocks the check unless `forced` is set, and `forced`
    // wins even when the last check was just now.
    const struct
    {
        bool forced;
        int32_t disabled;
        int64_t last;
        bool due;
    } cases[] = {
        {false, 0, 0, true},
        {false, 0, now - kUpdateCheckIntervalSeconds, true},
        {false, 0, now - kUpdateCheckIntervalSeconds + 1, false},
        {false, 1, 0, false},
        {true, 1, now, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUpdateCheckDue(c.forced, c.disabled, c.last, now), c.due)
            << c.forced << " " << c.disabled << " " << c.last;
}

TEST(UpdateCheck, TheMainManifestComesFirstAndEachPluginAddressOnceWithItsFirstVersion)
{
    const QString main = MainManifestAddress(QStringLiteral("https://127.0.0.1:8443"), QStringLiteral("abc123"),
                                             QStringLiteral("6.1.0-13-amd64"), QStringLiteral("0.3.25.318"));
    EXPECT_EQ(main,
              QStringLiteral("https://127.0.0.1:8443/update/zaqMain.xml?key=abc123&o=6.1.0-13-amd64&v=0.3.25.318"));

    // Only two distinct plugin addresses remain. The bare "http", the empty entry, the repeat of
    // a.xml and the main address itself are dropped. a.xml keeps version 2 from its first entry,
    // not 5.
    const auto list = BuildManifestList(main, 42,
                                        {{QStringLiteral("http"), 1},
                                         {QStringLiteral("https://p/a.xml"), 2},
                                         {QString(), 3},
                                         {QStringLiteral("https://p/b.xml"), 4},
                                         {QStringLiteral("https://p/a.xml"), 5},
                                         {main, 6}});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].address, main);
    EXPECT_EQ(list[0].installedVersion, 42u);
    EXPECT_EQ(list[1].address, QStringLiteral("https://p/a.xml"));
    EXPECT_EQ(list[1].installedVersion, 2u);
    EXPECT_EQ(list[2].address, QStringLiteral("https://p/b.xml"));
}

TEST(UpdateCheck, TheTimerBeginsACheckOnEvery1440thTickOnly)
{
    CUpdateTimerCounter counter;
    std::vector<int> checks;
    // The loop runs three full periods of ticks. The expected ticks hold only while kTicksPerCheck
    // is 1440, and no tick before the 1440th may fire.
    for (int tick = 1; tick <= 3 * CUpdateTimerCounter::kTicksPerCheck; ++tick)
        if (counter.Tick())
            checks.push_back(tick);
    EXPECT_EQ(checks, (std::vector<int>{1440, 2880, 4320}));
}
