/*
 * Wraps QProgressBar in a range-and-position interface. The bar starts at 0 to 100 with its text
 * hidden. Create parents and places an already constructed bar. SetPos clamps into the range and
 * returns the old value.
 */
#include "ProgressCtrl.h"

#include "Wnd.h"

#include <algorithm>

CProgressCtrl::CProgressCtrl(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
}

CProgressCtrl::~CProgressCtrl() = default;

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    setParent(parent);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    CWnd::SetDlgCtrlID(this, id);
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    setRange(lower, upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    lower = minimum();
    upper = maximum();
}

int CProgressCtrl::SetPos(int position)
{
    const int previous = value();
    // Clamping holds an out-of-range position at an edge: with range 0 to 100, SetPos(150) shows
    // 100 and returns the position held before.
    setValue(std::clamp(position, minimum(), maximum()));
    return previous;
}

int CProgressCtrl::GetPos() const
{
    return value();
}
