#pragma once

#include "PanelryExport.h"

#include "DC.h"

// The task pane's shared font, made on first use by the first pane and kept until the library is unloaded:
// "Verdana" at 8.5 points, or "Segoe UI" at 9 points when that cannot be made, or "Tahoma" at 8 points. Every item
// of a pane measures and draws with it.
PANELRY_EXPORT CFont& TaskPaneFont();

// How far an item's text stands in from the pane's edges.
constexpr int kItemInset = 10;
// Links are drawn lighter than the item's text by this share of the way to white, on one line.
constexpr double kLinkLightening = 0.15;
constexpr UINT kLinkFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;

// Fills a rectangle with a vertical gradient from `top` at its top edge to `bottom` at its bottom edge.
void DrawVerticalGradient(CDC* dc, const CRect& rect, COLORREF bottom, COLORREF top);
