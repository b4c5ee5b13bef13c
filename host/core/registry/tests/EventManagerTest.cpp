/*
 * Tests CEventManager through the g_pEventManager that RegistryFixture sets up. The tests cover
 * hook order and the first nonzero result, throwing hooks, handles, unhooking, hooking and
 * removing during a walk, unhooking by module, and the host table's event slots. Hooks record
 * themselves in g_calls, which SetUp clears. The log lines the registry writes are read from the
 * fixture's log member.
 */
#include "RegistryFixture.h"

#include "HostTable.h"
#include "sys/Module.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace {

// The order in which hooks ran, as the numbers the hooks push.
std::vector<int> g_calls;

int32_t HookOne(zaqWParam, zaqLParam, void*)
{
    g_calls.push_back(1);
    return 0;
}
int32_t HookTwo(zaqWParam, zaqLParam, void*)
{
    g_calls.push_back(2);
    // A nonzero answer ends a walk; HookOne's 0 lets the walk go on.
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

// Set by the test to the handle of HookUnhooksItself before the event is fired.
zaqHookHandle g_selfHandle = 0;
int32_t HookUnhooksItself(zaqWParam, zaqLParam, void*)
{
    g_calls.push_back(10);
    g_pEventManager->UnhookEvent(g_selfHandle);
    return 0;
}

// Four hooks X, A, C, D of one name, of which one (the actor) unhooks some of them, itself possibly among them.
struct UnhookCase
{
    const char* title;
    int actor;
    std::vector<int> unhooked;
    std::vector<int> firstWalk;
    std::vector<int> secondWalk;
};

struct WalkScene
{
    // A reference into kUnhookCases, which outlives every scene.
    const UnhookCase& scenario;
    std::array<zaqHookHandle, 4> handles{};
    std::vector<int> calls;
};

template <int Index> int32_t SceneHook(zaqWParam wParam, zaqLParam, void*)
{
    // The scene comes through the notification's wParam, so these hooks need no globals.
    auto* scene = reinterpret_cast<WalkScene*>(wParam);
    scene->calls.push_back(Index);
    // The actor unhooks on every walk it runs in. In the second walk its handles are already gone,
    // and unhooking them again changes nothing.
    if (Index == scene->scenario.actor)
        for (int victim : scene->scenario.unhooked)
            g_pEventManager->UnhookEvent(scene->handles[victim]);
    return 0;
}

// One hook that makes another hook of its own name and unhooks itself, and one that removes the event it runs for.
zaqHookHandle g_replacedHandle = 0;
int32_t HookReplacesItself(zaqWParam, zaqLParam, void*)
{
    g_calls.push_back(20);
    g_pEventManager->HookEvent(u"Test/Event", HookThree);
    g_pEventManager->UnhookEvent(g_replacedHandle);
    return 0;
}

zaqEventHandle g_eventToRemove = 0;
int32_t HookRemovesTheEvent(zaqWParam, zaqLParam, void*)
{
    g_calls.push_back(30);
    g_pEventManager->RemoveEvent(g_eventToRemove);
    return 0;
}

// Indexes into WalkScene::handles and the numbers each SceneHook records.
constexpr int X = 0, A = 1, C = 2, D = 3;

const UnhookCase kUnhookCases[] = {
    {"hook unhooks itself", C, {C}, {X, A, C, D}, {X, A, D}},
    {"hook unhooks an earlier hook and itself", C, {X, C}, {X, A, C, D}, {A, D}},
    {"hook unhooks every earlier hook and itself", C, {X, A, C}, {X, A, C, D}, {D}},
    {"hook unhooks the earlier hooks", C, {X, A}, {X, A, C, D}, {C, D}},
    {"hook unhooks the next hook", A, {C}, {X, A, D}, {X, A, D}},
    {"hook unhooks a later hook", X, {D}, {X, A, C}, {X, A, C}},
    {"hook unhooks an earlier and a later hook", A, {X, C}, {X, A, D}, {A, D}},
    {"hook unhooks itself and every later hook", A, {A, C, D}, {X, A}, {X}},
    {"first hook unhooks every hook", X, {X, A, C, D}, {X}, {}},
    {"last hook unhooks every hook", D, {X, A, C, D}, {X, A, C, D}, {}},
};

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

// The Test/Other hook never runs, and HookThree never runs because HookTwo's 2 ends the walk
// first.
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

// The hook exists before its event, yet both notifying by handle and firing by name reach it; it
// echoes lParam, 7 and then 9.
TEST_F(EventManagerTest, HookMadeBeforeItsEventRunsWhenNotifiedAndWhenFired)
{
    g_pEventManager->HookEvent(u"Test/Late", HookEchoesLParam);
    const zaqEventHandle event = g_pEventManager->AddEvent(u"Test/Late");

    EXPECT_EQ(g_pEventManager->NotifyEvent(event, 0, 7), 7);
    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Late", 0, 9), 9);
}

// The thrower counts as 0 and HookThree's 3 is returned. Notify and Fire each log one line, but
// with different tags, levels and texts.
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

    // A handle never issued in this test.
    EXPECT_EQ(g_pEventManager->NotifyEvent(123456789, 0, 0), 0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(g_pEventManager->RemoveEvent(123456789), 0);
    EXPECT_EQ(g_pEventManager->UnhookEvent(123456789), 0);
    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Event", 0, 0), 3);
}

// The 32-bit -5 must come back as -5 in the wider result, not as a large positive value.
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
    // Unhooking the same handle a second time answers 0.
    EXPECT_EQ(g_pEventManager->UnhookEvent(second), 0);
}

