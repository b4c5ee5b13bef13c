/*
 * An owner-drawn list box that stores a heap-allocated record in each item's native data slot,
 * holding a user value, a user pointer, an image index and flags. The item-data accessors are
 * rebuilt on top of these records. Add and insert attach a record to each new item, and the
 * setters create one on demand. Records are freed only by DeleteString, ResetContent, OnDestroy
 * and the destructor. MeasureItem sizes rows from word-wrapped text and the image height. DrawItem
 * paints through overridable hooks in this order: icon background, text background, icon, text,
 * then focus rectangle. Disabled items are drawn grey and swallow double-clicks.
 */
#include "UIListBoxEx.h"

#include "ParentFont.h"

#include "Icon.h"
#include "PaintDC.h"
#include "System.h"

#include <new>

namespace {

// Bit in a record's flags, set by EnableItem(FALSE).
constexpr DWORD kDisabledFlag = 0x1;
constexpr int kIconExtraWidth = 6;
constexpr int kIconExtraHeight = 4;
constexpr int kIconLeft = 3;
constexpr int kIconTop = 2;
constexpr int kTextIndent = 5;
constexpr int kMeasureHeight = 30;
constexpr int kItemExtraHeight = 4;
// Highest mode SetRowSelect accepts: 0 highlights and focuses the whole row, 1 the area right of
// the icon, 2 only the text rectangle.
constexpr UINT kRowModes = 2;
// What GetItemData answers for an index the list rejects, as opposed to 0 for an item without a
// record.
constexpr DWORD kInvalidValue = 0xFFFFFFFF;

} // namespace

CUIListBoxEx::CUIListBoxEx() = default;

CUIListBoxEx::~CUIListBoxEx()
{
    FreeRecords();
}

// A bad index makes the base return LB_ERR as the pointer, which maps to null. With create set, a
// missing record is allocated and stored; if storing fails it is deleted so nothing leaks.
CUIListBoxEx::ItemRecord* CUIListBoxEx::Record(int index, bool create) const
{
    void* data = CListBox::GetItemDataPtr(index);
    if (data == reinterpret_cast<void*>(intptr_t{LB_ERR}))
        return nullptr;
    if (data != nullptr || !create)
        return static_cast<ItemRecord*>(data);
    auto* record = new (std::nothrow) ItemRecord;
    if (record == nullptr)
        return nullptr;
    auto* self = const_cast<CUIListBoxEx*>(this);
    if (self->CListBox::SetItemDataPtr(index, record) == LB_ERR) {
        delete record;
        return nullptr;
    }
    return record;
}

// The index from the base add or insert is passed through unchanged, errors included. If
// allocation fails, the item simply has no record: it counts as enabled, has image -1 and is not
// painted.
int CUIListBoxEx::AttachRecord(int index, int image)
{
    if (index == LB_ERR || index == LB_ERRSPACE)
        return index;
    auto* record = new (std::nothrow) ItemRecord;
    if (record == nullptr)
        return index;
    record->nImage = image;
    if (CListBox::SetItemDataPtr(index, record) == LB_ERR)
        delete record;
    return index;
}

void CUIListBoxEx::FreeRecord(int index)
{
    ItemRecord* record = Record(index, false);
    if (record == nullptr)
        return;
    // The slot is cleared before deleting so it never holds a dangling pointer.
    CListBox::SetItemDataPtr(index, nullptr);
    delete record;
}

void CUIListBoxEx::FreeRecords()
{
    if (GetSafeHwnd() == nullptr)
        return;
    // Does nothing before the window exists, since item counts come from the window.
    for (int index = GetCount() - 1; index >= 0; --index)
        FreeRecord(index);
}

int CUIListBoxEx::AddString(const QString& text, int image)
{
    return AttachRecord(CListBox::AddString(text), image);
}

int CUIListBoxEx::InsertString(int index, const QString& text, int image)
{
    return AttachRecord(CListBox::InsertString(index, text), image);
}

