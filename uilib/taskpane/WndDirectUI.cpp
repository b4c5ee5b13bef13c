/*
 * Implements the task pane window. Groups are held in order as owned pointers, and each change to
 * groups, items, style or images ends with an invalidate, so the next paint lays everything out
 * again. A paint measures every group, stacks the groups top to bottom with a margin between them,
 * draws them, and then sizes the scroll bar to fit the content. Mouse moves hit-test group buttons
 * before items and keep at most one hovered group and one hovered item. Presses and releases go to
 * whichever is hovered. Scrolling only moves the scroll position and invalidates, because the
 * paint reads the position back.
 */
#include "WndDirectUI.h"

#include "MemDC.h"
#include "TaskPaneDrawing.h"

#include "Color.h"
#include "PaintDC.h"
#include "ResourceException.h"
#include "System.h"
#include "ToolBar.h"

#include <QMenu>

#include <algorithm>

namespace {

constexpr COLORREF kBackgroundTop = 0xF0F0F0;
constexpr COLORREF kBackgroundBottom = 0xF9F9F9;
// Pixels of this magenta in the logo are left out when the logo is drawn.
constexpr COLORREF kLogoTransparent = RGB(255, 0, 255);
constexpr int kGroupMargin = 10;
constexpr int kLogoSize = 48;
constexpr UINT kEmptyTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
// The bitmapId value that makes SetToolbarImages use the toolbar's own image list.
constexpr UINT kOwnImages = 0xFFFFFFFF;
const QString kEmptyText = QStringLiteral("Brak danych");

// One step of scrolling by keyboard, page and wheel: the height of a command link.
int ItemStep()
{
    // The menu height scaled by 9/8 and rounded by MulDiv. For example, a height of 19 gives 171/8
    // = 21.375, which becomes 21.
    return MulDiv(GetSystemMetrics(SM_CYMENU), 9, 8);
}

} // namespace

const QString CWndDirectUI::windowClass = QStringLiteral("WndInfoBar");

CWndDirectUI::CWndDirectUI() : handCursor(LoadCursor(nullptr, IDC_HAND))
{
    // A 1×1 image list, so imageList is valid before SetToolbarImages replaces it. Calling
    // TaskPaneFont here makes the shared font before the first paint.
    imageList.Create(1, 1, ILC_COLOR, 1, 1);
    RegisterWindowClass();
    TaskPaneFont();
}

CWndDirectUI::~CWndDirectUI()
{
    // RemoveAll drops the hover pointers before the groups and their items are destroyed.
    RemoveAll();
}

BOOL CWndDirectUI::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(windowClass, QString(), WS_CHILD | WS_VISIBLE, rect, parent, id);
}

BOOL CWndDirectUI::RegisterWindowClass()
{
    // Registers only once per class name. A failed registration throws, so any call that returns
    // answers TRUE.
    if (!IsWindowClassRegistered(windowClass) &&
        !::RegisterWindowClass(windowClass, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW)))
        AfxThrowResourceException();
    return TRUE;
}

CDirectUIGroup* CWndDirectUI::AppendGroup(QString caption)
{
    // The group gets the addresses of the pane's image list and style, not copies of them. m_pPane
    // lets the group reach ForgetHoverItemOf.
    auto group = std::make_unique<CDirectUIGroup>(std::move(caption), &imageList, &style);
    group->m_pPane = this;
    groups.push_back(std::move(group));
    return groups.back().get();
}

int CWndDirectUI::AddGroup(QString caption)
{
    AppendGroup(std::move(caption));
    InvalidateIfPossible();
    // The new group is last, so its index is size − 1.
    return static_cast<int>(groups.size()) - 1;
}

int CWndDirectUI::AddItem(int group, CDirectUIItem* item)
{
    CDirectUIGroup* target = GetGroupByNumber(group);
    // The item is not taken here, so ownership stays with the caller.
    if (target == nullptr)
        return 0;
    target->AddItem(item);
    InvalidateIfPossible();
    return 1;
}

BOOL CWndDirectUI::AddItemCommand(int group, QString text, UINT commandId)
{
    auto item = std::make_unique<CDirectUIItem>(std::move(text), commandId, -1);
    // The unique_ptr owns the item until a group accepts it. If the group number is bad, the item
    // is deleted at scope exit.
    if (!AddItem(group, item.get()))
        return FALSE;
    item.release();
    return TRUE;
}

BOOL CWndDirectUI::ChangeGroupName(int group, QString caption)
{
    CDirectUIGroup* target = GetGroupByNumber(group);
    if (target == nullptr)
        return FALSE;
    target->name = std::move(caption);
    InvalidateIfPossible();
    return TRUE;
}

