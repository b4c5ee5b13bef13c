#pragma once

#include <cstdlib>
#include <ctime>

// Puts the process in Central European time (summer time from the last Sunday of March to the last of October), in
// which the legacy archives' local times were written.
inline void UseCentralEuropeanTime()
{
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
}
