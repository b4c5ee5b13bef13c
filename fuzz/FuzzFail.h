#pragma once

#include <QString>

#include <cstdio>
#include <cstdlib>

// Ends the run at an input that broke a promise of the code under test, saying which: libFuzzer keeps the input.
inline void Fail(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::abort();
}
