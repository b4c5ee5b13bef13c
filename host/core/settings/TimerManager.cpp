/*
 * Lets modules create named timers through two function-manager services, backed by Qt timers on
 * the manager's own QObject. Each Timer holds the module's procedure, which is called with
 * created, tick and destroyed events. m_timers is searched by name for the services and by Qt
 * timer id for ticks. A procedure may call CreateTimer or DestroyTimer again while it runs, so
 * each step re-checks the list after a call instead of keeping iterators. CreateTimer starts
 * timers only on the manager's thread when it has an event dispatcher.
 */
#include "TimerManager.h"

#include "FunctionManager.h"
#include "LogSink.h"
#include "sys/Module.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>

CTimerManager* g_pTimerManager = nullptr;

namespace {

zaqResult CreateTimerService(zaqWParam wParam, zaqLParam, void*)
{
    if (g_pTimerManager == nullptr)
        return 0;
    return g_pTimerManager->CreateTimer(reinterpret_cast<const zaqTimerInfo*>(wParam));
}

zaqResult DestroyTimerService(zaqWParam wParam, zaqLParam, void*)
{
    if (g_pTimerManager == nullptr)
        return 0;
    return g_pTimerManager->DestroyTimer(reinterpret_cast<const char16_t*>(wParam));
}

} // namespace

CTimerManager::CTimerManager()
{
    if (g_pFunctionManager == nullptr)
        return;
    g_pFunctionManager->AddService(ZAQ_SERVICE_TIMER_CREATE, CreateTimerService);
    g_pFunctionManager->AddService(ZAQ_SERVICE_TIMER_DESTROY, DestroyTimerService);
}

CTimerManager::~CTimerManager()
{
    // Only timers with a platform id are killed, and no destroyed events are sent during teardown.
    for (const TimerPtr& timer : m_timers)
        if (timer->timerId != 0)
            killTimer(timer->timerId);
    m_timers.clear();
}

bool CTimerManager::CanStartTimers() const
{
    return QThread::currentThread() == thread() && QAbstractEventDispatcher::instance(thread()) != nullptr;
}

CTimerManager::TimerPtr CTimerManager::FindById(std::u16string_view id, bool includeDestroying) const
{
    const auto found = std::find_if(m_timers.begin(), m_timers.end(), [&](const TimerPtr& timer) {
        return timer->id == id && (includeDestroying || !timer->destroying);
    });
    return found != m_timers.end() ? *found : nullptr;
}

int CTimerManager::RemoveModuleTimers(const void* module)
{
    if (module == nullptr)
        return 0;
    // The owning module is found from the procedure's address, so all timers of one module can be
    // dropped without their destroyed events. Answers how many were removed.
    return static_cast<int>(std::erase_if(m_timers, [this, module](const TimerPtr& timer) {
        if (ModuleFromAddress(reinterpret_cast<const void*>(timer->procedure)) != module)
            return false;
        killTimer(timer->timerId);
        return true;
    }));
}

bool CTimerManager::Remove(const TimerPtr& timer)
{
    const auto found = std::find(m_timers.begin(), m_timers.end(), timer);
    if (found == m_timers.end())
        return false;
    m_timers.erase(found);
    return true;
}

intptr_t CTimerManager::Call(const Timer& timer, uint32_t event, const char16_t* id)
{
    // Exceptions from module code are caught and logged so they do not unwind through the Qt event
    // loop; the call then answers 0.
    const zaqTimerEvent record{sizeof(zaqTimerEvent), id, event};
    try {
        return timer.procedure(&record, 0);
    } catch (...) {
        CLogSink::WriteLog(QStringLiteral("TMMN"),
                           QStringLiteral("Timer \"%1\" procedure threw an exception (event %2)")
                               .arg(QString::fromStdU16String(timer.id))
                               .arg(event),
                           0);
        return 0;
    }
}

int CTimerManager::CreateTimer(const zaqTimerInfo* info)
{
    if (info == nullptr || info->id == nullptr)
        return 0;
    const std::u16string_view id(info->id);
    // A name already in use, even by a timer marked destroying, is not created again. Clearing the
    // flag revives a timer whose destroyed callback is still running, and 0 is answered.
    if (const TimerPtr existing = FindById(id, true)) {
        existing->destroying = false;
        return 0;
    }
    if (info->procedure == nullptr || !CanStartTimers())
        return 0;

    auto timer = std::make_shared<Timer>();
    timer->id = id;
    timer->procedure = info->procedure;
    timer->interval = info->interval;
    timer->flags = info->flags;
    Call(*timer, zaqTimerCreated, info->id);
    // The procedure may have made a timer of this name itself meanwhile.
    if (FindById(timer->id, true))
        return 0;
    // The interval is in milliseconds. startTimer answers 0 on failure; the procedure has then
    // already received zaqTimerCreated although no timer exists.
    timer->timerId = startTimer(std::chrono::milliseconds(timer->interval));
    if (timer->timerId == 0)
        return 0;
    m_timers.push_back(std::move(timer));
    return 1;
}

int CTimerManager::DestroyTimer(const char16_t* id)
{
    if (id == nullptr)
        return 0;
    const TimerPtr timer = FindById(id, false);
    if (!timer)
        return 0;
    // Marking the timer first means ticks arriving during the destroyed callback are ignored, and
    // a nested DestroyTimer cannot find it again.
    timer->destroying = true;
    Call(*timer, zaqTimerDestroyed, timer->id.c_str());
    // The procedure may have ended the timer itself meanwhile; then its platform timer is gone already.
    if (Remove(timer))
        killTimer(timer->timerId);
    return 1;
}

void CTimerManager::timerEvent(QTimerEvent* event)
{
    TimerProc(event->timerId());
}

void CTimerManager::TimerProc(int timerId)
{
    const auto found = std::find_if(m_timers.begin(), m_timers.end(),
                                    [timerId](const TimerPtr& timer) { return timer->timerId == timerId; });
    if (found == m_timers.end()) {
        // An id not in the list, such as a timer removed while its event was queued, is killed so
        // it stops firing.
        killTimer(timerId);
        return;
    }
    // The local shared_ptr keeps the Timer alive if the procedure destroys it during the tick.
    const TimerPtr timer = *found;
    if (timer->destroying)
        return;
    const intptr_t result = Call(*timer, zaqTimerTick, timer->id.c_str());
    // A nonzero result, or any tick of a one-shot timer, ends the timer without a destroyed event.
    // A zero result keeps a repeating timer running.
    if (result == 0 && (timer->flags & ZAQ_TIMER_ONE_SHOT) == 0)
        return;
    if (Remove(timer))
        killTimer(timer->timerId);
}
