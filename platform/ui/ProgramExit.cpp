/*
 * An atomic count of live exit holders; any thread reads a count above zero as begun.
 */
#include "ProgramExit.h"

#include <atomic>

namespace {

std::atomic<int> s_exits{0};

} // namespace

CProgramExit::CProgramExit()
{
    ++s_exits;
}

CProgramExit::~CProgramExit()
{
    --s_exits;
}

bool CProgramExit::Begun()
{
    return s_exits.load() > 0;
}
