/*
 * Tests the service registry through the global g_pFunctionManager, with fresh registries for each
 * test from RegistryFixture. The small handlers at the top return fixed values, echo their
 * arguments or owner pointer, or throw, so the number a call returns shows which registration
 * answered. Tests register them under names and check what CallService, ServiceExists and
 * RemoveService return. Some handlers reenter the registry while they are being called, which
 * checks that an outer call still allows registration, removal and nested calls. Later tests reach
 * the same registry through the host table, from several threads at once, and after it has been
 * deleted.
 */
#include "RegistryFixture.h"

#include "HostTable.h"
#include "sys/Module.h"

#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

zaqResult ReturnOne(zaqWParam, zaqLParam, void*)
{
    return 1;
}
zaqResult ReturnTwo(zaqWParam, zaqLParam, void*)
{
    return 2;
}
zaqResult ReturnThree(zaqWParam, zaqLParam, void*)
{
    return 3;
}
// The cast puts both arguments in the result type before adding. CallPassesArgumentsAndOwner
// passes 40 and 2 and expects 42.
zaqResult SumArguments(zaqWParam wParam, zaqLParam lParam, void*)
{
    return static_cast<zaqResult>(wParam) + lParam;
}
zaqResult ReturnOwner(zaqWParam, zaqLParam, void* owner)
{
    // Returns the owner pointer as a number, so the test can compare it with the address it gave
    // AddServiceWithOwner.
    return reinterpret_cast<zaqResult>(owner);
}
zaqResult Throw(zaqWParam, zaqLParam, void*)
{
    throw std::runtime_error("handler failed");
}
zaqResult ThrowNonStandard(zaqWParam, zaqLParam, void*)
{
    throw 42;
}

// The handler receives no handle of its own, so the test must store the handle here before it
// calls the service.
zaqServiceHandle g_selfRemovingHandle = 0;
// Removes the record whose handler is running, then throws. The registry must still log the
// failure under the name that was called, even though that record is gone.
zaqResult RemoveItselfAndThrow(zaqWParam, zaqLParam, void*)
{
    g_pFunctionManager->RemoveService(g_selfRemovingHandle);
    throw std::runtime_error("handler failed after removing its service");
}

// Registers and calls a service during an outer call. The outer test expects 2, so the registry
// must stay open to both while a handler runs.
zaqResult RegisterFromInside(zaqWParam, zaqLParam, void*)
{
    g_pFunctionManager->AddService(u"Test/Inner", ReturnTwo);
    return g_pFunctionManager->CallService(u"Test/Inner", 0, 0);
}

using FunctionManagerTest = RegistryFixture;

} // namespace

TEST_F(FunctionManagerTest, CallPassesArgumentsAndOwner)
{
    g_pFunctionManager->AddService(u"Test/Sum", SumArguments);
    int owner = 0;
    g_pFunctionManager->AddServiceWithOwner(u"Test/Owner", ReturnOwner, &owner);

    EXPECT_EQ(g_pFunctionManager->CallService(u"Test/Sum", 40, 2), 42);
    EXPECT_EQ(g_pFunctionManager->CallService(u"Test/Owner", 0, 0), reinterpret_cast<zaqResult>(&owner));
}

TEST_F(FunctionManagerTest, UnknownNameAnswersZeroAndLogsNothing)
{
    EXPECT_EQ(g_pFunctionManager->CallService(u"Test/Missing", 1, 2), 0);
    EXPECT_EQ(g_pFunctionManager->ServiceExists(u"Test/Missing"), 0);
    EXPECT_TRUE(log.lines.empty());
}

// With two registrations under one name, the older one answers until it is removed. Removing the
// same handle a second time answers 0.
TEST_F(FunctionManagerTest, SecondServiceWithSameNameIsReachedOnlyAfterFirstIsDestroyed)
{
    const zaqServiceHandle first = g_pFunctionManager->AddService(u"Test/Same", ReturnOne);
    g_pFunctionManager->AddService(u"Test/Same", ReturnTwo);

    EXPECT_EQ(g_pFunctionManager->CallService(u"Test/Same", 0, 0), 1);
    EXPECT_EQ(g_pFunctionManager->RemoveService(first), 1);
    EXPECT_EQ(g_pFunctionManager->CallService(u"Test/Same", 0, 0), 2);
    EXPECT_EQ(g_pFunctionManager->RemoveService(first), 0);
}

