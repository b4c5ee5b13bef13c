// The external address asked of our own loopback echo service.
#include "AddressDetector.h"
#include "LoopbackHttpServer.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 60000;

// Detect only starts the request. qWaitFor keeps the event loop running for up to 60 s until Busy
// clears, and the address held at that point is returned even if the wait timed out.
QString Detect(CAddressDetector& detector)
{
    detector.Detect();
    EXPECT_TRUE(QTest::qWaitFor([&detector] { return !detector.Busy(); }, kWaitMs));
    return detector.Address();
}

} // namespace

TEST(AddressDetector, TakesOnlyAnIpv4LiteralAndKeepsThePreviousAddressOtherwise)
{
    LoopbackHttpServer echo;
    CAddressDetector detector(QString::fromStdString(echo.Address("/getIP.php")));
    const struct
    {
        std::string answer;
        QString address;
    } steps[] = {{"203.0.113.7", QStringLiteral("203.0.113.7")},
                 {"<html>1.2", QStringLiteral("203.0.113.7")},
                 {" 198.51.100.2\n", QStringLiteral("198.51.100.2")},
                 {"localhost", QStringLiteral("198.51.100.2")},
                 {"1.2.3.4x", QStringLiteral("198.51.100.2")}};
    for (const auto& step : steps) {
        echo.ServeFile("/getIP.php", step.answer);
        EXPECT_EQ(Detect(detector), step.address) << step.answer;
    }
}

TEST(AddressDetector, AFailedFetchKeepsNothingAndStopEndsARunningRequest)
{
    LoopbackHttpServer failing(500);
    CAddressDetector refused(QString::fromStdString(failing.Address("/getIP.php")));
    EXPECT_EQ(Detect(refused), QString());

    LoopbackHttpServer silent;
    silent.StaySilent();
    CAddressDetector waiting(QString::fromStdString(silent.Address("/getIP.php")));
    // Detect is called twice while the first request hangs. Once the silent server has seen a
    // request, Stop must leave the detector idle with no address.
    waiting.Detect();
    waiting.Detect();
    ASSERT_TRUE(silent.WaitForRequest(std::chrono::milliseconds(kWaitMs)).has_value());
    waiting.Stop();
    EXPECT_FALSE(waiting.Busy());
    EXPECT_EQ(waiting.Address(), QString());
}
