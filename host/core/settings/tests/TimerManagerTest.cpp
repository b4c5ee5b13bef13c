/*
 * Tests the timer services as plug-ins reach them, through the function manager's create and
 * destroy services, with RecordingProc as every timer's procedure. SetUp builds a fresh function
 * manager and registers a CTimerManager in a new modules manager. Each test then drives timers
 * with the event loop and checks the ordered events that RecordingProc logs into g_seen.
 * g_behaviour decides what the procedure returns, throws or calls during each notification. Both
 * globals are shared by all tests and reset in SetUp.
 */
#include "FunctionManager.h"
#include "ModulesManager.h"
#include "TimerManager.h"
#include "sys/Module.h"

#include "OtherThread.h"
#include "RecordingLogView.h"
#include "WaitFor.h"
#include "zaq/zaqTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One procedure call; idPointer keeps the very address the event carried, so a test can tell the
// caller's string from the host's copy.
struct Seen
{
    std::u16string id;
    uint32_t event;
    const char16_t* idPointer;
};

// Every notification of every timer, in call order; cleared in SetUp.
std::vector<Seen> g_seen;
// What the procedures do on each call, set by each test.
std::function<intptr_t(const zaqTimerEvent&)> g_behaviour;

// Copies the id into the record before calling g_behaviour, so what the behaviour does cannot
// change what was logged; without a behaviour it answers 0, which the tests show keeps a periodic
// timer going.
intptr_t RecordingProc(const zaqTimerEvent* event, intptr_t)
{
    g_seen.push_back({event->id, event->event, event->id});
    return g_behaviour ? g_behaviour(*event) : 0;
}

// Matches by the text of the id, not its address, so a timer's creation (caller's string) and its
// ticks (host's copy) come out together.
std::vector<uint32_t> EventsOf(const std::u16string& id)
{
    std::vector<uint32_t> events;
    for (const Seen& seen : g_seen)
        if (seen.id == id)
            events.push_back(seen.event);
    return events;
}

int TicksOf(const std::u16string& id)
{
    int ticks = 0;
    for (const uint32_t event : EventsOf(id))
        ticks += event == zaqTimerTick ? 1 : 0;
    return ticks;
}

// Pumps events until at least `milliseconds` have passed, each round waiting at most 5 ms, so
// timers fire while a test waits with no condition to stop on.
void RunEventLoopFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The record's size goes first, then id, interval in milliseconds, procedure and flags; the
// procedure defaults to RecordingProc.
zaqTimerInfo Info(const char16_t* id, uint32_t interval, uint32_t flags = 0, zaqTimerProc procedure = RecordingProc)
{
    return {sizeof(zaqTimerInfo), id, interval, procedure, flags};
}

// The record's address travels as wParam; the tests expect 1 for a created timer and 0 for a
// refused one.
zaqResult CallCreate(const zaqTimerInfo& info)
{
    return g_pFunctionManager->CallService(ZAQ_SERVICE_TIMER_CREATE, reinterpret_cast<zaqWParam>(&info), 0);
}

zaqResult CallDestroy(const char16_t* id)
{
    return g_pFunctionManager->CallService(ZAQ_SERVICE_TIMER_DESTROY, reinterpret_cast<zaqWParam>(id), 0);
}

class TimerManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_seen.clear();
        g_behaviour = nullptr;
        CreateFunctionManager();
        registry = std::make_unique<CModulesManager>();
        registry->Register(new CTimerManager(), QStringLiteral("TimeMan"), &g_pTimerManager);
    }
    // Undoes SetUp in reverse order: the registry, and with it the timer manager, goes while the
    // function manager still exists.
    void TearDown() override
    {
        registry.reset();
        DeleteFunctionManager();
        g_behaviour = nullptr;
    }

    // Captures log lines so a test can read the lines written under a given tag.
    RecordingLogView log;
    std::unique_ptr<CModulesManager> registry;
};

} // namespace

// Creation is reported inside the create call itself, so g_seen holds exactly one event before any
// tick.
TEST_F(TimerManagerTest, ProcedureHearsOfCreationTicksAndDestruction)
{
    const std::u16string callersId = u"Test/Timer";
    const zaqTimerInfo info = Info(callersId.c_str(), 5);
    EXPECT_EQ(CallCreate(info), 1);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].event, static_cast<uint32_t>(zaqTimerCreated));
    EXPECT_EQ(g_seen[0].idPointer, callersId.c_str()) << "creation names the caller's own string";

    WaitFor([] { return TicksOf(u"Test/Timer") >= 3; });
    EXPECT_GE(TicksOf(u"Test/Timer"), 3);
    EXPECT_NE(g_seen.back().idPointer, callersId.c_str()) << "ticks name the host's copy";

    EXPECT_EQ(CallDestroy(u"Test/Timer"), 1);
    EXPECT_EQ(EventsOf(u"Test/Timer").back(), static_cast<uint32_t>(zaqTimerDestroyed));
    const size_t calls = g_seen.size();
    // 30 ms spans six 5 ms intervals, so a timer still alive would have ticked.
    RunEventLoopFor(30);
    EXPECT_EQ(g_seen.size(), calls) << "no tick after destruction";
    EXPECT_EQ(CallDestroy(u"Test/Timer"), 0);
}

