#include "MemDC.h"

// Makes the double-buffered context. The constructor sizes a compatible bitmap to the painted
// rectangle in device pixels and moves the window origin, so callers keep drawing in the target's
// logical coordinates; the destructor copies the bitmap back and reselects the old one. On a
// printing target the object borrows the target's handles instead.
CMemDC::CMemDC(CDC* dc, const CRect* rect, bool copyBackground) : m_pDC(dc), m_bMemDC(!dc->IsPrinting())
{
    if (rect != nullptr)
        m_rect = *rect;
    else
        dc->GetClipBox(&m_rect);

    if (m_bMemDC) {
        CreateCompatibleDC(dc);
        // The bitmap needs device pixels; the rectangle goes back to logical units for the origin
        // and fills.
        dc->LPtoDP(&m_rect);
        m_bitmap.CreateCompatibleBitmap(dc, m_rect.Width(), m_rect.Height());
        m_oldBitmap = SelectObject(&m_bitmap);
        SetMapMode(dc->GetMapMode());
        dc->DPtoLP(&m_rect);
        SetWindowOrg(m_rect.left, m_rect.top);
    } else {
        m_bPrinting = dc->m_bPrinting;
        m_hDC = dc->m_hDC;
        m_hAttribDC = dc->m_hAttribDC;
    }

    if (copyBackground) {
        SetBkMode(TRANSPARENT);
        BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), dc, 0, 0, SRCCOPY);
    } else {
        SetBkMode(OPAQUE);
        FillSolidRect(&m_rect, dc->GetBkColor());
    }
}

CMemDC::~CMemDC()
{
    if (m_bMemDC) {
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
        SelectObject(m_oldBitmap);
    } else {
        // The target's context is only borrowed: nothing of it is released.
        Detach();
    }
}
