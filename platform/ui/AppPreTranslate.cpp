/*
 * Holds one process-wide hook in a function-local static. AppPreTranslate answers FALSE while no
 * hook is set.
 */
#include "AppPreTranslate.h"

namespace {

AppPreTranslateProc& Proc()
{
    static AppPreTranslateProc s_proc;
    return s_proc;
}

} // namespace

void SetAppPreTranslate(AppPreTranslateProc proc)
{
    Proc() = std::move(proc);
}

BOOL AppPreTranslate(MSG* msg)
{
    return Proc() ? Proc()(msg) : FALSE;
}