// Only ticks of "Ends" answer 1, so "GoesOn" shows that a tick answering 0 keeps a periodic timer
// alive; waiting for its five ticks plus 20 ms gives the other two ample time to tick more than
// once.
TEST_F(TimerManagerTest, TimerEndsOnANonzeroTickOrAfterItsFirstTickWhenOneShot)
{
    g_behaviour = [](const zaqTimerEvent& event) -> intptr_t {
        return std::u16string(event.id) == u"Ends" && event.event == zaqTimerTick ? 1 : 0;
    };
    EXPECT_EQ(CallCreate(Info(u"OneShot", 5, ZAQ_TIMER_ONE_SHOT)), 1);
    EXPECT_EQ(CallCreate(Info(u"Ends", 5)), 1);
    EXPECT_EQ(CallCreate(Info(u"GoesOn", 5)), 1);
    WaitFor([] { return TicksOf(u"GoesOn") >= 5; });
    RunEventLoopFor(20);

    EXPECT_EQ(EventsOf(u"OneShot"), (std::vector<uint32_t>{zaqTimerCreated, zaqTimerTick}));
    EXPECT_EQ(EventsOf(u"Ends"), (std::vector<uint32_t>{zaqTimerCreated, zaqTimerTick}));
    EXPECT_GE(TicksOf(u"GoesOn"), 5);
    // A timer that ended by itself is gone from the name table, so destroying it answers 0.
    EXPECT_EQ(CallDestroy(u"OneShot"), 0);
    EXPECT_EQ(CallDestroy(u"Ends"), 0);
    EXPECT_EQ(CallDestroy(u"GoesOn"), 1);
}

TEST_F(TimerManagerTest, NamesAreUniqueAndCompareWithCase)
{
    // The 10000 ms interval keeps "Name" silent for the whole test, so any tick under that name
    // would show the refused second record had taken over.
    EXPECT_EQ(CallCreate(Info(u"Name", 10000)), 1);
    EXPECT_EQ(CallCreate(Info(u"Name", 5)), 0);
    EXPECT_EQ(CallCreate(Info(u"name", 5)), 1);
    WaitFor([] { return TicksOf(u"name") >= 2; });
    EXPECT_EQ(TicksOf(u"Name"), 0) << "the first timer keeps its interval";
    EXPECT_EQ(EventsOf(u"Name"), std::vector<uint32_t>{zaqTimerCreated}) << "the second procedure was never called";
}

// A null record, a null id, a null procedure, a null name and an unknown name are each refused
// with 0.
TEST_F(TimerManagerTest, RecordsThatCannotMakeATimerAreRefused)
{
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_TIMER_CREATE, 0, 0), 0);
    EXPECT_EQ(CallCreate(Info(nullptr, 5)), 0);
    EXPECT_EQ(CallCreate(Info(u"NoProc", 5, 0, nullptr)), 0);
    EXPECT_EQ(CallDestroy(nullptr), 0);
    EXPECT_EQ(CallDestroy(u"Unknown"), 0);

    // Off the manager's thread no timer can run: the service says so and the procedure hears nothing.
    zaqResult answer = -1;
    FinishOnAnotherThread("the worker's call answered while this thread runs no events",
                          [&answer] { answer = CallCreate(Info(u"Worker", 5)); });
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(g_seen.empty());
    // The same name succeeds on this thread, showing the refused worker call left no entry behind.
    EXPECT_EQ(CallCreate(Info(u"Worker", 5, ZAQ_TIMER_ONE_SHOT)), 1);
}

// Even a one-shot timer still holds its name while its own tick runs, so creating that name again
// is refused; after the tick ends nothing under that name is left.
TEST_F(TimerManagerTest, ProcedureRecreatingItsOwnNameDuringItsTickGetsZero)
{
    zaqResult answer = -1;
    g_behaviour = [&answer](const zaqTimerEvent& event) -> intptr_t {
        if (event.event == zaqTimerTick)
            answer = CallCreate(Info(u"Again", 5));
        return 0;
    };
    EXPECT_EQ(CallCreate(Info(u"Again", 5, ZAQ_TIMER_ONE_SHOT)), 1);
    WaitFor([&answer] { return answer != -1; });
    EXPECT_EQ(answer, 0);
    g_behaviour = nullptr;
    RunEventLoopFor(20);
    EXPECT_EQ(CallDestroy(u"Again"), 0) << "no timer of that name remains";
}

