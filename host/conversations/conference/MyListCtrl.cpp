/*
 * Draws and handles input for a participant list kept as a tree of CMyTreeNode rows under a hidden
 * root owned by the control. Rows are linked by firstChild, next and parent pointers. Each paint
 * sorts every sibling list, draws the expanded rows into a memory DC and records each drawn row's
 * rectangle. HitTest reads those rectangles back, and the summed height sets the scroll range.
 * Mouse and key handlers only change the selected and expanded flags, then invalidate so the next
 * paint shows the change.
 */
#include "MyListCtrl.h"

#include "ListScrolling.h"
#include "MemDC.h"

#include "PaintDC.h"
#include "Pen.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kCorner = 4;
constexpr int kIconTop = 2;
constexpr int kCaptionGap = 2;
constexpr int kWheelUnitsPerLine = 20;
constexpr UINT kCaptionFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// A higher sortValue comes first, and ties go in case-insensitive ascending name order: 5 sorts
// before 3, and "anna" before "Bob".
bool SortsAfter(const CMyTreeNode& a, const CMyTreeNode& b)
{
    if (a.sortValue != b.sortValue)
        return a.sortValue > b.sortValue;
    return a.displayName.compare(b.displayName, Qt::CaseInsensitive) > 0;
}

// Passes of adjacent swaps over one list of siblings until a pass swaps nothing, then the same for each row's
// children.
void SortSiblings(CMyTreeNode& parent)
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Walking a pointer to the link lets a swap rewrite either firstChild or the previous
        // row's next; for A→B→C with B after C, A.next becomes C, C.next becomes B and B.next
        // becomes what followed C.
        for (CMyTreeNode** slot = &parent.firstChild; *slot != nullptr && (*slot)->next != nullptr;
             slot = &(*slot)->next) {
            CMyTreeNode* first = *slot;
            CMyTreeNode* second = first->next;
            if (!SortsAfter(*first, *second))
                continue;
            first->next = second->next;
            second->next = first;
            *slot = second;
            swapped = true;
        }
    }
    // Collapsed rows' children are sorted too, so they are already in order when expanded.
    for (CMyTreeNode* child = parent.firstChild; child != nullptr; child = child->next)
        SortSiblings(*child);
}

// Depth-first: a row, its children, then its following siblings.
template <typename Match> CMyTreeNode* FindDepthFirst(CMyTreeNode* row, const Match& match, bool expandedOnly)
{
    for (; row != nullptr; row = row->next) {
        if (match(*row))
            return row;
        // Collapsed rows keep the rectangle they had when last drawn, so the hit test must not
        // descend into them.
        if (expandedOnly && row->expanded == 0)
            continue;
        if (CMyTreeNode* found = FindDepthFirst(row->firstChild, match, expandedOnly))
            return found;
    }
    return nullptr;
}

template <typename Visit> void ForEachRow(CMyTreeNode* row, const Visit& visit)
{
    for (; row != nullptr; row = row->next) {
        visit(*row);
        ForEachRow(row->firstChild, visit);
    }
}

void DeleteChildren(CMyTreeNode& row)
{
    CMyTreeNode* child = row.firstChild;
    // The row itself survives with an empty child list; only its descendants have their icons
    // cleared and are deleted.
    row.firstChild = nullptr;
    while (child != nullptr) {
        CMyTreeNode* following = child->next;
        DeleteChildren(*child);
        child->ClearIcons();
        delete child;
        child = following;
    }
}

void Unlink(CMyTreeNode& row)
{
    // The row needs a parent; the root has none and RemoveRow never unlinks it. A row not found
    // among its parent's children leaves the links unchanged.
    CMyTreeNode** slot = &row.parent->firstChild;
    while (*slot != nullptr && *slot != &row)
        slot = &(*slot)->next;
    if (*slot == &row)
        *slot = row.next;
}

} // namespace

// The root is never drawn, and painting starts at its first child.
CMyListCtrl::CMyListCtrl() : m_pRoot(std::make_unique<CMyTreeNode>()) {}

CMyListCtrl::~CMyListCtrl()
{
    DeleteChildren(*m_pRoot);
}

CMyTreeNode* CMyListCtrl::AddRow(const QString& id, const QString& parentKey, const QString& displayName,
                                 int32_t sortValue)
{
    CMyTreeNode* parent = FindRow(parentKey);
    // An unknown parent key attaches the row at the top level.
    if (parent == nullptr)
        parent = m_pRoot.get();
    // The list owns every row reachable from its root; DeleteChildren and RemoveRow delete them.
    auto* row = new CMyTreeNode();
    row->kind = CMyTreeNode::kParticipant;
    row->id = id;
    row->displayName = displayName;
    row->sortValue = sortValue;
    row->parent = parent;
    // New rows go to the end of their siblings; the next paint's sort places them.
    CMyTreeNode** slot = &parent->firstChild;
    while (*slot != nullptr)
        slot = &(*slot)->next;
    *slot = row;
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
    return row;
}

