/*
 * Tests CNameLookup in three ways: the answer for localhost arrives later, on the main thread's
 * event loop; a lookup destroyed at once never runs its answer; and Ipv4Literal accepts only exact
 * dotted IPv4 text.
 */
#include "NameLookup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr quint32 kLoopback = 0x7f000001;

} // namespace

TEST(NameLookup, AnswerArrivesOnTheLookingThreadsEventLoop)
{
    bool answered = false;
    std::optional<quint32> found;
    QThread* answeredOn = nullptr;
    CNameLookup lookup(QStringLiteral("localhost"), [&](std::optional<quint32> address) {
        answered = true;
        found = address;
        answeredOn = QThread::currentThread();
    });
    // The answer is posted as a queued call, so it cannot have run inside the constructor.
    EXPECT_FALSE(answered) << "the answer waits for the event loop";
    QElapsedTimer timer;
    timer.start();
    while (!answered && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(answered);
    EXPECT_EQ(found, kLoopback);
    EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread());
}

TEST(NameLookup, LookupDestroyedBeforeItsAnswerIsNeverAnswered)
{
    bool answered = false;
    auto lookup = std::make_unique<CNameLookup>(QStringLiteral("localhost"),
                                                [&answered](std::optional<quint32>) { answered = true; });
    // Destroying the lookup at once clears its receiver. The 300 ms wait lets the worker finish,
    // and the answer must still not arrive.
    lookup.reset();
    QTest::qWait(300);
    EXPECT_FALSE(answered);
}

TEST(NameLookup, OnlyDottedIpv4LiteralsAreAddresses)
{
    const struct
    {
        const char* text;
        std::optional<quint32> address;
    } cases[] = {
        {"127.0.0.1", kLoopback},    {"10.1.2.3", 0x0a010203}, {"1.2.3.256", std::nullopt},  {"::1", std::nullopt},
        {"localhost", std::nullopt}, {"", std::nullopt},       {"127.0.0.1 ", std::nullopt},
    };
    // inet_pton needs the whole text to be an IPv4 literal, so an octet of 256, IPv6, a name,
    // empty text and a trailing space all give nothing.
    for (const auto& c : cases)
        EXPECT_EQ(CNameLookup::Ipv4Literal(QString::fromLatin1(c.text)), c.address) << c.text;
}
