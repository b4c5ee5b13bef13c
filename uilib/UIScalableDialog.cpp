/*
 * Keeps a dialog's designed height and scrolls its content when the window is shorter.
 * OnInitDialog records the design rectangle, and OnSize stores the client height, clamps the
 * offset into the range and updates the scroll bar. Scroll-bar, wheel and drag input go through
 * the static step functions, and MoveContent applies each resulting distance to the scroll
 * position and the window content together.
 */
#include "UIScalableDialog.h"

#include <algorithm>

namespace {

// Steps never fall below this many pixels, so small ranges still scroll.
constexpr int kMinimumStep = 5;
constexpr int kLineDivisor = 20;
constexpr int kPageDivisor = 10;

} // namespace

CUIScalableDialog::CUIScalableDialog() = default;

CUIScalableDialog::CUIScalableDialog(const QString& templateName, CWnd* parent) : CDialog(templateName, parent) {}

CUIScalableDialog::CUIScalableDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

BOOL CUIScalableDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetWindowRect(&m_rcDesign);
    m_nOffset = 0;
    EndDrag();
    return TRUE;
}

void CUIScalableDialog::SetBorder(bool) {}

bool CUIScalableDialog::ScrollBarDelta(UINT code, int thumbPosition, int offset, int range, int* delta)
{
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP: {
        if (offset <= 0)
            return false;
        // Example: range 400 gives a line step of 20 and a page step of 40, and at offset 10 a
        // line up yields -10, stopping at the top; range 60 gives 3, raised to 5.
        const int step = std::max(kMinimumStep, range / (code == SB_LINEUP ? kLineDivisor : kPageDivisor));
        *delta = -std::min(step, offset);
        return true;
    }
    case SB_LINEDOWN:
    case SB_PAGEDOWN: {
        if (offset >= range)
            return false;
        const int step = std::max(kMinimumStep, range / (code == SB_LINEDOWN ? kLineDivisor : kPageDivisor));
        *delta = std::min(step, range - offset);
        return true;
    }
    // The thumb gives an absolute position, so the delta is its distance from the current offset.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        *delta = thumbPosition - offset;
        return true;
    default:
        return false;
    }
}

bool CUIScalableDialog::WheelDelta(short wheelDelta, int offset, int range, int* delta)
{
    const int step = std::max(kMinimumStep, range / kPageDivisor);
    // A negative wheel delta moves the content up, toward the end of the range, by one page step.
    if (wheelDelta < 0) {
        if (offset >= range)
            return false;
        *delta = std::min(step, range - offset);
    } else {
        if (offset <= 0)
            return false;
        *delta = -std::min(step, offset);
    }
    *delta = static_cast<int16_t>(*delta);
    return true;
}

int CUIScalableDialog::DragOffset(int offset, int lastY, int y, int range)
{
    // Moving the mouse up raises the offset: offset 30, last y 100 and new y 80 give 50, then
    // clamped to 0..range.
    const int moved = offset + (lastY - y);
    return moved < 0 ? 0 : std::min(moved, range);
}

int CUIScalableDialog::Range() const
{
    return m_rcDesign.Height() - m_nClientHeight;
}

void CUIScalableDialog::MoveContent(int delta)
{
    m_nOffset += delta;
    SetScrollPos(SB_VERT, m_nOffset);
    // A positive delta scrolls the window content up by that many pixels, matching the larger
    // offset.
    ScrollWindow(0, -delta);
}

void CUIScalableDialog::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    m_nClientHeight = cy;
    // The content stays where the scroll bar says it is: an offset past the new range comes back to its end.
    const int kept = std::clamp(m_nOffset, 0, std::max(Range(), 0));
    if (kept != m_nOffset)
        MoveContent(kept - m_nOffset);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // The scroll range spans the whole design height and the page is the client height, so the
    // thumb's size shows the visible share.
    info.nMax = m_rcDesign.Height();
    info.nPage = static_cast<UINT>(std::max(cy, 0));
    info.nPos = m_nOffset;
    SetScrollInfo(SB_VERT, &info, TRUE);
}

void CUIScalableDialog::OnVScroll(UINT code, UINT position, QWidget*)
{
    int delta = 0;
    if (!ScrollBarDelta(code, static_cast<int>(position), m_nOffset, Range(), &delta))
        return;
    MoveContent(delta);
    Default();
}

BOOL CUIScalableDialog::OnMouseWheel(UINT, short wheelDelta, CPoint)
{
    int delta = 0;
    if (WheelDelta(wheelDelta, m_nOffset, Range(), &delta))
        MoveContent(delta);
    return static_cast<BOOL>(Default());
}

void CUIScalableDialog::OnLButtonDown(UINT, CPoint point)
{
    CRect window;
    GetWindowRect(&window);
    // Dragging starts only when the window is shorter than the design height.
    if (window.Height() < m_rcDesign.Height()) {
        m_bDragging = TRUE;
        SetCapture();
        m_ptLast = point;
    }
    Default();
}

void CUIScalableDialog::OnMouseMove(UINT, CPoint point)
{
    if (m_bDragging) {
        const int offset = DragOffset(m_nOffset, m_ptLast.y, point.y, Range());
        m_ptLast = point;
        SetScrollPos(SB_VERT, offset);
        ScrollWindow(0, m_nOffset - offset);
        m_nOffset = offset;
    }
    Default();
}

void CUIScalableDialog::OnLButtonUp(UINT, CPoint)
{
    EndDrag();
    Default();
}

void CUIScalableDialog::OnKillFocus(QWidget*)
{
    Default();
    EndDrag();
}

void CUIScalableDialog::EndDrag()
{
    m_bDragging = FALSE;
    if (GetCapture() == this)
        ReleaseCapture();
}
