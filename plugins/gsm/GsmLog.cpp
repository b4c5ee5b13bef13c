/*
 * Keeps the log sink in an atomic pointer. Each GsmLog call loads the pointer once, then forwards
 * the line to the sink or drops it.
 */
#include "GsmLog.h"

#include <atomic>

namespace {

std::atomic<GsmLogProc> g_logProc{nullptr};

} // namespace

void SetGsmLogProc(GsmLogProc proc)
{
    g_logProc.store(proc);
}

void GsmLog(int level, const std::string& text)
{
    if (const GsmLogProc proc = g_logProc.load())
        proc(level, text.c_str());
}
