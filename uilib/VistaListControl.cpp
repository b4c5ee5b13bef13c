/*
 * Keeps and paints a string-keyed tree of CVLCTreeNode rows in a window class of its own.
 * InsertItem appends a node to the end of its parent's child list. Every paint sorts each sibling
 * list by order and then by case-blind caption, draws the rows into a memory DC and records each
 * row's rect. Hit testing then reads those rects. A left click sets the selected flag and sends
 * the parent the selection notice synchronously, and lastSelected is checked again after that
 * call. Deletions made through the control pass each node to Forget, which clears the hover and
 * last-selected pointers.
 */
#include "VistaListControl.h"

#include "MemDC.h"
#include "Panelry.h"

#include "Color.h"
#include "PaintDC.h"
#include "ResourceException.h"

#include <cstdlib>

namespace {

constexpr UINT kBackgroundPictureId = 1000;
constexpr int kRowHeight = 18;
constexpr int kRowGap = 5;
constexpr int kCaptionOffset = 20;
constexpr int kCaptionHeight = 20;
constexpr int kTopOffset = 10;
// Hit testing starts every row at x 4 whatever its indent, so the space left of an indented
// caption still counts as that row.
constexpr int kHitLeft = 4;
constexpr int kScrollExtra = 8;
// A wheel delta of 120 gives 120 / 20 = 6 line steps.
constexpr int kWheelStep = 20;
constexpr UINT kCaptionFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// Compares as the system's case-blind compare does: lower-cased copies, code unit by code unit.
int CompareNoCase(const QString& a, const QString& b)
{
    return a.toLower().compare(b.toLower());
}

BYTE FontQuality(int quality)
{
    // Maps 1 to antialiased and 2 to ClearType; any other value gives the default quality.
    switch (quality) {
    case 1:
        return ANTIALIASED_QUALITY;
    case 2:
        return CLEARTYPE_QUALITY;
    default:
        return DEFAULT_QUALITY;
    }
}

} // namespace

const QString CVistaListControl::windowClass = QStringLiteral("49C73487-EA7F-41da-AB23-171D28EC04AA");

CVistaListControl::CVistaListControl() : rootNode(new CVLCTreeNode)
{
    // The class is registered once per process. CS_DBLCLKS is what lets double clicks reach
    // OnLButtonDblClk.
    if (!IsWindowClassRegistered(windowClass) &&
        !RegisterWindowClass(windowClass, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS,
                             LoadCursor(nullptr, IDC_ARROW))) {
        // A throwing constructor runs no destructor, so the root must be freed here.
        delete rootNode;
        AfxThrowResourceException();
    }
}

CVistaListControl::~CVistaListControl()
{
    DeleteAll();
    delete rootNode;
}

CVLCTreeNode* CVistaListControl::InsertItem(const QString& key, const QString& parentKey, const QString& text,
                                            int style, int order, void* ownerData)
{
    // A parent key that matches no node puts the new node at top level. With duplicate keys, the
    // first match in depth-first order wins.
    CVLCTreeNode* parentNode = FindItem(parentKey);
    if (parentNode == nullptr)
        parentNode = rootNode;
    auto* node = new CVLCTreeNode;
    node->text = text;
    node->parent = parentNode;
    // Nonzero style becomes 1 and zero becomes 3; drawing picks the textColor1 pair for 1 and the
    // textColor3 pair otherwise.
    node->style = style != 0 ? 1 : 3;
    node->key = key;
    node->ownerData = ownerData;
    node->order = order;
    // Appended at the end of the parent's list; the order field only takes effect at the next
    // paint's sort.
    CVLCTreeNode** link = &parentNode->firstChild;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = node;
    Invalidate();
    return node;
}

CVLCTreeNode* CVistaListControl::FindItem(QString key)
{
    return FindItem(key, rootNode);
}

CVLCTreeNode* CVistaListControl::FindItem(QString key, CVLCTreeNode* start)
{
    // Depth-first, preorder, through collapsed entries too. Searching starts at the invisible
    // root, so the root itself can match.
    for (CVLCTreeNode* node = start; node != nullptr; node = node->next) {
        if (node->key == key)
            return node;
        if (CVLCTreeNode* found = FindItem(key, node->firstChild))
            return found;
    }
    return nullptr;
}

void CVistaListControl::SelectItem(const QString& key)
{
    // Everything is cleared before the lookup, so a key that matches nothing leaves no entry
    // selected and sends no notice.
    SetSelection(rootNode, false);
    CVLCTreeNode* node = FindItem(key);
    if (node == nullptr)
        return;
    node->selected = 1;
    SendSelectionNotice(node);
}