TEST_F(EventManagerTest, HookMayUnhookItselfDuringTheWalk)
{
    g_selfHandle = g_pEventManager->HookEvent(u"Test/Event", HookUnhooksItself);
    g_pEventManager->HookEvent(u"Test/Event", HookOne);

    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Event", 0, 0), 0);
    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Event", 0, 0), 0);
    // In the first fire HookUnhooksItself removes itself and HookOne still runs; the second fire
    // runs HookOne alone.
    EXPECT_EQ(g_calls, (std::vector<int>{10, 1, 1}));
}

TEST_F(EventManagerTest, EveryRemainingHookRunsWhenHooksAreUnhookedDuringTheWalk)
{
    enum class Walk
    {
        Notify,
        Fire
    };
    // Every case is run once notified and once fired. Each pass removes its hooks and its event at
    // the end, so the next pass starts from a clean "Test/Walk".
    for (const UnhookCase& scenario : kUnhookCases) {
        for (const Walk walk : {Walk::Notify, Walk::Fire}) {
            SCOPED_TRACE(testing::Message() << scenario.title << (walk == Walk::Notify ? ", notified" : ", fired"));
            const zaqEventHandle event = g_pEventManager->AddEvent(u"Test/Walk");
            WalkScene scene{scenario, {}, {}};
            scene.handles = {g_pEventManager->HookEvent(u"Test/Walk", SceneHook<X>),
                             g_pEventManager->HookEvent(u"Test/Walk", SceneHook<A>),
                             g_pEventManager->HookEvent(u"Test/Walk", SceneHook<C>),
                             g_pEventManager->HookEvent(u"Test/Walk", SceneHook<D>)};
            const auto run = [&] {
                const auto context = reinterpret_cast<zaqWParam>(&scene);
                return walk == Walk::Notify ? g_pEventManager->NotifyEvent(event, context, 0)
                                            : g_pEventManager->FireEvent(u"Test/Walk", context, 0);
            };

            EXPECT_EQ(run(), 0);
            EXPECT_EQ(scene.calls, scenario.firstWalk);
            scene.calls.clear();
            EXPECT_EQ(run(), 0);
            EXPECT_EQ(scene.calls, scenario.secondWalk);

            // Unhooks all four handles, including those the case already removed, which just
            // answer 0.
            for (const zaqHookHandle handle : scene.handles)
                g_pEventManager->UnhookEvent(handle);
            g_pEventManager->RemoveEvent(event);
        }
    }
}

// The hook added during the walk runs in that same walk, so its 3 is the answer. The second fire
// reaches only that added HookThree, because the replaced hook is gone.
TEST_F(EventManagerTest, HookMadeDuringTheWalkRunsInTheSameWalk)
{
    const zaqEventHandle event = g_pEventManager->AddEvent(u"Test/Event");
    g_replacedHandle = g_pEventManager->HookEvent(u"Test/Event", HookReplacesItself);

    EXPECT_EQ(g_pEventManager->NotifyEvent(event, 0, 0), 3);
    EXPECT_EQ(g_calls, (std::vector<int>{20, 3}));
    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Event", 0, 0), 3);
}