TEST_F(FunctionManagerTest, RemovingOneOfSeveralSameNamedServicesLeavesTheOthersInOrder)
{
    struct Case
    {
        int removed;
        std::vector<zaqResult> answersWhileRemovingTheRest;
    };
    // Each case names the handle to remove first and the answers expected while the rest are
    // removed in registration order. For example, removing index 1 leaves ReturnOne and then
    // ReturnThree, so the answers are 1 and then 3.
    const Case cases[] = {{0, {2, 3}}, {1, {1, 3}}, {2, {1, 2}}};
    for (const Case& scenario : cases) {
        SCOPED_TRACE(scenario.removed);
        const zaqServiceHandle handles[] = {g_pFunctionManager->AddService(u"Test/Same", ReturnOne),
                                            g_pFunctionManager->AddService(u"Test/Same", ReturnTwo),
                                            g_pFunctionManager->AddService(u"Test/Same", ReturnThree)};
        ASSERT_EQ(g_pFunctionManager->RemoveService(handles[scenario.removed]), 1);

        std::vector<zaqResult> answers;
        // The call comes before each removal, so each answer shows the earliest registration still
        // present.
        for (const zaqServiceHandle handle : handles) {
            if (handle == handles[scenario.removed])
                continue;
            answers.push_back(g_pFunctionManager->CallService(u"Test/Same", 0, 0));
            EXPECT_EQ(g_pFunctionManager->RemoveService(handle), 1);
        }
        EXPECT_EQ(answers, scenario.answersWhileRemovingTheRest);
        EXPECT_EQ(g_pFunctionManager->ServiceExists(u"Test/Same"), 0);
    }
}

TEST_F(FunctionManagerTest, HandlerThatRemovesItsOwnServiceAndThrowsIsLoggedUnderTheCalledName)
{
    g_selfRemovingHandle = g_pFunctionManager->AddService(u"Test/Gone", RemoveItselfAndThrow);

    // CallService answers 0 for a throwing handler even after that handler has removed its own
    // record.
    EXPECT_EQ(g_pFunctionManager->CallService(u"Test/Gone", 0, 0), 0);
    EXPECT_EQ(g_pFunctionManager->ServiceExists(u"Test/Gone"), 0);
    const QStringList lines = log.LinesWithTag(QStringLiteral("FNMN"));
    ASSERT_EQ(lines.size(), 1);
    // Only the prefix is checked, because the rest of the line carries the module address.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("While executing \"Test/Gone\" @ MOD 0x")));
}

TEST_F(FunctionManagerTest, ServicesRemovedWithTheirModuleLeaveNoHandleBehind)
{
    const zaqServiceHandle first = g_pFunctionManager->AddService(u"Test/Module", ReturnOne);
    g_pFunctionManager->AddService(u"Test/Module", ReturnTwo);
    g_pFunctionManager->AddService(u"Test/Other", ReturnThree);

    // All three handlers live in this test binary's module, so removing that module's services
    // removes 3, Test/Other included. The old handle is then unknown, and the name can be
    // registered again.
    EXPECT_EQ(g_pFunctionManager->RemoveServicesOfModule(ModuleFromAddress(reinterpret_cast<const void*>(ReturnOne))),
              3);
    EXPECT_EQ(g_pFunctionManager->ServiceExists(u"Test/Module"), 0);
    EXPECT_EQ(g_pFunctionManager->RemoveService(first), 0);

    g_pFunctionManager->AddService(u"Test/Module", ReturnThree);
    EXPECT_EQ(g_pFunctionManager->CallService(u"Test/Module", 0, 0), 3);
}

TEST_F(FunctionManagerTest, NamesDifferingInCaseAreDifferentServices)
{
    g_pFunctionManager->AddService(u"Test/Name", ReturnOne);

    // Lookup is exact: a different case misses, and so does a shorter prefix of the name.
    EXPECT_EQ(g_pFunctionManager->ServiceExists(u"Test/Name"), 1);
    EXPECT_EQ(g_pFunctionManager->ServiceExists(u"test/name"), 0);
    EXPECT_EQ(g_pFunctionManager->ServiceExists(u"Test/Nam"), 0);
}

TEST_F(FunctionManagerTest, ThrowingHandlerAnswersZeroAndLogsOneLine)
{
    g_pFunctionManager->AddService(u"Test/Throw", Throw);
    g_pFunctionManager->AddService(u"Test/ThrowInt", ThrowNonStandard);

    EXPECT_EQ(g_pFunctionManager->CallService(u"Test/Throw", 0, 0), 0);
    EXPECT_EQ(g_pFunctionManager->CallService(u"Test/ThrowInt", 0, 0), 0);

    const QStringList lines = log.LinesWithTag(QStringLiteral("FNMN"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("While executing \"Test/Throw\" @ MOD 0x")));
    // The suffix is compared word for word with the registry's message text.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" expetion was thrown, please restart")));
    EXPECT_EQ(g_pFunctionManager->CallService(u"Test/Throw", 0, 0), 0) << "the registry stays usable";
}

