#pragma once

#include "PanelryExport.h"

#include "WinDef.h"

class CWnd;

// The vertical scrolling of an owner-drawn list that paints its rows from the scroll bar's position on: the bar spans
// the rows' total height and a few pixels more, and goes (back at the top) while everything fits.
constexpr int kListScrollExtra = 8;

// Shows and sizes the list's bar for rows `totalHeight` pixels high, or hides it.
PANELRY_EXPORT void FitListScrollBar(CWnd& list, int totalHeight);
// The position a scroll-bar request (an SB_ code and the thumb's position) moves the list to: a line is `lineHeight`
// pixels, a page the client height; kept within the bar's range.
PANELRY_EXPORT int ListScrollTarget(const CWnd& list, UINT code, UINT position, int lineHeight);
