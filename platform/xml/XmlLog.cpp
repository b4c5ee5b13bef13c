/*
 * Keeps the one log procedure in an atomic pointer, so setting it and logging can happen on
 * different threads; XmlLog forwards each line to it, or drops the line while none is set.
 */
#include "XmlLog.h"

#include <atomic>

namespace {

std::atomic<XmlLogProc> g_logProc{nullptr};

} // namespace

void SetXmlLogProc(XmlLogProc proc)
{
    g_logProc.store(proc);
}

void XmlLog(const QString& tag, const QString& text, int level)
{
    if (const XmlLogProc proc = g_logProc.load())
        proc(tag, text, level);
}
