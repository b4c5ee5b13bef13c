/*
 * A block of plain text: GetItemHeight measures its lines once with the pane font and caches them,
 * OnDraw draws them 5 pixels below the row's top and keeps the text's extent as rect. Every mouse
 * call does nothing and answers 0.
 */
#include "DirectUIItemStatic.h"

#include "TaskPaneDrawing.h"

#include "System.h"

namespace {

constexpr int kTopInset = 5;
constexpr int kMeasureExtent = 1000;
constexpr int kMeasuredExtra = 4;
constexpr int kHeightExtra = 6;
constexpr UINT kTextFormat = DT_EXPANDTABS | DT_END_ELLIPSIS;

} // namespace

HCURSOR CDirectUIItemStatic::m_hCursorArrow = nullptr;

CDirectUIItemStatic::CDirectUIItemStatic(QString staticText) : CDirectUIItem(std::move(staticText), UINT(-1), -1)
{
    if (m_hCursorArrow == nullptr)
        m_hCursorArrow = LoadCursor(nullptr, IDC_ARROW);
}

HCURSOR CDirectUIItemStatic::GetCursor()
{
    return m_hCursorArrow;
}

int CDirectUIItemStatic::MouseItemLUp(CPoint, int, int, CWnd*)
{
    return 0;
}

int CDirectUIItemStatic::MouseItemLDown(CPoint, int, int, CWnd*)
{
    return 0;
}

int CDirectUIItemStatic::MouseItemOut(CPoint, int, int, CWnd*)
{
    return 0;
}

int CDirectUIItemStatic::MouseItemIn(CPoint, int, int, CWnd*)
{
    return 0;
}

void CDirectUIItemStatic::ParseToolbar(CToolBar*) {}

void CDirectUIItemStatic::OnDraw(CDC* dc, CRect itemRect, CImageList*, int, int, int, CWnd*)
{
    itemRect.left += kItemInset;
    itemRect.right -= kItemInset;
    itemRect.top += kTopInset;
    rect = itemRect;
    dc->SetTextColor(GetSysColor(COLOR_MENUTEXT));
    CFont* oldFont = dc->SelectObject(&TaskPaneFont());
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &itemRect, kTextFormat);
    // rect shrinks to the extent of the text as drawn.
    dc->DrawText(text, &rect, kTextFormat | DT_CALCRECT);
    dc->SelectObject(oldFont);
}

int CDirectUIItemStatic::GetItemHeight(CDC* dc, int, int)
{
    if (cachedHeight == -1) {
        CFont* oldFont = dc->SelectObject(&TaskPaneFont());
        CRect measured(0, 0, kMeasureExtent, kMeasureExtent);
        // Without DT_WORDBREAK lines break only at line feeds, so the 1000-pixel box sets no
        // wrapping width.
        dc->DrawText(text, &measured, DT_CALCRECT | DT_END_ELLIPSIS);
        dc->SelectObject(oldFont);
        // Example: three lines of 13 cache 43 and answer 49; the 6 is added on every call, and the
        // 5-pixel top inset uses part of it.
        cachedHeight = measured.Height() + kMeasuredExtra;
    }
    return cachedHeight + kHeightExtra;
}
