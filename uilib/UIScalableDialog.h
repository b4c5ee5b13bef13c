#pragma once

#include "PanelryExport.h"

#include "Dialog.h"

// A dialog whose content keeps the height it was designed with: in a shorter window the content scrolls with the
// scroll bar, the mouse wheel, or by dragging it with the left button. After a size change the offset is kept
// within the new range and the scroll bar shows it.
class PANELRY_EXPORT CUIScalableDialog : public CDialog
{
public:
    CUIScalableDialog();
    CUIScalableDialog(const QString& templateName, CWnd* parent);
    CUIScalableDialog(UINT templateId, CWnd* parent);

    BOOL OnInitDialog() override;
    void SetBorder(bool border);

    // The scrolling steps, by the content offset and the range (design height minus client height). Each answers
    // false when the input moves nothing, else the distance the content moves up (negative: down).
    static bool ScrollBarDelta(UINT code, int thumbPosition, int offset, int range, int* delta);
    static bool WheelDelta(short wheelDelta, int offset, int range, int* delta);
    static int DragOffset(int offset, int lastY, int y, int range);

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnVScroll(UINT code, UINT position, QWidget* scrollBar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnKillFocus(QWidget* newWindow) override;

private:
    void EndDrag();
    int Range() const;
    void MoveContent(int delta);

    CRect m_rcDesign;
    BOOL m_bDragging = FALSE;
    CPoint m_ptLast;
    int m_nOffset = 0;
    int m_nClientHeight = 0;
};