void CVistaListControl::SendSelectionNotice(CVLCTreeNode* node)
{
    // The record lives on this stack frame and is valid only for the duration of SendMessage.
    // previous is the node selected before, or null.
    VLCSelectionNotice notice{node, lastSelected, 1};
    ::SendMessage(parentWidget(), WM_VLC_SELECTION, 0, reinterpret_cast<LPARAM>(&notice));
    // The parent may have rebuilt the list while it handled the notice.
    lastSelected = Contains(rootNode, node) ? node : nullptr;
}

CVLCTreeNode* CVistaListControl::GetFirstSelected(CVLCTreeNode* start)
{
    // Preorder, like FindItem, including children of collapsed entries.
    for (CVLCTreeNode* node = start; node != nullptr; node = node->next) {
        if (node->selected)
            return node;
        if (CVLCTreeNode* found = GetFirstSelected(node->firstChild))
            return found;
    }
    return nullptr;
}

void CVistaListControl::Forget(const CVLCTreeNode* node)
{
    if (node == lastSelected)
        lastSelected = nullptr;
    if (node == hoverNode)
        hoverNode = nullptr;
}

bool CVistaListControl::Contains(const CVLCTreeNode* first, const CVLCTreeNode* node) const
{
    // Walks the whole tree, so each call costs time in proportion to the number of nodes.
    for (const CVLCTreeNode* current = first; current != nullptr; current = current->next)
        if (current == node || Contains(current->firstChild, node))
            return true;
    return false;
}

void CVistaListControl::DeleteNodeRecursive(CVLCTreeNode* first)
{
    while (first != nullptr) {
        // The successor is read before this node is deleted. Each subtree goes first, and Forget
        // runs before every delete.
        CVLCTreeNode* const following = first->next;
        DeleteNodeRecursive(first->firstChild);
        Forget(first);
        delete first;
        first = following;
    }
}

void CVistaListControl::DeleteNode(CVLCTreeNode* node, int redraw)
{
    if (node == nullptr)
        return;
    // Passing the root empties the tree but keeps the root itself.
    DeleteNodeRecursive(node->firstChild);
    node->firstChild = nullptr;
    Forget(node);
    if (node != rootNode) {
        // The node is unlinked from its parent's child list by rewriting the link that points to
        // it.
        CVLCTreeNode** link = node->parent != nullptr ? &node->parent->firstChild : nullptr;
        while (link != nullptr && *link != nullptr && *link != node)
            link = &(*link)->next;
        if (link != nullptr && *link == node)
            *link = node->next;
        delete node;
    }
    if (redraw)
        Invalidate();
}

void CVistaListControl::DeleteAll()
{
    DeleteNodeRecursive(rootNode->firstChild);
    rootNode->firstChild = nullptr;
    lastSelected = nullptr;
    hoverNode = nullptr;
}

void CVistaListControl::ToggleNode(CVLCTreeNode* node, int redraw)
{
    if (node == nullptr)
        return;
    // expanded flips between 1 and 0. A collapsed node's children are neither drawn nor
    // hit-tested.
    node->expanded = !node->expanded;
    if (redraw)
        Invalidate();
}

CVLCTreeNode* CVistaListControl::FindNodeByPoint(const CPoint& point)
{
    return rootNode->firstChild != nullptr ? FindNodeByPoint(point, rootNode->firstChild) : nullptr;
}

CVLCTreeNode* CVistaListControl::FindNodeByPoint(const CPoint& point, CVLCTreeNode* start)
{
    for (CVLCTreeNode* node = start; node != nullptr; node = node->next) {
        CRect row(node->rect);
        row.left = kHitLeft;
        if (row.PtInRect(point))
            return node;
        // Children of collapsed nodes keep the rects from when they were last drawn, so only
        // expanded subtrees are searched.
        if (node->expanded && node->firstChild != nullptr)
            if (CVLCTreeNode* found = FindNodeByPoint(point, node->firstChild))
                return found;
    }
    return nullptr;
}

void CVistaListControl::LoadLibraryPicture()
{
    if (!m_bLibraryPicturePending)
        return;
    // Cleared before loading, so a failed load is not retried at every paint.
    m_bLibraryPicturePending = false;
    backgroundImage.LoadResource(PanelryInstance(), kBackgroundPictureId, RT_PNG);
}

