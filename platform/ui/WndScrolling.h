#pragma once

#include "Wnd.h"

#include <algorithm>

// What a window's own vertical scroll bar shows; the QScrollBar exists from the bar's first showing.
struct CWnd::ScrollState
{
    QScrollBar* bar = nullptr;
    int min = 0;
    int max = 100;
    int page = 0;
    int pos = 0;
    int trackPos = 0;
    bool enabled = true;

    int Limit() const { return std::max(min, max - std::max(page - 1, 0)); }
    bool Scrollable() const { return page == 0 ? max > min : page <= max - min; }
};