const QString& CWndDirectUI::GetGroupName(int group)
{
    // A function-level static, so the returned reference stays valid when there is no such group.
    static const QString none;
    const CDirectUIGroup* target = GetGroupByNumber(group);
    return target != nullptr ? target->name : none;
}

int CWndDirectUI::RemoveGroup(int group)
{
    if (GetGroupByNumber(group) == nullptr)
        return 0;
    // Both hover pointers are cleared whichever group goes, because either might point into the
    // group being erased.
    hoverItem = nullptr;
    hoverGroup = nullptr;
    // Erasing moves every later group down by one index.
    groups.erase(groups.begin() + group);
    InvalidateIfPossible();
    return 1;
}

void CWndDirectUI::RemoveAll()
{
    hoverItem = nullptr;
    hoverGroup = nullptr;
    groups.clear();
}

void CWndDirectUI::ForgetHoverItemOf(const CDirectUIGroup& group)
{
    // Only hoverItem is cleared: the group itself survives, so hoverGroup can stay.
    const bool inGroup = std::any_of(group.items.begin(), group.items.end(),
                                     [this](const auto& item) { return item.get() == hoverItem; });
    if (inGroup)
        hoverItem = nullptr;
}

int CWndDirectUI::ExpandGroup(int group, int expand)
{
    CDirectUIGroup* target = GetGroupByNumber(group);
    if (target == nullptr)
        return 0;
    // Repaints only when Expand answers nonzero, but answers 1 for any group that exists.
    if (target->Expand(expand))
        InvalidateIfPossible();
    return 1;
}

void CWndDirectUI::EnableItem(UINT commandId, int enable)
{
    bool changed = false;
    for (const auto& group : groups)
        changed = group->EnableItem(commandId, enable) != 0 || changed;
    if (changed)
        InvalidateIfPossible();
}

BOOL CWndDirectUI::InitFromMenu(UINT menuId)
{
    // The old groups are removed first, so a menu that fails to load leaves the pane empty.
    RemoveAll();
    const std::unique_ptr<QMenu> menu = LoadMenu(AfxFindResourceHandle(menuId, RT_MENU), menuId);
    if (!menu)
        return FALSE;
    for (const QAction* popup : menu->actions()) {
        // The first top-level entry without a submenu stops the reading, and any popups after it
        // are ignored.
        if (popup->menu() == nullptr)
            break;
        CDirectUIGroup* group = AppendGroup(popup->text());
        for (const QAction* entry : popup->menu()->actions()) {
            // An entry without text (a separator) ends the group.
            if (entry->text().isEmpty())
                break;
            // The command id comes from the action's data as an unsigned number. The group owns
            // each item made here.
            group->AddItem(new CDirectUIItem(entry->text(), entry->data().toUInt(), -1));
        }
    }
    InvalidateIfPossible();
    return TRUE;
}

BOOL CWndDirectUI::SetToolbarImages(UINT toolBarId, UINT bitmapId, int imageListFlags, COLORREF mask, int imageWidth)
{
    CToolBar toolBar;
    // A hidden toolbar is made only to load the resource, and it is destroyed at the end.
    if (!toolBar.Create(this, WS_CHILD) || !toolBar.LoadToolBar(toolBarId))
        return FALSE;
    // The old image list goes before the new one is built, so any failure after this point leaves
    // no icons.
    imageList.DeleteImageList();
    if (bitmapId == kOwnImages) {
        const auto* own = reinterpret_cast<const CImageList*>(toolBar.SendMessage(TB_GETIMAGELIST));
        if (own == nullptr || !imageList.Create(own))
            return FALSE;
    } else {
        CBitmap bitmap;
        BITMAP info;
        // A width of zero or less is refused before it can be used as a divisor.
        if (imageWidth <= 0 || !bitmap.LoadBitmap(bitmapId) || bitmap.GetBitmap(&info) == 0)
            return FALSE;
        // The initial image count is the bitmap width over the image width: a 160-pixel strip cut
        // 16 wide gives 10. ILC_MASK is always added so that `mask` applies.
        if (!imageList.Create(imageWidth, info.bmHeight, static_cast<UINT>(imageListFlags) | ILC_MASK,
                              info.bmWidth / imageWidth, 1) ||
            imageList.Add(&bitmap, mask) < 0)
            return FALSE;
    }
    // Each group is handed the toolbar while it still exists.
    for (const auto& group : groups)
        group->ParseToolbar(&toolBar);
    InvalidateIfPossible();
    toolBar.DestroyWindow();
    return TRUE;
}

void CWndDirectUI::SetLogo(HBITMAP bitmap)
{
    logo = bitmap;
}