int CUIListBoxEx::DeleteString(int index)
{
    // The record must be freed first; after the base delete the index no longer reaches it.
    FreeRecord(index);
    return CListBox::DeleteString(static_cast<UINT>(index));
}

int CUIListBoxEx::ReplaceString(int index, const QString& text, int image)
{
    // The item gets a fresh record, so its value and pointer are lost. For example, replacing item
    // 2 yields a new item 2 with value 0 and a null pointer.
    if (DeleteString(index) == LB_ERR)
        return LB_ERR;
    return InsertString(index, text, image);
}

void CUIListBoxEx::ResetContent()
{
    FreeRecords();
    // Records go first because the base reset drops every data slot.
    CListBox::ResetContent();
}

int CUIListBoxEx::SetItemData(int index, DWORD value)
{
    ItemRecord* record = Record(index, true);
    if (record == nullptr)
        return LB_ERR;
    record->dwValue = value;
    return LB_OKAY;
}

DWORD CUIListBoxEx::GetItemData(int index) const
{
    if (CListBox::GetItemDataPtr(index) == reinterpret_cast<void*>(intptr_t{LB_ERR}))
        return kInvalidValue;
    const ItemRecord* record = Record(index, false);
    return record != nullptr ? record->dwValue : 0;
}

int CUIListBoxEx::SetItemDataPtr(int index, void* data)
{
    ItemRecord* record = Record(index, true);
    if (record == nullptr)
        return LB_ERR;
    record->pData = data;
    return LB_OKAY;
}

void* CUIListBoxEx::GetItemDataPtr(int index) const
{
    // A bad index gives pointer -1, mirroring the base's LB_ERR.
    if (CListBox::GetItemDataPtr(index) == reinterpret_cast<void*>(intptr_t{LB_ERR}))
        return reinterpret_cast<void*>(intptr_t{-1});
    const ItemRecord* record = Record(index, false);
    return record != nullptr ? record->pData : nullptr;
}

void CUIListBoxEx::SetImage(int index, int image, BOOL repaint)
{
    if (ItemRecord* record = Record(index, true))
        record->nImage = image;
    if (repaint)
        Invalidate();
}

void CUIListBoxEx::GetImage(int index, int* image) const
{
    if (image == nullptr)
        return;
    const ItemRecord* record = Record(index, false);
    *image = record != nullptr ? record->nImage : -1;
}

void CUIListBoxEx::EnableItem(int index, BOOL enable, BOOL repaint)
{
    // No record is created here, so an item without one cannot be disabled.
    if (ItemRecord* record = Record(index, false))
        record->dwFlags = enable ? (record->dwFlags & ~kDisabledFlag) : (record->dwFlags | kDisabledFlag);
    if (repaint)
        Invalidate();
}

BOOL CUIListBoxEx::IsItemEnabled(int index) const
{
    const ItemRecord* record = Record(index, false);
    // An item without a record counts as enabled.
    return record == nullptr || (record->dwFlags & kDisabledFlag) == 0;
}

void CUIListBoxEx::SetImageList(CImageList* images)
{
    // The image list is not owned. Its image size is cached, and a null list removes the icon
    // column.
    m_pImageList = images;
    m_cxImage = 0;
    m_cyImage = 0;
    if (images != nullptr) {
        m_cxImage = images->GetImageSize().cx;
        m_cyImage = images->GetImageSize().cy;
    }
    Invalidate();
}

void CUIListBoxEx::SetRowSelect(BYTE mode, BOOL repaint)
{
    if (mode > kRowModes)
        return;
    m_byRowSelect = mode;
    if (repaint)
        Invalidate();
}

