/*
 * Keeps the bar's items in a vector and paints them in the button base's text step. Each paint
 * lays the items out left to right and stores each item's rectangle. The mouse handlers hit-test
 * those rectangles to move items between normal, hover and pressed and to call their procedure. A
 * click can therefore reach an item only after at least one paint. Only items whose flags carry
 * kFlagMouse react to the mouse; other states are set from outside by name.
 */
#include "UICommandBar.h"

#include "GraphEntry.h"

#include "Brush.h"
#include "Color.h"
#include "Pen.h"
#include "System.h"

#include <algorithm>

namespace {

// Items with this name are drawn as a vertical line and take 8 pixels instead of 22.
const QString kSeparatorName = QStringLiteral("separator");
// The button base paints text only for a button with a title; the items are painted in its place.
const QString kBarTitle = QStringLiteral("commandbar");

constexpr COLORREF kGreyPen = RGB(0x88, 0x88, 0x88);
constexpr COLORREF kHoverFill = RGB(0xFE, 0xFE, 0xFE);
constexpr COLORREF kPressedFill = RGB(0xEE, 0xEE, 0xFF); // 0xFFEEEE as a COLORREF
constexpr int kItemHeight = 16;
constexpr int kItemStep = 22;
constexpr int kSeparatorStep = 8;
constexpr int kSeparatorTop = 2;
constexpr int kSeparatorBottom = 14;

} // namespace

CUICommandBar::CUICommandBar() = default;

CUICommandBar::~CUICommandBar() = default;

BOOL CUICommandBar::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CUIButtonBase::Create(kBarTitle, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, parent, id);
}

bool CUICommandBar::AddItem(const QString& name, CGraphEntry* imageOther, CGraphEntry* imageOn)
{
    // Names are unique, so a second "separator" is refused too, and the bar holds at most one.
    if (std::any_of(m_items.begin(), m_items.end(), [&name](const Item& item) { return item.name == name; }))
        return false;
    Item item;
    item.name = name;
    item.imageOther = imageOther;
    item.imageOn = imageOn;
    m_items.push_back(std::move(item));
    // Repaints so the new item is laid out and gets its hit rectangle.
    Invalidate();
    return true;
}

int CUICommandBar::SetItemState(const QString& name, int state)
{
    // Only the first item with that name changes.
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [&name](const Item& item) { return item.name == name; });
    if (found == m_items.end())
        return 0;
    found->state = state;
    Invalidate();
    return 1;
}

// Background and border draw nothing, because DrawTheText clears the whole area itself.
DWORD CUICommandBar::OnDrawBackground(CDC*, CRect*)
{
    return 0;
}

DWORD CUICommandBar::OnDrawBorder(CDC*, CRect*)
{
    return 0;
}

void CUICommandBar::DrawTheText(CDC* dc, const QString&, RECT* item, CRect*, BOOL, BOOL)
{
    dc->FillSolidRect(item, GetSysColor(COLOR_BTNFACE));
    // Layout trace for TN then separator: TN's rectangle is 4 to 24, with its picture at 6 and its
    // highlight at 3 to 25. The separator line then sits at x 29, from y 2 to 14, and a following
    // item would start at 34.
    int itemLeft = 4;
    int pictureLeft = 6;
    int itemRight = 24;
    int separatorX = 7;
    CPen grey(PS_SOLID, 1, kGreyPen);
    // All four positions move together, so each item keeps its 20-pixel width and a 2-pixel gap.
    for (Item& entry : m_items) {
        if (entry.name == kSeparatorName) {
            CPen* previous = dc->SelectObject(&grey);
            dc->MoveTo(separatorX, kSeparatorTop);
            dc->LineTo(separatorX, kSeparatorBottom);
            dc->SelectObject(previous);
            itemLeft += kSeparatorStep;
            pictureLeft += kSeparatorStep;
            itemRight += kSeparatorStep;
            separatorX += kSeparatorStep;
            continue;
        }
        DrawItemHighlight(dc, entry, CRect(itemLeft - 1, 0, itemRight + 1, kItemHeight));
        // Only state 1 shows imageOn; the normal, hover and pressed states all show imageOther.
        const CGraphEntry* picture = entry.state == kStateOn ? entry.imageOn : entry.imageOther;
        if (picture != nullptr)
            picture->image.Draw(dc, pictureLeft, 0);
        // The rectangle is saved for hit-testing by the mouse handlers.
        entry.rect = CRect(itemLeft, 0, itemRight, kItemHeight);
        itemLeft += kItemStep;
        pictureLeft += kItemStep;
        itemRight += kItemStep;
        separatorX += kItemStep;
    }
}

void CUICommandBar::DrawItemHighlight(CDC* dc, const Item& item, const CRect& highlight) const
{
    // A highlight shows only for a hover or pressed item while m_bHover is set. Otherwise the cell
    // is filled with the button face, which wipes out an earlier highlight.
    const bool lit = item.state == kStateHover || item.state == kStatePressed;
    if (!lit || !m_bHover) {
        dc->FillSolidRect(&highlight, GetSysColor(COLOR_BTNFACE));
        return;
    }
    CPen grey(PS_SOLID, 1, kGreyPen);
    CBrush fill(item.state == kStateHover ? kHoverFill : kPressedFill);
    CPen* previousPen = dc->SelectObject(&grey);
    CBrush* previousBrush = dc->SelectObject(&fill);
    dc->RoundRect(&highlight, CPoint(3, 3));
    dc->SelectObject(previousBrush);
    dc->SelectObject(previousPen);
}

void CUICommandBar::OnMouseMove(UINT flags, CPoint point)
{
    // Every flagged item is reset to hover or normal on each move, which also drops the on and
    // pressed states. The bar repaints on every move.
    for (Item& item : m_items)
        if ((item.flags & kFlagMouse) != 0)
            item.state = item.rect.PtInRect(point) ? kStateHover : kStateNormal;
    Invalidate();
    CUIButtonBase::OnMouseMove(flags, point);
}

void CUICommandBar::OnLButtonDown(UINT flags, CPoint point)
{
    for (Item& item : m_items) {
        if ((item.flags & kFlagMouse) == 0)
            continue;
        if (!item.rect.PtInRect(point)) {
            item.state = kStateNormal;
            continue;
        }
        item.state = kStatePressed;
        // The procedure learns of the press at once, with the item already marked pressed.
        if (item.procedure != nullptr)
            item.procedure(item.userData, WM_LBUTTONDOWN);
    }
    CUIButtonBase::OnLButtonDown(flags, point);
}

void CUICommandBar::OnLButtonUp(UINT flags, CPoint point)
{
    for (Item& item : m_items) {
        if ((item.flags & kFlagMouse) == 0)
            continue;
        if (!item.rect.PtInRect(point)) {
            item.state = kStateNormal;
            continue;
        }
        // A release calls the procedure only if the press began on this item, so pressing
        // elsewhere and releasing here does nothing. The item then goes back to hover, since the
        // pointer is over it.
        if (item.procedure != nullptr && item.state == kStatePressed)
            item.procedure(item.userData, WM_LBUTTONUP);
        item.state = kStateHover;
    }
    CUIButtonBase::OnLButtonUp(flags, point);
}