void CVistaListControl::SetBackgroundBitmap(QString path)
{
    // A chosen picture must not be replaced by the library's one at the first paint.
    m_bLibraryPicturePending = false;
    if (backgroundImage.IsValid())
        backgroundImage.Destroy();
    backgroundImage.Load(path, CXIMAGE_FORMAT_PNG);
    Invalidate();
}

CVistaListControl& CVistaListControl::SetTextFont(long pointSize, int bold, int italic, const QString& faceName,
                                                  int quality)
{
    CClientDC dc(this);
    logFont = LOGFONTW();
    // Points to pixels, as in the window's own fonts: 8 points at 96 dpi give a height of -11.
    logFont.lfHeight = -MulDiv(static_cast<int>(pointSize), dc.GetDeviceCaps(LOGPIXELSY), 72);
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfWeight = bold ? FW_BOLD : FW_DONTCARE;
    logFont.lfItalic = italic ? 1 : 0;
    logFont.lfQuality = FontQuality(quality);
    logFont.SetFaceName(faceName);

    normalFont.DeleteObject();
    boldFont.DeleteObject();
    underlineFont.DeleteObject();
    normalFont.CreateFontIndirect(&logFont);
    // Bold and underlined variants share every other field with the normal font.
    LOGFONTW variant = logFont;
    variant.lfWeight = FW_BOLD;
    boldFont.CreateFontIndirect(&variant);
    variant.lfWeight = FW_DONTCARE;
    variant.lfUnderline = 1;
    underlineFont.CreateFontIndirect(&variant);

    CFont* previous = dc.SelectObject(&normalFont);
    // One scroll line is the height of a string with ascender and descender plus 4 pixels.
    lineStep = dc.GetTextExtent(QStringLiteral("Xjq")).cy + 4;
    dc.SelectObject(previous);
    return *this;
}

BOOL CVistaListControl::DrawSubText(CVLCTreeNode* node, CDC* dc, CRect rect, CRect, int inset, QString& text, int)
{
    CFont* previous = dc->SelectObject(&boldFont);
    // The text starts 20 pixels below the row top. The DT_CALCRECT pass grows the rect to the
    // wrapped height before the real draw, and the row is lengthened by 4 either way.
    CRect textRect(rect.left, rect.top + 20, rect.right - inset, rect.top + 25);
    const bool drawn = !text.isEmpty();
    if (drawn) {
        dc->DrawText(text, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        dc->DrawText(text, &textRect, DT_WORDBREAK | DT_NOPREFIX);
    }
    dc->SelectObject(previous);
    node->rect.bottom += 4;
    return drawn ? TRUE : FALSE;
}

CVLCTreeNode* CVistaListControl::SetSelection(CVLCTreeNode* node, bool selected)
{
    // Sets or clears the flag on the whole sibling list and every subtree below it.
    for (CVLCTreeNode* current = node; current != nullptr; current = current->next) {
        current->selected = selected ? 1 : 0;
        SetSelection(current->firstChild, selected);
    }
    return node;
}

CVLCTreeNode* CVistaListControl::SetHover(CVLCTreeNode* node)
{
    // Clears the hover flag on the whole sibling list and its subtrees; the result is always null.
    for (CVLCTreeNode* current = node; current != nullptr; current = current->next) {
        current->hover = 0;
        SetHover(current->firstChild);
    }
    return nullptr;
}

int CVistaListControl::CalcRect(CDC*, CVLCTreeNode*, CRect, int, int&)
{
    // Every row is 18 pixels high.
    return kRowHeight;
}

void CVistaListControl::SortRecursive(CVLCTreeNode* first, CVLCTreeNode* parent)
{
    if (first == nullptr || parent == nullptr)
        return;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Bubble sort over the links, so the parent's firstChild is updated when the first pair
        // swaps. Only a strictly later key swaps, which keeps equal entries in their order.
        // Example: (2,"b"), (1,"Z"), (1,"a") becomes (1,"a"), (1,"Z"), (2,"b").
        for (CVLCTreeNode** link = &parent->firstChild; *link != nullptr && (*link)->next != nullptr;
             link = &(*link)->next) {
            CVLCTreeNode* const a = *link;
            CVLCTreeNode* const b = a->next;
            if (b->order < a->order || (b->order == a->order && CompareNoCase(a->text, b->text) > 0)) {
                a->next = b->next;
                b->next = a;
                *link = b;
                swapped = true;
            }
        }
    }
    // Every child list is sorted, collapsed ones included.
    for (CVLCTreeNode* node = parent->firstChild; node != nullptr; node = node->next)
        if (node->firstChild != nullptr)
            SortRecursive(node->firstChild, node);
}