CMyTreeNode* CMyListCtrl::FindRow(const QString& id) const
{
    return FindDepthFirst(
        m_pRoot.get(), [&id](const CMyTreeNode& row) { return row.id == id; }, false);
}

// Passing the root empties the list but keeps the root itself.
void CMyListCtrl::RemoveRow(CMyTreeNode* row, int repaint)
{
    if (row == nullptr)
        return;
    DeleteChildren(*row);
    if (row != m_pRoot.get()) {
        Unlink(*row);
        row->ClearIcons();
        delete row;
    }
    if (repaint != 0 && GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

CMyTreeNode* CMyListCtrl::FindSelectedNode(CMyTreeNode* row) const
{
    return FindDepthFirst(
        row, [](const CMyTreeNode& candidate) { return candidate.selected != 0; }, false);
}

void CMyListCtrl::SortRows()
{
    SortSiblings(*m_pRoot);
}

CMyTreeNode* CMyListCtrl::HitTest(QPoint point) const
{
    return FindDepthFirst(
        m_pRoot->firstChild,
        [point](const CMyTreeNode& row) {
            QRect area = row.rowRect;
            // The test area starts at kMargin, where the row's rounded box begins, so the indent
            // left of the caption still hits the row. A row never drawn keeps a null rectangle and
            // never matches.
            area.setLeft(kMargin);
            return !row.rowRect.isNull() && area.contains(point);
        },
        true);
}

void CMyListCtrl::SetTextFont(int points, bool bold, bool italic, const QString& face, int quality)
{
    static constexpr BYTE kQualities[] = {DEFAULT_QUALITY, ANTIALIASED_QUALITY, CLEARTYPE_QUALITY};
    // Values 0 to 2 pick default, antialiased or ClearType quality; any other value falls back to
    // default.
    const BYTE fontQuality = quality >= 0 && quality <= 2 ? kQualities[quality] : DEFAULT_QUALITY;
    CClientDC measure(this);
    // A negative height asks for a character height in pixels; 9 points at 96 dpi gives -12.
    const int height = -MulDiv(points, measure.GetDeviceCaps(LOGPIXELSY), 72);
    m_font.DeleteObject();
    m_font.CreateFont(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                      fontQuality, 0, face);
    CFont* old = measure.SelectObject(&m_font);
    // This height is the step that scroll-bar line moves use.
    m_nLineHeight = measure.GetTextExtent(QStringLiteral("Xjq")).cy + 4;
    measure.SelectObject(old);
}

void CMyListCtrl::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    setFocusPolicy(Qt::StrongFocus);
}

BOOL CMyListCtrl::OnEraseBkgnd(CDC*)
{
    // Returning TRUE skips the erase; PaintAll fills the whole client area through the memory DC
    // instead.
    return TRUE;
}

void CMyListCtrl::OnPaint()
{
    CPaintDC paint(this);
    PaintAll(paint);
}

void CMyListCtrl::PaintAll(CDC& target)
{
    if (m_pRoot->firstChild != nullptr)
        SortRows();
    CRect client;
    GetClientRect(&client);
    int total = 0;
    {
        CMemDC dc(&target, &client);
        dc.FillSolidRect(&client, kBackground);
        dc.SetBkMode(TRANSPARENT);
        CFont* old = dc.SelectObject(&m_font);
        if (m_pRoot->firstChild != nullptr)
            total =
                DrawRows(dc, m_pRoot->firstChild, client.left + kIndent, kMargin - GetScrollPos(SB_VERT), client.right);
        dc.SelectObject(old);
    }
    // The scroll range changes only when the content height changes. When the height crosses the
    // client height in either direction, one more paint is requested.
    if (total == m_nTotalHeight)
        return;
    const bool wasShort = m_nTotalHeight < client.Height();
    m_nTotalHeight = total;
    UpdateScrollRange();
    if (wasShort != (total < client.Height()))
        Invalidate(FALSE);
}

int CMyListCtrl::DrawRows(CDC& dc, CMyTreeNode* row, int x, int y, int right)
{
    int used = 0;
    for (; row != nullptr; row = row->next)
        used += DrawRow(dc, *row, x, y + used, right);
    return used;
}

int CMyListCtrl::DrawRow(CDC& dc, CMyTreeNode& row, int x, int y, int clientRight)
{
    const int right = clientRight - kMargin;
    // HitTest reads this rectangle later, and rows inside collapsed parents keep their old one.
    row.rowRect = QRect(QPoint(x, y), QPoint(right - 1, y + kRowHeight - 1));
    const COLORREF fill = row.selected != 0 ? kSelectedRowFill : kRowFill;
    {
        CPen pen(PS_SOLID, 1, fill);
        CBrush brush(fill);
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&brush);
        const CRect box(kMargin, y, right, y + kRowHeight);
        dc.RoundRect(&box, CPoint(kCorner, kCorner));
        dc.SelectObject(oldBrush);
        dc.SelectObject(oldPen);
    }
    int place = 0;
    for (const std::unique_ptr<CMyNodeIcon>& icon : row.icons) {
        if (icon->picture.IsValid())
            icon->picture.Draw(&dc, x + kIconStep * place, y + kIconTop);
        ++place;
    }
    // The caption starts after the last icon slot, and slots with an invalid picture still take
    // space.
    const int captionLeft = place > 0 ? x + kIconStep * place + kCaptionGap : x;
    dc.SetTextColor(kRowText);
    CRect caption(captionLeft, y, right, y + kRowHeight);
    dc.DrawText(row.displayName, &caption, kCaptionFormat);

    int used = kRowPitch;
    if (row.expanded != 0 && row.firstChild != nullptr)
        used += DrawRows(dc, row.firstChild, x + kIndent, y + used, clientRight);
    return used;
}