int CWndDirectUI::SetStyle(int paneStyle)
{
    // Item heights depend on the style, so every group measures itself again.
    style = paneStyle;
    for (const auto& group : groups)
        group->CalcHeight();
    InvalidateIfPossible();
    return 1;
}

void CWndDirectUI::InvalidateIfPossible()
{
    // Before Create, or after the window is gone, there is no handle and nothing is invalidated.
    if (m_hWnd != nullptr)
        InvalidateRect(nullptr);
}

int CWndDirectUI::GetOffsetX() const
{
    return 0;
}

int CWndDirectUI::GetOffsetY() const
{
    // The scroll position counts only while the bar is shown.
    return (CWnd::GetStyle() & WS_VSCROLL) ? GetScrollPos(SB_VERT) : 0;
}

CDirectUIGroup* CWndDirectUI::GetGroupByNumber(int index) const
{
    // A negative or past-the-end index gives nullptr. Every group-number method returns its
    // failure value on that.
    if (index < 0 || index >= static_cast<int>(groups.size()))
        return nullptr;
    return groups[static_cast<size_t>(index)].get();
}

void CWndDirectUI::OnPaint()
{
    CPaintDC dc(this);
    CRect area;
    GetWindowRect(&area);
    // The window rectangle, moved to the origin, includes the scroll bar, whose width is taken off
    // below.
    area.OffsetRect(-area.left, -area.top);
    int offset = 0;
    if (CWnd::GetStyle() & WS_VSCROLL) {
        area.right -= GetSystemMetrics(SM_CXHTHUMB);
        offset = GetScrollPos(SB_VERT);
    }
    // The area is lengthened by the scroll position so that it covers the content down to the
    // visible bottom. For example, height 300 at offset 40 gives a bottom of 340.
    area.bottom += offset;

    CMemDC memory(&dc, &area, false);
    const int saved = memory.SaveDC();
    memory.SetBkMode(TRANSPARENT);
    // The content is drawn at content coordinates and shown moved up by the scroll position.
    dc.SetWindowOrg(0, offset);
    DrawVerticalGradient(&memory, area, kBackgroundBottom, kBackgroundTop);

    int bottom = 0;
    for (const auto& group : groups) {
        // Heights are measured again on every paint, before stacking, so the layout follows
        // changes to text and expansion.
        group->InternalCalcHeight(&memory, 0);
        // For example, a first group 80 high spans 10 to 90, and the next one starts at 100.
        const int top = bottom + kGroupMargin;
        bottom = top + group->height;
        group->OnDraw(&memory, CRect(kGroupMargin, top, area.Width() - kGroupMargin, bottom), 0, offset, this);
    }
    if (groups.empty())
        PaintEmpty(&memory, area);
    memory.RestoreDC(saved);
    // The offset is subtracted again to get the visible height. The content bottom includes one
    // more margin below the last group.
    UpdateScrollBar(area.Height() - offset, bottom + kGroupMargin, offset);
}

void CWndDirectUI::PaintEmpty(CDC* dc, const CRect& area)
{
    if (logo != nullptr) {
        CDC logoDC;
        logoDC.CreateCompatibleDC(dc);
        CBitmap* oldBitmap = logoDC.SelectObject(logo);
        // The logo is centred across, and raised one logo height above the middle so the centred
        // text sits below it. For example, a 200×300 area puts it at (76, 78).
        dc->TransparentBlt((area.Width() - kLogoSize) / 2, (area.Height() - kLogoSize) / 2 - kLogoSize, kLogoSize,
                           kLogoSize, &logoDC, 0, 0, kLogoSize, kLogoSize, kLogoTransparent);
        logoDC.SelectObject(oldBitmap);
        logoDC.DeleteDC();
    }
    dc->SetTextColor(RGB(0, 0, 0));
    CFont* oldFont = dc->SelectObject(&TaskPaneFont());
    CRect text(area);
    dc->DrawText(kEmptyText, &text, kEmptyTextFormat);
    dc->SelectObject(oldFont);
}

void CWndDirectUI::UpdateScrollBar(int visibleHeight, int contentBottom, int offset)
{
    const bool needed = visibleHeight < contentBottom;
    // Showing or hiding the bar changes the drawable width, so everything is painted again.
    if (needed != ((CWnd::GetStyle() & WS_VSCROLL) != 0)) {
        ShowScrollBar(SB_VERT, needed);
        Invalidate();
    }
    if (!needed)
        return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    // With nMax equal to the content bottom and nPage equal to the visible height, content 500 and
    // visible 300 give positions 0 to 201.
    info.nMax = contentBottom;
    info.nPage = static_cast<UINT>(visibleHeight);
    SetScrollInfo(SB_VERT, &info);
    // Content that shrank below the scroll position pulls the position back: the picture just made is stale.
    if (GetScrollPos(SB_VERT) != offset)
        Invalidate();
}

