#pragma once

#include "DirectUIItem.h"

class CInPlaceEdit2;

// A sunken text field in a task pane group. While the mouse is over it, a real edit box covers it (a child of
// `editParent`); what is typed there becomes the item's text when the box goes: when it loses the focus, when the
// mouse leaves the field, or when the item is deleted. Enter and Escape neither end nor cancel the editing.
class PANELRY_EXPORT CDirectUIItemEdit : public CDirectUIItem
{
public:
    CDirectUIItemEdit(QString text, CWnd* parentWindow);
    ~CDirectUIItemEdit() override;

    HCURSOR GetCursor() override;
    int MouseItemLUp(CPoint point, int offsetX, int offsetY, CWnd* pane) override;
    int MouseItemLDown(CPoint point, int offsetX, int offsetY, CWnd* pane) override;
    int MouseItemOut(CPoint point, int offsetX, int offsetY, CWnd* pane) override;
    int MouseItemIn(CPoint point, int offsetX, int offsetY, CWnd* pane) override;
    void ParseToolbar(CToolBar* toolBar) override;
    void OnDraw(CDC* dc, CRect itemRect, CImageList* imageList, int style, int unused, int offsetY,
                CWnd* pane) override;

    // The open edit box, or null; it clears this when it goes.
    CInPlaceEdit2* editor = nullptr;
    CWnd* editParent;

    static HCURSOR m_hCursorBeam;
};
