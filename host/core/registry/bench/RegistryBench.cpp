// Service calls and event notifications of the registries, each beside the same work done by a plain hashed table
// under a shared lock. Every run goes round all the names, so no single name stays the cheap one, and checks each
// answer: a call answers what its service answers, a notification what its hook answers.
#include "EventManager.h"
#include "FunctionManager.h"

#include "BenchmarkRun.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Answers its wParam, so each call can check that it reached the service it named.
zaqResult EchoService(zaqWParam wParam, zaqLParam, void*)
{
    return static_cast<zaqResult>(wParam);
}

// Answers what it was given: the notification that reaches it answers that too.
int32_t EchoHook(zaqWParam wParam, zaqLParam, void*)
{
    return static_cast<int32_t>(wParam);
}

// Names shaped like the host's own ("ZAQ/CTL/SetContactState").
std::vector<std::u16string> MakeNames(std::size_t count)
{
    std::vector<std::u16string> names;
    for (std::size_t index = 0; index < count; ++index) {
        // Adding 10000 keeps every number five digits long for up to 90000 names, so all names
        // have the same length; index 0 gives "ZAQ/Bench/Service10000".
        const std::string number = std::to_string(10000 + index);
        names.push_back(u"ZAQ/Bench/Service" + std::u16string(number.begin(), number.end()));
    }
    return names;
}

std::size_t NextIndex(std::size_t index, std::size_t count)
{
    // Wraps to 0 after the last name. With 50 names, index 49 is followed by 0.
    return index + 1 == count ? 0 : index + 1;
}

struct ViewHash
{
    using is_transparent = void;
    // Being transparent lets find take a view of the name without building a string.
    std::size_t operator()(std::u16string_view name) const noexcept { return std::hash<std::u16string_view>{}(name); }
};

// The yardstick: a hashed look-up under a shared lock, the handler called outside it; hooks kept by event handle.
class HashedTable
{
public:
    // emplace keeps the first handler when a name is added twice.
    void AddService(const std::u16string& name, zaqServiceProc handler) { m_services.emplace(name, handler); }

    zaqResult CallService(std::u16string_view name, zaqWParam wParam, zaqLParam lParam) const
    {
        zaqServiceProc handler = nullptr;
        {
            std::shared_lock guard(m_lock);
            const auto found = m_services.find(name);
            if (found == m_services.end())
                return 0;
            handler = found->second;
        }
        // The handler runs after the shared lock is released, the same shape the registry is
        // measured against.
        return handler(wParam, lParam, nullptr);
    }

    void HookEvent(zaqEventHandle event, zaqHookProc hook) { m_hooks[event].push_back(hook); }

    zaqResult NotifyEvent(zaqEventHandle event, zaqWParam wParam, zaqLParam lParam) const
    {
        // Unlike a service call, hooks here run while the shared lock is held.
        std::shared_lock guard(m_lock);
        const auto found = m_hooks.find(event);
        if (found == m_hooks.end())
            return 0;
        for (const zaqHookProc hook : found->second)
            if (const int32_t result = hook(wParam, lParam, nullptr); result != 0)
                return result;
        return 0;
    }

private:
    mutable std::shared_mutex m_lock;
    std::unordered_map<std::u16string, zaqServiceProc, ViewHash, std::equal_to<>> m_services;
    std::unordered_map<zaqEventHandle, std::vector<zaqHookProc>> m_hooks;
};

template <typename Registry> void CallEveryService(benchmark::State& state, Registry& registry)
{
    // state.range(0) is the count given by Arg below: 50, 300 or 1000 names.
    const std::vector<std::u16string> names = MakeNames(static_cast<std::size_t>(state.range(0)));
    for (const std::u16string& name : names)
        registry.AddService(name, EchoService);
    std::size_t index = 0;
    for (auto _ : state) {
        // Passes index + 1, never 0, so the 0 that CallService gives for an unknown name can never
        // pass as a correct answer.
        const zaqResult answer = registry.CallService(names[index], index + 1, 0);
        if (answer != static_cast<zaqResult>(index + 1)) {
            state.SkipWithError("a service call did not reach its service");
            return;
        }
        index = NextIndex(index, names.size());
    }
}

void CallService(benchmark::State& state)
{
    // A fresh registry for each run, so names from a run with another count do not remain.
    CFunctionManager registry;
    CallEveryService(state, registry);
}

void CallService_HashedTable(benchmark::State& state)
{
    HashedTable table;
    CallEveryService(state, table);
}

template <typename MakeEvent, typename Notify>
void NotifyEveryEvent(benchmark::State& state, MakeEvent makeEvent, Notify notify)
{
    std::vector<zaqEventHandle> events;
    for (const std::u16string& name : MakeNames(static_cast<std::size_t>(state.range(0))))
        events.push_back(makeEvent(name));
    std::size_t index = 0;
    for (auto _ : state) {
        if (notify(events[index], index + 1) != static_cast<zaqResult>(index + 1)) {
            state.SkipWithError("a notification did not reach its hook");
            return;
        }
        index = NextIndex(index, events.size());
    }
}

void NotifyEvent(benchmark::State& state)
{
    CEventManager registry;
    NotifyEveryEvent(
        state,
        [&registry](const std::u16string& name) {
            // The hook is made before its event, which the registry allows. The handle AddEvent
            // returns is what gets notified.
            registry.HookEvent(name, EchoHook);
            return registry.AddEvent(name);
        },
        [&registry](zaqEventHandle event, zaqWParam wParam) { return registry.NotifyEvent(event, wParam, 0); });
}

void NotifyEvent_HashedTable(benchmark::State& state)
{
    HashedTable table;
    zaqEventHandle lastEvent = 0;
    NotifyEveryEvent(
        state,
        [&](const std::u16string&) {
            // The yardstick has no names, so event handles are counted up from 1 as the events are
            // made.
            table.HookEvent(++lastEvent, EchoHook);
            return lastEvent;
        },
        [&table](zaqEventHandle event, zaqWParam wParam) { return table.NotifyEvent(event, wParam, 0); });
}

} // namespace

BENCHMARK(CallService)->Arg(50)->Arg(300)->Arg(1000);
BENCHMARK(CallService_HashedTable)->Arg(50)->Arg(300)->Arg(1000);
BENCHMARK(NotifyEvent)->Arg(50)->Arg(300)->Arg(1000);
BENCHMARK(NotifyEvent_HashedTable)->Arg(50)->Arg(300)->Arg(1000);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