// During its tick "Self" creates a one-shot "Child" and destroys itself; its destruction notice is
// recorded right after the tick, and event.id stays readable once the destroy call has returned.
TEST_F(TimerManagerTest, ProcedureMayDestroyItselfAndMakeOtherTimersDuringItsTick)
{
    g_behaviour = [](const zaqTimerEvent& event) -> intptr_t {
        if (event.event != zaqTimerTick || std::u16string(event.id) != u"Self")
            return 0;
        CallCreate(Info(u"Child", 5, ZAQ_TIMER_ONE_SHOT));
        CallDestroy(event.id);
        return std::u16string(event.id) == u"Self" ? 1 : 0; // the name is still readable here
    };
    EXPECT_EQ(CallCreate(Info(u"Self", 5)), 1);
    WaitFor([] { return TicksOf(u"Child") >= 1; });

    EXPECT_EQ(EventsOf(u"Self"), (std::vector<uint32_t>{zaqTimerCreated, zaqTimerTick, zaqTimerDestroyed}));
    EXPECT_EQ(EventsOf(u"Child"), (std::vector<uint32_t>{zaqTimerCreated, zaqTimerTick}));
    EXPECT_EQ(CallDestroy(u"Self"), 0);
}

// With a 2 ms interval, the 50 ms the procedure spends pumping events inside its destruction
// notice would hold about 25 ticks, and none of them may reach it.
TEST_F(TimerManagerTest, TicksWhileTheProcedureHearsOfItsDestructionDoNotReachIt)
{
    int ticksDuringDestruction = -1;
    g_behaviour = [&ticksDuringDestruction](const zaqTimerEvent& event) -> intptr_t {
        if (event.event == zaqTimerDestroyed) {
            const int before = TicksOf(u"Modal");
            RunEventLoopFor(50); // as a modal window would
            ticksDuringDestruction = TicksOf(u"Modal") - before;
        }
        return 0;
    };
    EXPECT_EQ(CallCreate(Info(u"Modal", 2)), 1);
    WaitFor([] { return TicksOf(u"Modal") >= 1; });
    EXPECT_EQ(CallDestroy(u"Modal"), 1);
    EXPECT_EQ(ticksDuringDestruction, 0);
    EXPECT_EQ(CallDestroy(u"Modal"), 0);
}

// Every tick throws, yet the timer keeps ticking and the manager logs a line under the tag "TMMN"
// that names the timer.
TEST_F(TimerManagerTest, ThrowingProcedureIsCaughtAndLogged)
{
    g_behaviour = [](const zaqTimerEvent& event) -> intptr_t {
        if (event.event == zaqTimerTick)
            throw std::runtime_error("broken");
        return 0;
    };
    EXPECT_EQ(CallCreate(Info(u"Throws", 5)), 1);
    WaitFor([] { return TicksOf(u"Throws") >= 2; });
    EXPECT_GE(TicksOf(u"Throws"), 2) << "a periodic timer goes on";
    const QStringList lines = log.LinesWithTag(QStringLiteral("TMMN"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Throws")));
    g_behaviour = nullptr;
    EXPECT_EQ(CallDestroy(u"Throws"), 1);
}

// Destroying the registry stops the remaining timer without a destruction notice and clears
// g_pTimerManager, after which both services answer 0.
TEST_F(TimerManagerTest, ManagerStopsItsTimersSilentlyAndItsServicesAnswerZeroAfterIt)
{
    EXPECT_EQ(CallCreate(Info(u"Left", 2)), 1);
    registry.reset();
    EXPECT_EQ(g_pTimerManager, nullptr);
    const size_t calls = g_seen.size();
    RunEventLoopFor(20);
    EXPECT_EQ(g_seen.size(), calls);
    EXPECT_EQ(CallCreate(Info(u"Late", 2)), 0);
    EXPECT_EQ(CallDestroy(u"Left"), 0);
}

// Removal by module counts the timers removed: none for a null module, both here because
// RecordingProc lives in the test program; neither procedure hears a tick or a destruction notice
// afterwards.
TEST_F(TimerManagerTest, TimersOfAReleasedModuleGoWithoutTheirProcedureBeingCalled)
{
    ASSERT_EQ(CallCreate(Info(u"Test/A", 5)), 1);
    ASSERT_EQ(CallCreate(Info(u"Test/B", 5)), 1);
    const size_t calls = g_seen.size();

    EXPECT_EQ(g_pTimerManager->RemoveModuleTimers(nullptr), 0);
    EXPECT_EQ(g_pTimerManager->RemoveModuleTimers(GetProgramModule()), 2) << "both procedures lie in this program";
    RunEventLoopFor(30);
    EXPECT_EQ(g_seen.size(), calls) << "no tick and no destruction notice reaches released code";
    EXPECT_EQ(CallDestroy(u"Test/A"), 0);
}