TEST_F(FunctionManagerTest, HandlerMayRegisterAndCallServices)
{
    g_pFunctionManager->AddService(u"Test/Outer", RegisterFromInside);
    EXPECT_EQ(g_pFunctionManager->CallService(u"Test/Outer", 0, 0), 2);
}

TEST_F(FunctionManagerTest, RemoveAboutServiceRemovesOnlyTheFirst)
{
    g_pFunctionManager->AddService(u"ZAQ/AboutShow", ReturnOne);
    g_pFunctionManager->AddService(u"ZAQ/AboutShow", ReturnTwo);

    // Each call removes only the first "ZAQ/AboutShow" record. It answers 1 while such a record
    // exists and 0 once none is left.
    EXPECT_EQ(g_pFunctionManager->RemoveAboutService(), 1);
    EXPECT_EQ(g_pFunctionManager->CallService(u"ZAQ/AboutShow", 0, 0), 2);
    EXPECT_EQ(g_pFunctionManager->RemoveAboutService(), 1);
    EXPECT_EQ(g_pFunctionManager->RemoveAboutService(), 0);
}

TEST_F(FunctionManagerTest, HandlesAreUniqueAndNonzero)
{
    std::vector<zaqServiceHandle> handles;
    // Sorting puts duplicates next to each other, so adjacent_find reaching the end means all 1000
    // handles differ. After the sort, front is the smallest handle, so checking it against zero
    // covers every handle.
    for (int i = 0; i < 1000; ++i)
        handles.push_back(g_pFunctionManager->AddService(u"Test/Many", ReturnOne));
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end());
    EXPECT_NE(handles.front(), 0u);
}

TEST_F(FunctionManagerTest, WorkersCallWhileTheUserInterfaceThreadRegistersAndRemoves)
{
    g_pFunctionManager->AddService(u"Test/Stable", ReturnOne);
    std::atomic<bool> stop{false};
    std::atomic<int> wrongAnswers{0};
    std::vector<std::thread> workers;
    // Four workers keep calling a stable service while this thread adds and removes another
    // service 5000 times. Any answer other than 1 is counted, and the count is read only after
    // every worker has been joined.
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            while (!stop)
                if (g_pFunctionManager->CallService(u"Test/Stable", 0, 0) != 1)
                    ++wrongAnswers;
        });
    for (int i = 0; i < 5000; ++i)
        g_pFunctionManager->RemoveService(g_pFunctionManager->AddService(u"Test/Churn", ReturnTwo));
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrongAnswers, 0);
}

TEST_F(FunctionManagerTest, HostTableSlotsReachTheRegistry)
{
    // The table's function pointers forward to the same registry. A null name answers 0, and
    // destroying a handle twice answers 1 and then 0.
    const zaqHostTable* table = HostTable();
    const zaqServiceHandle handle = table->createService(u"Test/Table", SumArguments);

    EXPECT_EQ(table->serviceExists(u"Test/Table"), 1);
    EXPECT_EQ(table->callService(u"Test/Table", 3, 4), 7);
    EXPECT_EQ(table->callService(nullptr, 3, 4), 0);
    EXPECT_EQ(table->destroyService(handle), 1);
    EXPECT_EQ(table->destroyService(handle), 0);
    EXPECT_EQ(table->serviceExists(u"Test/Table"), 0);
}

TEST_F(FunctionManagerTest, NullProcedureIsRefused)
{
    const zaqHostTable* table = HostTable();
    // A null procedure is refused with handle 0 by the table and by both AddService forms, and
    // nothing is registered under the name.
    ASSERT_EQ(table->createService(u"Test/Null", nullptr), 0u);
    ASSERT_EQ(g_pFunctionManager->AddService(u"Test/Null", nullptr), 0u);
    int owner = 0;
    ASSERT_EQ(g_pFunctionManager->AddServiceWithOwner(u"Test/Null", nullptr, &owner), 0u);
    ASSERT_EQ(table->serviceExists(u"Test/Null"), 0);
    EXPECT_EQ(table->callService(u"Test/Null", 0, 0), 0);
}

// This plain test creates and deletes the registry, so the global is null. The table slots must
// then answer 0 instead of reaching a registry.
TEST(FunctionManagerLifetime, TableAnswersZeroWhileNoRegistryExists)
{
    CreateFunctionManager();
    DeleteFunctionManager();
    EXPECT_EQ(g_pFunctionManager, nullptr);
    EXPECT_EQ(HostTable()->callService(u"Test/Any", 0, 0), 0);
    EXPECT_EQ(HostTable()->createService(u"Test/Any", ReturnOne), 0u);
}
