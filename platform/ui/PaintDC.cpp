/*
 * CPaintDC borrows the window's paint handle while painting and detaches it on destruction.
 * Otherwise it makes a measuring context, as CClientDC always does.
 */
#include "PaintDC.h"

#include "Wnd.h"

CPaintDC::CPaintDC(CWnd* window)
{
    HDC painting = window != nullptr ? window->PaintHandle() : nullptr;
    if (painting != nullptr)
        Attach(painting);
    else
        CreateInfoDC(window);
    m_ps.hdc = m_hDC;
    GetClipBox(&m_ps.rcPaint);
}

CPaintDC::~CPaintDC()
{
    if (m_hDC != nullptr && m_ps.hdc == m_hDC)
        Detach();
}

CClientDC::CClientDC(CWnd* window)
{
    CreateInfoDC(window);
}
