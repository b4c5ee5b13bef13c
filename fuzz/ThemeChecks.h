#pragma once

// What the theme fuzz targets ask of any theme file: the colour sets it sets stay drawable.
#include "FuzzFail.h"
#include "ContactListTheme.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Text colours are colour values; corners and borders keep within their limits.
inline void CheckColorSet(const ContactColorSet& set)
{
    if (set.text > 0xFFFFFF || set.descriptionText > 0xFFFFFF)
        Fail("a text colour is no colour value");
    if (set.rounding < 0 || set.rounding > 64)
        Fail("a rounding outside its limits");
    if (!std::isfinite(set.pen) || set.pen < 0 || set.pen > 16)
        Fail("a pen width outside its limits");
}