int CVistaListControl::DrawNodesRecursive(CDC* dc, CVLCTreeNode* node, int x, int y, CRect bound, int depth)
{
    // The DC state is restored after each row, so one row's colour and font never leak into the
    // next.
    dc->SaveDC();
    COLORREF color;
    if (node->style == 1)
        color = node->selected ? textColor1Selected : textColor1;
    else
        color = node->selected ? textColor3Selected : textColor3;
    int unused = 0;
    const int rowHeight = CalcRect(dc, node, bound, 0, unused);
    // The recorded rect is what hit testing reads, and its right edge is margin pixels short of
    // the bound.
    node->rect = CRect(x, y, bound.right - margin, y + rowHeight);
    dc->SetTextColor(color);
    if (node->icon != nullptr)
        node->icon->Draw(dc, x, y + 2);
    CRect caption(x + kCaptionOffset, y, node->rect.right, y + kCaptionHeight);
    // Selected rows are bold; otherwise the hovered row is underlined.
    dc->SelectObject(node->selected ? &boldFont : node->hover ? &underlineFont : &normalFont);
    dc->DrawText(node->text, &caption, kCaptionFormat);
    dc->RestoreDC(-1);

    if (node->firstChild == nullptr && node->next == nullptr)
        return rowHeight + kRowGap;
    int childrenHeight = 0;
    if (node->expanded && node->firstChild != nullptr)
        childrenHeight = DrawNodesRecursive(dc, node->firstChild, x + indent, y + rowHeight + kRowGap, bound, depth);
    int followingHeight = 0;
    if (node->next != nullptr)
        followingHeight = DrawNodesRecursive(dc, node->next, x, y + rowHeight + kRowGap + childrenHeight, bound, depth);
    // The result is the height of this row, its visible children and all following siblings. Two
    // top-level rows, the first expanded with one leaf child, give 23 + 23 + 23 = 69.
    return rowHeight + kRowGap + childrenHeight + followingHeight;
}

void CVistaListControl::ResetScrollBar()
{
    // Showing or hiding the scroll bar resizes the client area and sends WM_SIZE, and OnSize skips
    // its own call while this flag is set.
    inResetScrollBar = 1;
    CRect client;
    GetClientRect(&client);
    // When the content fits, the bar is hidden and the position reset so that drawing starts
    // unshifted.
    if (client.Height() > contentHeight + kScrollExtra) {
        ShowScrollBar(SB_VERT, FALSE);
        SetScrollPos(SB_VERT, 0);
    } else {
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMin = 0;
        // Example: content 300 and client 200 give a range of 0 to 308 with a page of 200, so the
        // position can reach 109.
        info.nMax = contentHeight + kScrollExtra;
        info.nPage = static_cast<UINT>(client.Height());
        SetScrollInfo(SB_VERT, &info);
        EnableScrollBarCtrl(SB_VERT, TRUE);
    }
    inResetScrollBar = 0;
}

void CVistaListControl::OnPaint()
{
    LoadLibraryPicture();
    SortRecursive(rootNode->firstChild, rootNode);
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    int total = 0;
    {
        // The inner block ends the memory DC's life before the scroll bar is adjusted below.
        CMemDC memory(&dc, &client, true);
        memory.FillSolidRect(&client, backgroundColor);
        // The picture is anchored to the bottom-right corner.
        if (backgroundImage.IsValid())
            backgroundImage.Draw(&memory, client.Width() - backgroundImage.GetWidth(),
                                 client.Height() - backgroundImage.GetHeight(), backgroundImage.GetWidth(),
                                 backgroundImage.GetHeight());
        memory.SetBkMode(TRANSPARENT);
        memory.SelectObject(&normalFont);
        if (rootNode->firstChild != nullptr)
            total = DrawNodesRecursive(&memory, rootNode->firstChild, client.left + indent,
                                       margin + kTopOffset - GetScrollPos(SB_VERT), client, 0);
    }
    if (total != contentHeight) {
        const bool wasShorter = contentHeight < client.Height();
        contentHeight = total;
        ResetScrollBar();
        // When the content crosses the client height, the bar appears or disappears and the width
        // changes, so another paint follows.
        if (wasShorter != (total < client.Height()))
            Invalidate();
    }
}

void CVistaListControl::OnSize(UINT, int, int)
{
    if (!inResetScrollBar)
        ResetScrollBar();
    Default();
}