BOOL CWndDirectUI::OnEraseBkgnd(CDC*)
{
    // The gradient in OnPaint covers the whole area, so the background is not erased first.
    return TRUE;
}

BOOL CWndDirectUI::OnSetCursor(CWnd* window, UINT hitTest, UINT message)
{
    // A hovered item chooses its own cursor. A group button shows the hand only over the client
    // area.
    if (hoverItem != nullptr) {
        SetCursor(hoverItem->GetCursor());
        return TRUE;
    }
    if (hitTest == HTCLIENT && hoverGroup != nullptr) {
        SetCursor(handCursor);
        return TRUE;
    }
    return CWnd::OnSetCursor(window, hitTest, message);
}

void CWndDirectUI::OnMouseMove(UINT, CPoint point)
{
    // Moves the point into content coordinates, the coordinates that groups and items are laid out
    // in.
    if (CWnd::GetStyle() & WS_VSCROLL)
        point.y += GetScrollPos(SB_VERT);
    CDirectUIGroup* foundGroup = nullptr;
    CDirectUIItem* foundItem = nullptr;
    for (const auto& group : groups) {
        // Within each group the button is tested before the items. The first group that has a hit
        // ends the search.
        if (group->HitTestButton(point)) {
            foundGroup = group.get();
            break;
        }
        foundItem = group->HitTest(point);
        if (foundItem != nullptr)
            break;
    }

    // A change of hovered group is handled alone and returns, so the item hover is left as it was
    // on this move.
    if (foundGroup != hoverGroup) {
        if (hoverGroup != nullptr)
            hoverGroup->state &= ~1;
        if (foundGroup != nullptr)
            foundGroup->state |= 1;
        hoverGroup = foundGroup;
        InvalidateIfPossible();
        return;
    }
    if (foundItem == hoverItem)
        return;
    // Repaints only if the item being left or the item being entered asks for it.
    int repaint = 0;
    if (hoverItem != nullptr)
        repaint |= hoverItem->MouseItemOut(point, GetOffsetX(), GetOffsetY(), this);
    if (foundItem != nullptr)
        repaint |= foundItem->MouseItemIn(point, GetOffsetX(), GetOffsetY(), this);
    hoverItem = foundItem;
    if (repaint)
        InvalidateIfPossible();
}

void CWndDirectUI::OnLButtonDown(UINT, CPoint point)
{
    // The group toggle and the item press are checked separately, and each one may run.
    if (hoverGroup != nullptr) {
        hoverGroup->ToggleExpand();
        InvalidateIfPossible();
    }
    if (hoverItem != nullptr && hoverItem->MouseItemLDown(point, GetOffsetX(), GetOffsetY(), this))
        InvalidateIfPossible();
}

void CWndDirectUI::OnLButtonUp(UINT, CPoint point)
{
    if (hoverItem != nullptr && hoverItem->MouseItemLUp(point, GetOffsetX(), GetOffsetY(), this))
        InvalidateIfPossible();
    // Taking the focus here makes any in-place edit box lose it, and that box then closes itself
    // and hands its text to its owner.
    SetFocus();
}

void CWndDirectUI::OnVScroll(UINT code, UINT position, QWidget*)
{
    // A line step moves one pixel and a page step moves one ItemStep. SB_BOTTOM goes to the
    // highest position the range allows.
    int target = GetScrollPos(SB_VERT);
    switch (code) {
    case SB_LINEUP:
        target -= 1;
        break;
    case SB_LINEDOWN:
        target += 1;
        break;
    case SB_PAGEUP:
        target -= ItemStep();
        break;
    case SB_PAGEDOWN:
        target += ItemStep();
        break;
    case SB_TOP:
        target = 0;
        break;
    case SB_BOTTOM:
        target = GetScrollLimit(SB_VERT);
        break;
    case SB_ENDSCROLL:
        return;
    default:
        // Thumb tracking and the final thumb position both arrive here, carrying the dragged
        // position.
        target = static_cast<int>(position);
        break;
    }
    InvalidateIfPossible();
    // SetScrollPos keeps the position within the range. The invalidated paint then reads the new
    // position.
    SetScrollPos(SB_VERT, target, TRUE);
}

BOOL CWndDirectUI::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    // A delta of zero or less scrolls down one ItemStep, and a positive delta scrolls up.
    const int target = GetScrollPos(SB_VERT) + (delta <= 0 ? ItemStep() : -ItemStep());
    InvalidateIfPossible();
    SetScrollPos(SB_VERT, target, TRUE);
    return CWnd::OnMouseWheel(flags, delta, point);
}
