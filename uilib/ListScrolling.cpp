/*
 * Keeps an owner-drawn list's vertical bar in step with the height of its rows, and turns
 * scroll-bar requests into a new position. ListScrollTarget clamps to the limit that
 * FitListScrollBar's range and page set, so the list is fitted before its requests are handled.
 */
#include "ListScrolling.h"

#include "Wnd.h"

#include <algorithm>

void FitListScrollBar(CWnd& list, int totalHeight)
{
    CRect client;
    list.GetClientRect(&client);
    const int range = totalHeight + kListScrollExtra;
    // The bar hides only when rows plus extra are strictly shorter than the client: 192 rows in a
    // 200-pixel client give 200 and keep it.
    if (range < client.Height()) {
        list.ShowScrollBar(SB_VERT, FALSE);
        list.SetScrollPos(SB_VERT, 0);
        return;
    }
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = range;
    info.nPage = static_cast<UINT>(client.Height());
    list.SetScrollInfo(SB_VERT, &info);
    list.EnableScrollBarCtrl(SB_VERT, TRUE);
    list.ShowScrollBar(SB_VERT, TRUE);
}

int ListScrollTarget(const CWnd& list, UINT code, UINT position, int lineHeight)
{
    const int current = list.GetScrollPos(SB_VERT);
    CRect client;
    list.GetClientRect(&client);
    int moved = current;
    switch (code) {
    case SB_LINEUP:
        moved = current - lineHeight;
        break;
    case SB_LINEDOWN:
        moved = current + lineHeight;
        break;
    case SB_PAGEUP:
        moved = current - client.Height();
        break;
    case SB_PAGEDOWN:
        moved = current + client.Height();
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        moved = static_cast<int>(position);
        break;
    default:
        break;
    }
    // Flooring the limit at zero keeps the clamp's bounds in order when the bar has no room to
    // move.
    return std::clamp(moved, 0, std::max(list.GetScrollLimit(SB_VERT), 0));
}