int CUIListBoxEx::Move(int from, int to, BOOL select)
{
    // The unsigned cast also rejects negative indexes.
    if (static_cast<UINT>(from) >= static_cast<UINT>(GetCount()))
        return -1;
    QString text;
    CListBox::GetText(from, text);
    // The whole record is carried across the delete and reinsert, so the value, pointer, image and
    // flags follow the text. `to` is an index after removal: on five items, Move(1,3) ends with
    // the item at index 3.
    ItemRecord saved;
    if (const ItemRecord* record = Record(from, false))
        saved = *record;
    DeleteString(from);
    const int index = InsertString(to, text, saved.nImage);
    if (ItemRecord* record = index >= 0 ? Record(index, true) : nullptr)
        *record = saved;
    if (select && index >= 0)
        SetCurSel(index);
    return index;
}

int CUIListBoxEx::MoveUp(int index, BOOL select)
{
    // At the first row the index comes back unchanged and nothing moves; MoveDown and the others
    // behave the same way at their ends.
    return index <= 0 ? index : Move(index, index - 1, select);
}

int CUIListBoxEx::MoveDown(int index, BOOL select)
{
    return index >= GetCount() - 1 ? index : Move(index, index + 1, select);
}

int CUIListBoxEx::MoveTop(int index, BOOL select)
{
    return index <= 0 ? index : Move(index, 0, select);
}

int CUIListBoxEx::MoveBottom(int index, BOOL select)
{
    return index >= GetCount() - 1 ? index : Move(index, GetCount() - 1, select);
}

void CUIListBoxEx::OnDestroy()
{
    // Records are freed while the window still exists, because FreeRecords needs it.
    FreeRecords();
    CListBox::OnDestroy();
}

BOOL CUIListBoxEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_COMMAND || HIWORD(wParam) != LBN_DBLCLK)
        return CListBox::OnChildNotify(message, wParam, lParam, result);
    // The cursor position of the double-click, taken in screen coordinates and converted to client
    // coordinates.
    const DWORD position = GetMessagePos();
    CPoint point(GET_X_LPARAM(position), GET_Y_LPARAM(position));
    ScreenToClient(&point);
    BOOL outside = FALSE;
    const UINT item = ItemFromPoint(point, outside);
    // A double-click on a disabled item is consumed with result 0. Returning FALSE otherwise lets
    // the parent hear it.
    if (!outside && !IsItemEnabled(static_cast<int>(item))) {
        *result = 0;
        return TRUE;
    }
    return FALSE;
}

int CUIListBoxEx::IconAreaWidth() const
{
    // 16-pixel images give a column 22 wide.
    return m_pImageList != nullptr ? m_cxImage + kIconExtraWidth : 0;
}

void CUIListBoxEx::MeasureItem(LPMEASUREITEMSTRUCT measureItem)
{
    QString text;
    CListBox::GetText(static_cast<int>(measureItem->itemID), text);
    CClientDC dc(this);
    // Measured in the width the text is drawn in: right of the icon and of the text's indent.
    CRect rect(0, 0, static_cast<int>(measureItem->itemWidth) - IconAreaWidth() - kTextIndent, kMeasureHeight);
    // DT_CALCRECT grows the rectangle to the wrapped text's height; the 30 is only a starting
    // value.
    dc.DrawText(text, &rect, DT_WORDBREAK | DT_WORD_ELLIPSIS | DT_END_ELLIPSIS | DT_NOPREFIX | DT_CALCRECT);
    int height = rect.Height();
    // With 16-pixel images and one 13-pixel line of text, the row is max(13, 20) + 4 = 24.
    if (m_pImageList != nullptr)
        height = std::max(height, m_cyImage + kIconExtraHeight);
    measureItem->itemHeight = static_cast<UINT>(height + kItemExtraHeight);
}

