// Best-server detection against the detection and advert services of our own Tlen server, on this test's event loop
// while the worker asks from its thread.
#include "4Starters.h"

#include "TlenAccounts.h"
#include "TlenServer.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kWaitMs = 30000;

class FourStartersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<TlenServer>(accounts, TlenServer::Options{});
        server->SetJournal([this](const QString& line) { journal.append(line); });
        ASSERT_TRUE(server->Start(nullptr));
        const QString http = QStringLiteral("http://127.0.0.1:%1/").arg(server->HttpPort());
        config.server = QStringLiteral("default.tlen.invalid");
        config.detectUrl = http + QStringLiteral("4starters.php");
        config.advertUrl = http + QStringLiteral("init_rotate.php");
        starters = std::make_unique<C4Starters>(config);
    }
    void TearDown() override { starters.reset(); }

    bool WaitUntilEnded()
    {
        return QTest::qWaitFor([this] { return !starters->Running(); }, kWaitMs);
    }
    QStringList HttpLines() const { return journal.filter(QStringLiteral("http /")); }

    TlenAccounts accounts;
    std::unique_ptr<TlenServer> server;
    QStringList journal;
    TlenConfig config;
    std::unique_ptr<C4Starters> starters;
};

TEST_F(FourStartersTest, AsksWithThePercentEncodedUserAndTakesTheServerAndTheOwnAddress)
{
    EXPECT_EQ(starters->PickServer(QStringLiteral("jan kowalski&sid=x@tlen.pl/zażółć")), config.server)
        << "no server is known before the first answer";
    ASSERT_TRUE(WaitUntilEnded());
    const QString user = QStringLiteral("jan+kowalski%26sid%3Dx%40tlen.pl%2Fza%C5%BC%C3%B3%C5%82%C4%87");
    ASSERT_EQ(HttpLines().size(), 2) << journal.join(u'\n').toStdString();
    EXPECT_TRUE(HttpLines()[0].startsWith(QStringLiteral("http /init_rotate.php?u=") + user + u' '))
        << HttpLines()[0].toStdString();
    EXPECT_TRUE(HttpLines()[1].startsWith(QStringLiteral("http /4starters.php?u=") + user +
                                          QStringLiteral("&v=91&m=1&sid=Native ")))
        << HttpLines()[1].toStdString();
    EXPECT_EQ(starters->ServerCount(), 1u);
    EXPECT_EQ(starters->PickServer(QStringLiteral("jan")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(starters->GetOwnAddress(), QStringLiteral("127.0.0.1"));
}

// A Stop right after a pick, before the worker has its Internet handle, still ends the worker at once: nobody
// answers its requests any more (this test's event loop does not run), so a missed worker would wait for them.
TEST_F(FourStartersTest, StopRightAfterAPickEndsTheWorkerAtOnce)
{
    for (int round = 0; round < 20; ++round) {
        starters->PickServer(QStringLiteral("jan@tlen.pl"));
        const auto started = std::chrono::steady_clock::now();
        starters->Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "round " << round;
        EXPECT_FALSE(starters->Running());
    }
}

// While a worker waits for an answer that never comes, picking again starts no second one, and Stop ends the
// waiting worker and returns.
TEST_F(FourStartersTest, OneWorkerAtATimeAndStopEndsAWaitingOne)
{
    ASSERT_EQ(server->RunCommand(QStringLiteral("fault advert answer=silence")), QStringLiteral("ok"));
    starters->PickServer(QStringLiteral("jan@tlen.pl"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return HttpLines().size() == 1; }, kWaitMs));
    for (int pick = 0; pick < 5; ++pick)
        EXPECT_EQ(starters->PickServer(QStringLiteral("jan@tlen.pl")), config.server);
    QTest::qWait(200);
    EXPECT_EQ(HttpLines().size(), 1) << journal.join(u'\n').toStdString();
    EXPECT_TRUE(starters->Running());
    starters->Stop();
    EXPECT_FALSE(starters->Running());
    EXPECT_EQ(starters->ServerCount(), 0u);

    server->RunCommand(QStringLiteral("clear"));
    starters->PickServer(QStringLiteral("jan@tlen.pl"));
    ASSERT_TRUE(WaitUntilEnded());
    EXPECT_EQ(starters->ServerCount(), 1u) << "a worker runs again once the last one has ended";
}

TEST_F(FourStartersTest, BadAnswersLeaveNoServer)
{
    for (const char* answer : {"garbage", "cut", "short", "error", "close"}) {
        SCOPED_TRACE(answer);
        ASSERT_EQ(server->RunCommand(QStringLiteral("fault detect answer=%1 times=1").arg(QLatin1String(answer))),
                  QStringLiteral("ok"));
        EXPECT_EQ(starters->PickServer(QStringLiteral("jan@tlen.pl")), config.server);
        ASSERT_TRUE(WaitUntilEnded());
        EXPECT_EQ(starters->ServerCount(), 0u);
        EXPECT_EQ(starters->GetOwnAddress(), QStringLiteral("0.0.0.0"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
