#pragma once

#include "BaseManager.h"
#include "zaq/zaqTimer.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

// Named timers on the Qt event loop of the thread that made the manager (the user-interface thread); timers are
// created, destroyed and served on that thread only. A procedure hears of its timer's creation, of every tick and of
// its destruction by name; a tick answered with nonzero, or the first tick of a one-shot timer, ends the timer. A
// procedure may create and destroy timers, its own included, while it is called; an exception it throws is caught
// and logged (tag "TMMN").
class CTimerManager : public QObject, public CBaseManager
{
public:
    // Registers "ZAQ/Timer/Create" and "ZAQ/Timer/Destroy", which reach the manager through g_pTimerManager.
    CTimerManager();
    // Stops every timer without calling a procedure.
    ~CTimerManager() override;

    // 1 when the timer was created and runs; 0 for a null record, id or procedure, for an id in use (whose
    // destroying mark is then cleared), and when no timer can run (not on the manager's thread, no event loop).
    int CreateTimer(const zaqTimerInfo* info);
    // 1 when a timer of that id was destroyed; 0 for a null or unknown id.
    int DestroyTimer(const char16_t* id);
    // Stops and forgets every timer whose procedure lies in `module`, without calling it (its code is going away);
    // answers how many went.
    int RemoveModuleTimers(const void* module);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Timer
    {
        std::u16string id;
        zaqTimerProc procedure = nullptr;
        uint32_t interval = 0;
        uint32_t flags = 0;
        int timerId = 0;
        bool destroying = false; // being destroyed by name: its ticks do not reach the procedure
    };
    using TimerPtr = std::shared_ptr<Timer>;

    void TimerProc(int timerId);
    intptr_t Call(const Timer& timer, uint32_t event, const char16_t* id);
    bool CanStartTimers() const;
    TimerPtr FindById(std::u16string_view id, bool includeDestroying) const;
    bool Remove(const TimerPtr& timer);

    std::vector<TimerPtr> m_timers; // in creation order; shared so a record outlives its removal during a call
};

extern CTimerManager* g_pTimerManager;