TEST_F(EventManagerTest, EventRemovedByItsOwnHookStillRunsTheRemainingHooks)
{
    g_eventToRemove = g_pEventManager->AddEvent(u"Test/Event");
    g_pEventManager->HookEvent(u"Test/Event", HookRemovesTheEvent);
    g_pEventManager->HookEvent(u"Test/Event", HookOne);

    EXPECT_EQ(g_pEventManager->NotifyEvent(g_eventToRemove, 0, 0), 0);
    EXPECT_EQ(g_calls, (std::vector<int>{30, 1}));
    // Removing the event inside its own walk does not stop the walk, but the name no longer finds
    // an event.
    EXPECT_EQ(g_pEventManager->FindEvent(u"Test/Event"), 0);

    g_calls.clear();
    EXPECT_EQ(g_pEventManager->NotifyEvent(g_eventToRemove, 0, 0), 0);
    EXPECT_TRUE(g_calls.empty()) << "a removed event has no name, and no hook runs";
}

TEST_F(EventManagerTest, UnknownEventHandleRunsTheHooksOfTheEmptyName)
{
    // The null name becomes the empty name, and an unknown event handle notifies the hooks of that
    // name.
    HostTable()->hookEvent(nullptr, HookThree);
    EXPECT_EQ(g_pEventManager->NotifyEvent(123456789, 0, 0), 3);
}

TEST_F(EventManagerTest, HooksUnhookedWithTheirModuleLeaveNoHandleBehind)
{
    const zaqEventHandle event = g_pEventManager->AddEvent(u"Test/Event");
    const zaqHookHandle hook = g_pEventManager->HookEvent(u"Test/Event", HookOne);
    g_pEventManager->HookEvent(u"Test/Other", HookTwo);

    // HookOne and HookTwo share one module, so unhooking that module removes both and answers 2.
    EXPECT_EQ(g_pEventManager->UnhookModule(ModuleFromAddress(reinterpret_cast<const void*>(HookOne))), 2);
    EXPECT_EQ(g_pEventManager->UnhookEvent(hook), 0);
    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Other", 0, 0), 0);

    g_pEventManager->HookEvent(u"Test/Event", HookThree);
    // Unhooking by module removes hooks, not events, so the event still answers its new hook.
    EXPECT_EQ(g_pEventManager->NotifyEvent(event, 0, 0), 3) << "the event outlived its hooks";
}

TEST_F(EventManagerTest, NullHookIsRefused)
{
    const zaqHostTable* table = HostTable();
    // Both the table slot and the registry refuse a null hook with handle 0 and add nothing to the
    // chain.
    ASSERT_EQ(table->hookEvent(u"Test/Event", nullptr), 0);
    ASSERT_EQ(g_pEventManager->HookEvent(u"Test/Event", nullptr), 0);
    g_pEventManager->HookEvent(u"Test/Event", HookThree);
    EXPECT_EQ(g_pEventManager->FireEvent(u"Test/Event", 0, 0), 3);
    EXPECT_EQ(g_calls, (std::vector<int>{3})) << "only the real hook is in the chain";
}

TEST_F(EventManagerTest, RegistryCreatesThePluginsLoadedEvent)
{
    const zaqEventHandle event = g_pEventManager->FindEvent(u"ZAQ/OnPluginsLoaded");
    ASSERT_NE(event, 0);
    // A newly made CEventManager lacks the event, so it comes from the host registry's own set-up.
    EXPECT_EQ(CEventManager().FindEvent(u"ZAQ/OnPluginsLoaded"), 0) << "the event comes with the host's registry";

    g_pEventManager->HookEvent(u"ZAQ/OnPluginsLoaded", HookThree);
    EXPECT_EQ(g_pEventManager->NotifyEvent(event, 0, 0), 3);
}

TEST_F(EventManagerTest, HostTableSlotsReachTheRegistry)
{
    const zaqHostTable* table = HostTable();
    const zaqEventHandle event = table->createEvent(u"Test/Table");
    const zaqHookHandle hook = table->hookEvent(u"Test/Table", HookEchoesLParam);

    EXPECT_EQ(table->notifyEvent(event, 0, 11), 11);
    EXPECT_EQ(table->unhookEvent(hook), 1);
    EXPECT_EQ(table->notifyEvent(event, 0, 11), 0);
    // Destroying an event answers 1 the first time and 0 once it is gone.
    EXPECT_EQ(table->destroyEvent(event), 1);
    EXPECT_EQ(table->destroyEvent(event), 0);
}
