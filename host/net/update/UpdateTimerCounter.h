#pragma once

// Counts the ticks of the named timer "Update/Timer" (one a minute): every 1440th, once a day, begins a check.
class CUpdateTimerCounter
{
public:
    static constexpr int kTicksPerCheck = 1440;
    // True on the tick that should begin a check.
    bool Tick() { return ++m_ticks % kTicksPerCheck == 0; }

private:
    int m_ticks = 0;
};