void CVistaListControl::OnVScroll(UINT code, UINT position, QWidget*)
{
    const int current = GetScrollPos(SB_VERT);
    const int limit = GetScrollLimit(SB_VERT);
    CRect client;
    GetClientRect(&client);
    int moved = current;
    switch (code) {
    case SB_LINEUP:
        moved = std::max(current - lineStep, 0);
        break;
    case SB_LINEDOWN:
        // Line steps move by lineStep and page steps by the client height. Both are clamped to 0
        // and the scroll limit, so a page up from 100 with a 200-pixel client lands on 0.
        moved = std::min(current + lineStep, limit);
        break;
    case SB_PAGEUP:
        moved = std::max(current - client.Height(), 0);
        break;
    case SB_PAGEDOWN:
        moved = std::min(current + client.Height(), limit);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        moved = static_cast<int>(position);
        break;
    default:
        break;
    }
    SetScrollPos(SB_VERT, moved, TRUE);
    Invalidate();
    Default();
}

BOOL CVistaListControl::OnMouseWheel(UINT, short delta, CPoint)
{
    // Deltas under 20 scroll nothing; a negative delta scrolls down.
    const int steps = std::abs(delta) / kWheelStep;
    for (int step = 0; step < steps; ++step)
        OnVScroll(delta <= 0 ? SB_LINEDOWN : SB_LINEUP, 0, nullptr);
    return static_cast<BOOL>(Default());
}

void CVistaListControl::OnMouseMove(UINT, CPoint point)
{
    CVLCTreeNode* node = FindNodeByPoint(point);
    // Staying over the same row skips the repaint.
    if (node == hoverNode)
        return;
    SetHover(rootNode->firstChild);
    if (node != nullptr)
        node->hover = 1;
    SetCursor(LoadCursor(nullptr, node != nullptr ? IDC_HAND : IDC_ARROW));
    hoverNode = node;
    Invalidate();
}

BOOL CVistaListControl::OnSetCursor(CWnd*, UINT, UINT)
{
    // Keeps the class cursor from replacing the hand or arrow set in OnMouseMove.
    return TRUE;
}

void CVistaListControl::OnMouseLeave() {}

void CVistaListControl::OnLButtonDown(UINT, CPoint point)
{
    CVLCTreeNode* node = FindNodeByPoint(point);
    if (node != nullptr) {
        // A click on the already selected row sends the notice again, with previous equal to the
        // node.
        SetSelection(rootNode->firstChild, false);
        node->selected = 1;
        SendSelectionNotice(node);
    }
    Invalidate();
}

void CVistaListControl::OnLButtonUp(UINT, CPoint point)
{
    // Only clicks on empty space reach the default handling.
    if (FindNodeByPoint(point) == nullptr)
        Default();
}

void CVistaListControl::OnLButtonDblClk(UINT, CPoint point)
{
    if (CVLCTreeNode* node = FindNodeByPoint(point))
        ToggleNode(node, 1);
    else
        Default();
}

void CVistaListControl::OnRButtonDown(UINT, CPoint point)
{
    CVLCTreeNode* node = FindNodeByPoint(point);
    // Selects the row under the mouse without sending the parent a notice.
    if (node != nullptr && !node->selected) {
        SetSelection(rootNode->firstChild, false);
        node->selected = 1;
    }
    Invalidate();
}

void CVistaListControl::OnRButtonUp(UINT, CPoint)
{
    Invalidate();
}

void CVistaListControl::OnKeyDown(UINT key, UINT, UINT)
{
    if (key == VK_UP || key == VK_DOWN) {
        if (CVLCTreeNode* selected = GetFirstSelected(rootNode)) {
            if (key == VK_DOWN) {
                CVLCTreeNode* target = nullptr;
                // Down goes to the first child if the entry is expanded, otherwise to the next
                // sibling, otherwise to the parent's next sibling. The parent is not notified.
                if (selected->expanded && selected->firstChild != nullptr)
                    target = selected->firstChild;
                else if (selected->next != nullptr)
                    target = selected->next;
                else if (selected->parent != nullptr && selected->parent->next != nullptr)
                    target = selected->parent->next;
                if (target != nullptr) {
                    selected->selected = 0;
                    target->selected = 1;
                }
            }
            Invalidate();
        }
    }
    Default();
}

void CVistaListControl::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}

BOOL CVistaListControl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

LRESULT CVistaListControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Non-client hit testing and clicks go straight to the default procedure, bypassing this
    // class's own message handling.
    if (message == WM_NCHITTEST || message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONDBLCLK)
        return DefWindowProc(message, wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}