void CMyListCtrl::UpdateScrollRange()
{
    // OnSize checks this flag, so a size message raised while the bar is fitted does not start
    // another fit.
    m_bInScrollUpdate = true;
    FitListScrollBar(*this, m_nTotalHeight);
    m_bInScrollUpdate = false;
}

void CMyListCtrl::OnSize(UINT type, int cx, int cy)
{
    if (!m_bInScrollUpdate)
        UpdateScrollRange();
    CStatic::OnSize(type, cx, cy);
}

void CMyListCtrl::OnVScroll(UINT code, UINT position, QWidget*)
{
    SetScrollPos(SB_VERT, ListScrollTarget(*this, code, position, m_nLineHeight));
    Invalidate(FALSE);
}

// The wheel stays with the list: passed on, it would reach the page, which has nothing to scroll.
BOOL CMyListCtrl::OnMouseWheel(UINT, short delta, CPoint)
{
    // Each 20 units is one line, so a delta of 120 scrolls 6 lines and a delta of 10 scrolls none;
    // a negative delta moves down.
    const int lines = std::abs(delta) / kWheelUnitsPerLine;
    for (int line = 0; line < lines; ++line)
        OnVScroll(delta <= 0 ? SB_LINEDOWN : SB_LINEUP, 0, nullptr);
    return TRUE;
}

void CMyListCtrl::ClearSelection()
{
    ForEachRow(m_pRoot->firstChild, [](CMyTreeNode& row) { row.selected = 0; });
}

void CMyListCtrl::OnLButtonDown(UINT, CPoint point)
{
    // Clearing first means a click on empty space leaves nothing selected; the callback runs only
    // for a row that was hit.
    ClearSelection();
    CMyTreeNode* row = HitTest(QPoint(point.x, point.y));
    SetFocus();
    if (row != nullptr) {
        row->selected = 1;
        if (m_clickCallback)
            m_clickCallback(row, row->id, 1, GetParent());
    }
    Invalidate(FALSE);
}

void CMyListCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
    CMyTreeNode* row = HitTest(QPoint(point.x, point.y));
    if (row == nullptr) {
        CStatic::OnLButtonDblClk(flags, point);
        return;
    }
    // Double-clicking a row toggles its children; a double click anywhere else goes to the base
    // class.
    row->expanded = row->expanded != 0 ? 0 : 1;
    Invalidate(FALSE);
}

void CMyListCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    // A release over a row is kept from the base class; any other release is passed on.
    if (HitTest(QPoint(point.x, point.y)) == nullptr)
        CStatic::OnLButtonUp(flags, point);
}

void CMyListCtrl::OnRButtonDown(UINT, CPoint point)
{
    CMyTreeNode* row = HitTest(QPoint(point.x, point.y));
    // A right click on a row that is already selected keeps the current selection.
    if (row != nullptr && row->selected == 0) {
        ClearSelection();
        row->selected = 1;
    }
    Invalidate(FALSE);
}

void CMyListCtrl::OnRButtonUp(UINT, CPoint)
{
    Invalidate(FALSE);
}

void CMyListCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    CMyTreeNode* row = key == VK_DOWN || key == VK_UP ? FindSelectedNode(m_pRoot.get()) : nullptr;
    if (key == VK_DOWN && row != nullptr) {
        // Down goes to the first child of an expanded row, else to the next sibling, else to the
        // parent's next sibling; a top-level row's parent is the root, which has no next, so the
        // selection stays.
        CMyTreeNode* next = row->expanded != 0 && row->firstChild != nullptr ? row->firstChild : row->next;
        if (next == nullptr && row->parent != nullptr)
            next = row->parent->next;
        if (next != nullptr) {
            row->selected = 0;
            next->selected = 1;
        }
    }
    if (row != nullptr)
        Invalidate(FALSE);
    CStatic::OnKeyDown(key, repeat, flags);
}

UINT CMyListCtrl::OnGetDlgCode()
{
    // Asking for arrow keys makes the dialog deliver them to OnKeyDown instead of moving focus.
    return DLGC_WANTARROWS;
}
