#pragma once

#include "Pen.h"
#include "TabCtrl.h"

#include <functional>

class CGraphEntry;
class IChatTabState;

// The tab strip of the chat window, painted by itself: the selected tab with a gradient, a tab that wants attention
// (image index 1) highlighted, each tab with its contact's status icon, its title, a close box and a mark while the
// contact types. A click on a tab's close box asks the owner to close it; a middle click tells the parent
// "zaqNMMClick" with the point. Each tab's item data is its conversation tab, a window that is an IChatTabState.
// User-interface thread only.
class CTabHost : public CTabCtrl
{
public:
    // The tab whose close box was clicked, and whether Ctrl was held.
    using CloseRequest = std::function<void(int tab, bool control)>;

    static constexpr int kAttentionImage = 1;

    CTabHost();
    ~CTabHost() override;

    void SetCloseRequest(CloseRequest request) { m_closeRequest = std::move(request); }

    // The close box of a tab: the top right corner of its rectangle.
    static CRect CloseBox(const CRect& item);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

private:
    void PaintStrip(CDC& dc, const CRect& client);
    void DrawTab(CDC& dc, int item, CRect rect, bool selected);
    void DrawTabFace(CDC& dc, const CRect& outer, int image, bool selected);
    void DrawTypingMark(CDC& dc, const CRect& outer, bool selected);
    IChatTabState* TabState(int item) const;
    void SendMiddleClick(WPARAM keys, LPARAM point);

    CPen m_greyPen;
    const CGraphEntry* m_pCloseImage = nullptr;
    bool m_bCloseImageTaken = false;
    CloseRequest m_closeRequest;
};
