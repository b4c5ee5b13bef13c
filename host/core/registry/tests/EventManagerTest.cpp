#include "RegistryFixture.h"

#include "HostTable.h"

#include <stdexcept>
#include <vector>

namespace {

std::vector<int> g_calls;

int32_t HookOne(zaqWParam, zaqLParam, void*)
{
    g_calls.push_back(1);
    return 0;
}
int32_t HookTwo(zaqWParam, zaqLParam, void*)
{
    g_calls.push_back(2);
    return 2;
}
int32_t HookThree(zaqWParam, zaqLParam, void*)
{
    g_calls.push_back(3);
    return 3;
}
int32_t HookThrows(zaqWParam, zaqLParam, void*)
{
    g_calls.push_back(-1);
    throw std::runtime_error("hook failed");
}
int32_t HookNegative(zaqWParam, zaqLParam, void*)
{
    return -5;
}
int32_t HookEchoesLParam(zaqWParam, zaqLParam lParam, void*)
{
    return static_cast<int32_t>(lParam);
}

zaqHookHandle g_selfHandle = 0;
int32_t HookUnhooksItself(zaqWParam, zaqLParam, void*)
{
    g_calls.push_back(10);
    g_pEventManager->UnhookEvent(g_selfHandle);
    return 0;
}

class EventManagerTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        g_calls.clear();
    }
};

} // namespace

TEST_F(EventManagerTest, HooksRunInOrderUntilTheFirstNonzeroResult)
{
    const zaqEventHandle event = g_pEventManager->AddEvent(u"Test/Event");
    g_pEventManager->HookEvent(u"Test/Event", HookOne);
    g_pEventManager->HookEvent(u"Test/Other", HookThree);
    g_pEventManager->HookEvent(u"Test/Event", HookTwo);
    g_pEventManager->HookEvent(u"Test/Event", HookThree);

    EXPECT_EQ(g_pEventManager->NotifyEvent(event, 0, 0), 2);
    EXPECT_EQ(g_calls, (std::vector<int>{1, 2}));
}

TEST_F(EventManagerTest, HookMadeBeforeItsEventRunsWhenNotifiedAndWhenFired)
{
    g_pEventManager->HookEvent(u"Test/Late", HookEchoesLParam);
    const zaqEventHandle event = g_pEventManager->AddEvent(u"Test/Late");

    EXPECT_EQ(g_pEventManager->NotifyEvent(event, 0, 7), 7);
    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Late", 0, 9), 9);
}

TEST_F(EventManagerTest, ThrowingHookCountsAsZeroAndTheWalkGoesOn)
{
    const zaqEventHandle event = g_pEventManager->AddEvent(u"Test/Event");
    g_pEventManager->HookEvent(u"Test/Event", HookThrows);
    g_pEventManager->HookEvent(u"Test/Event", HookThree);

    EXPECT_EQ(g_pEventManager->NotifyEvent(event, 0, 0), 3);
    EXPECT_EQ(g_calls, (std::vector<int>{-1, 3}));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].tag, QString());
    EXPECT_EQ(log.lines[0].level, -2);
    EXPECT_EQ(log.lines[0].text, QStringLiteral("Któraś z wtyczek powoduje problem w systemie zdarzeń."));

    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Event", 0, 0), 3);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].tag, QStringLiteral("EVMN"));
    EXPECT_EQ(log.lines[1].level, 5);
    EXPECT_EQ(log.lines[1].text, QStringLiteral("WARNING: System exeption!"));
}

TEST_F(EventManagerTest, UnknownHandlesChangeNothing)
{
    g_pEventManager->HookEvent(u"Test/Event", HookThree);

    EXPECT_EQ(g_pEventManager->NotifyEvent(123456789, 0, 0), 0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(g_pEventManager->RemoveEvent(123456789), 0);
    EXPECT_EQ(g_pEventManager->UnhookEvent(123456789), 0);
    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Event", 0, 0), 3);
}

TEST_F(EventManagerTest, HookResultIsSignExtended)
{
    const zaqEventHandle event = g_pEventManager->AddEvent(u"Test/Event");
    g_pEventManager->HookEvent(u"Test/Event", HookNegative);
    EXPECT_EQ(g_pEventManager->NotifyEvent(event, 0, 0), static_cast<zaqResult>(-5));
}

TEST_F(EventManagerTest, HooksMadeTogetherHaveTheirOwnHandles)
{
    const zaqHookHandle first = g_pEventManager->HookEvent(u"Test/Event", HookOne);
    const zaqHookHandle second = g_pEventManager->HookEvent(u"Test/Event", HookTwo);
    ASSERT_NE(first, second);
    EXPECT_NE(first, 0);

    EXPECT_EQ(g_pEventManager->UnhookEvent(second), 1);
    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Event", 0, 0), 0);
    EXPECT_EQ(g_calls, (std::vector<int>{1})) << "unhooking the second hook left the first in place";
    EXPECT_EQ(g_pEventManager->UnhookEvent(second), 0);
}

TEST_F(EventManagerTest, HookMayUnhookItselfDuringTheWalk)
{
    g_selfHandle = g_pEventManager->HookEvent(u"Test/Event", HookUnhooksItself);
    g_pEventManager->HookEvent(u"Test/Event", HookOne);

    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Event", 0, 0), 0);
    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Event", 0, 0), 0);
    EXPECT_EQ(g_calls, (std::vector<int>{10, 1, 1}));
}

TEST_F(EventManagerTest, RegistryCreatesThePluginsLoadedEvent)
{
    g_pEventManager->HookEvent(u"ZAQ/OnPluginsLoaded", HookThree);
    EXPECT_EQ(g_pEventManager->FireEvent(u"ZAQ/OnPluginsLoaded", 0, 0), 3);
}

TEST_F(EventManagerTest, HostTableSlotsReachTheRegistry)
{
    const zaqHostTable* table = HostTable();
    const zaqEventHandle event = table->createEvent(u"Test/Table");
    const zaqHookHandle hook = table->hookEvent(u"Test/Table", HookEchoesLParam);

    EXPECT_EQ(table->notifyEvent(event, 0, 11), 11);
    EXPECT_EQ(table->unhookEvent(hook), 1);
    EXPECT_EQ(table->notifyEvent(event, 0, 11), 0);
    EXPECT_EQ(table->destroyEvent(event), 1);
    EXPECT_EQ(table->destroyEvent(event), 0);
}