void CUIListBoxEx::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    const COLORREF normalBackground = GetSysColor(COLOR_WINDOW);
    const COLORREF selectedBackground = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF normalText = GetSysColor(COLOR_WINDOWTEXT);

    CDC dc;
    dc.Attach(drawItem->hDC);
    CFont font;
    // Drawing uses the parent's font; it is restored before detaching.
    CFont* previousFont = SelectParentFont(dc, font, GetParent());

    const auto index = static_cast<int>(drawItem->itemID);
    const ItemRecord* record = Record(index, false);
    // Items without a record are left unpainted.
    if (record != nullptr) {
        const BOOL selected = (drawItem->itemState & ODS_SELECTED) != 0;
        const BOOL focused = (drawItem->itemState & ODS_FOCUS) != 0;
        const BOOL disabled = (drawItem->itemState & ODS_DISABLED) != 0 || (record->dwFlags & kDisabledFlag) != 0;

        CRect item(drawItem->rcItem);
        CRect icon(drawItem->rcItem);
        if (m_pImageList != nullptr) {
            icon.right = icon.left + IconAreaWidth();
            icon.bottom = icon.top + m_cyImage + kIconExtraHeight;
        } else {
            icon.SetRectEmpty();
        }
        CRect area(drawItem->rcItem);
        area.left = icon.right;

        dc.SetBkMode(TRANSPARENT);
        QString text;
        CListBox::GetText(index, text);
        CRect textRect = area;
        textRect.right -= kTextIndent;
        // The text is wrapped in the area narrowed by the indent. It is then shifted right by the
        // indent and centred vertically: a 24-high area with 16-high text moves down 4.
        dc.DrawText(text, &textRect, DT_WORDBREAK | DT_EXPANDTABS | DT_CALCRECT);
        textRect.OffsetRect(kTextIndent, (area.Height() - textRect.Height()) / 2);

        if (m_pImageList != nullptr)
            OnDrawIconBackground(index, &dc, &item, &icon, disabled, selected,
                                 selected && m_byRowSelect == 0 && !disabled ? selectedBackground : normalBackground);

        COLORREF textBackground = normalBackground;
        if (disabled) {
            dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
        } else if (selected) {
            // Selected text uses the inverse of the window text colour, so black text becomes
            // white.
            dc.SetTextColor(~normalText & 0x00FFFFFF);
            textBackground = selectedBackground;
        } else {
            dc.SetTextColor(normalText);
        }
        OnDrawTextBackground(index, &dc, &item, m_byRowSelect == 2 ? &textRect : &area, disabled, selected,
                             textBackground);
        if (m_pImageList != nullptr)
            OnDrawIcon(index, &dc, &item, &icon, record->nImage, disabled, selected);
        dc.DrawText(text, &textRect, DT_WORDBREAK | DT_EXPANDTABS | DT_END_ELLIPSIS);

        if (focused && !disabled) {
            const CRect& focus = m_byRowSelect == 0 ? item : m_byRowSelect == 1 ? area : textRect;
            dc.DrawFocusRect(&focus);
        }
    }
    // Detach keeps CDC's destructor from deleting the device context, which belongs to the list
    // box.
    if (previousFont != nullptr)
        dc.SelectObject(previousFont);
    font.DeleteObject();
    dc.Detach();
}

DWORD CUIListBoxEx::OnDrawTextBackground(int, CDC* dc, CRect*, CRect* text, BOOL, BOOL, COLORREF color)
{
    dc->SetBkColor(color);
    dc->FillSolidRect(text, color);
    return 0;
}

DWORD CUIListBoxEx::OnDrawIconBackground(int, CDC* dc, CRect* item, CRect* icon, BOOL, BOOL, COLORREF color)
{
    dc->SetBkColor(color);
    // The fill covers the full item height, not just the icon rectangle.
    dc->FillSolidRect(icon->left, icon->top, icon->Width(), item->Height(), color);
    return 0;
}

DWORD CUIListBoxEx::OnDrawIcon(int, CDC* dc, CRect*, CRect* icon, int image, BOOL disabled, BOOL)
{
    // A new icon is made for each paint and destroyed after drawing; if one cannot be made,
    // nothing is drawn.
    HICON picture = m_pImageList != nullptr ? CreateIconFromImage(m_pImageList->GetImage(image)) : nullptr;
    if (picture == nullptr)
        return 0;
    DrawState(dc, CPoint(icon->left + kIconLeft, icon->top + kIconTop), CSize(m_cxImage, m_cyImage), picture,
              DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
    ::DestroyIcon(picture);
    return 0;
}
