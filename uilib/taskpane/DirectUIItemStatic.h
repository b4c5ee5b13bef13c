#pragma once

#include "DirectUIItem.h"

// A block of plain text in a task pane group, as tall as its lines; it takes no clicks.
class PANELRY_EXPORT CDirectUIItemStatic : public CDirectUIItem
{
public:
    explicit CDirectUIItemStatic(QString text);

    HCURSOR GetCursor() override;
    int MouseItemLUp(CPoint point, int offsetX, int offsetY, CWnd* pane) override;
    int MouseItemLDown(CPoint point, int offsetX, int offsetY, CWnd* pane) override;
    int MouseItemOut(CPoint point, int offsetX, int offsetY, CWnd* pane) override;
    int MouseItemIn(CPoint point, int offsetX, int offsetY, CWnd* pane) override;
    void ParseToolbar(CToolBar* toolBar) override;
    void OnDraw(CDC* dc, CRect itemRect, CImageList* imageList, int style, int unused, int offsetY,
                CWnd* pane) override;
    int GetItemHeight(CDC* dc, int style, int unused) override;

    static HCURSOR m_hCursorArrow;
};
