/*
 * The base task pane item as a command link: OnDraw places and paints its text and icon and stores
 * the hit rectangle that HitTest reads later. MouseItemIn and MouseItemOut set and clear the hover
 * bit, which the next paint shows as full highlight with an underline; a button release posts the
 * command id to the main window. The height is cached in cachedHeight until SetText clears it.
 */
#include "DirectUIItem.h"

#include "DirectUIGroup.h"
#include "TaskPaneDrawing.h"

#include "ImageList.h"
#include "System.h"
#include "ToolBar.h"
#include "WinThread.h"

namespace {

constexpr int kTextInset = 10;
constexpr int kTextInsetWithIcon = 30;
constexpr int kIconShift = 20;
constexpr int kItemIconSize = 16;

} // namespace

HCURSOR CDirectUIItem::m_hCursorHand = nullptr;

CDirectUIItem::CDirectUIItem(QString itemText, UINT itemCommandId, int itemImage)
    : text(std::move(itemText)), image(itemImage), commandId(static_cast<int32_t>(itemCommandId))
{
    // Loaded once into the static, shared by every item.
    if (m_hCursorHand == nullptr)
        m_hCursorHand = LoadCursor(nullptr, IDC_HAND);
}

CDirectUIItem::CDirectUIItem() = default;

CDirectUIItem::~CDirectUIItem() = default;

HCURSOR CDirectUIItem::GetCursor()
{
    return m_hCursorHand;
}

int CDirectUIItem::MouseItemLUp(CPoint, int, int, CWnd*)
{
    if (CWnd* mainWindow = AfxGetThread()->GetMainWnd())
        mainWindow->PostMessage(WM_COMMAND, static_cast<WPARAM>(static_cast<UINT>(commandId)), 0);
    return 0;
}

int CDirectUIItem::MouseItemLDown(CPoint, int, int, CWnd*)
{
    return 0;
}

int CDirectUIItem::MouseItemOut(CPoint, int, int, CWnd*)
{
    flags &= ~kHover;
    return 1;
}

int CDirectUIItem::MouseItemIn(CPoint, int, int, CWnd*)
{
    flags |= kHover;
    return 1;
}

int CDirectUIItem::EnableFlags(int32_t& itemFlags, int enable)
{
    const bool disabled = (itemFlags & kDisabled) != 0;
    // Enabling clears every bit, hover too: flags 5 (hover and disabled) become 0. Disabling keeps
    // the other bits; no change answers 0.
    if (enable && disabled) {
        itemFlags = 0;
        return 1;
    }
    if (!enable && !disabled) {
        itemFlags |= kDisabled;
        return 1;
    }
    return 0;
}

int CDirectUIItem::EnableItem(int enable)
{
    return EnableFlags(flags, enable);
}

void CDirectUIItem::ParseToolbar(CToolBar* toolBar)
{
    const auto index =
        static_cast<int>(toolBar->SendMessage(TB_COMMANDTOINDEX, static_cast<WPARAM>(static_cast<UINT>(commandId))));
    // TB_COMMANDTOINDEX gives -1 for a command not on the toolbar; index 0 is treated the same and
    // gives no icon.
    image = index > 0 ? index : -1;
}

BOOL CDirectUIItem::HitTest(CPoint point)
{
    return !(flags & kDisabled) && rect.PtInRect(point);
}

void CDirectUIItem::OnDraw(CDC* dc, CRect itemRect, CImageList* imageList, int, int, int, CWnd*)
{
    // Text starts 30 in with an icon, 10 without.
    itemRect.left += image != -1 ? kTextInsetWithIcon : kTextInset;
    itemRect.right -= kTextInset;
    rect = itemRect;

    const bool hover = (flags & kHover) != 0;
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    COLORREF color = hover ? highlight : CDirectUIGroup::MakeXPColor(highlight, kLinkLightening);
    if (flags & kDisabled)
        color = GetSysColor(COLOR_GRAYTEXT);
    dc->SetTextColor(color);
    CFont* oldFont = dc->SelectObject(&TaskPaneFont());
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &itemRect, kLinkFormat);
    // The second call shrinks rect to the text's own extent, so hits and the underline cover the
    // text rather than the whole row.
    dc->DrawText(text, &rect, kLinkFormat | DT_CALCRECT);

    if (hover) {
        CPen underline(PS_SOLID, 1, color);
        CPen* oldPen = dc->SelectObject(&underline);
        dc->MoveTo(rect.left, rect.bottom);
        dc->LineTo(rect.right, rect.bottom);
        dc->SelectObject(oldPen);
    }
    if (image != -1 && imageList != nullptr && imageList->GetSafeHandle() != nullptr) {
        // The icon sits 20 pixels left of the text, vertically centred: a row 21 high with a
        // 16-pixel icon gives top +2.
        rect.left -= kIconShift;
        imageList->Draw(dc, image, CPoint(rect.left, itemRect.top + (itemRect.Height() - kItemIconSize) / 2),
                        hover ? ILD_SELECTED : ILD_NORMAL);
    }
    dc->SelectObject(oldFont);
}

int CDirectUIItem::GetItemHeight(CDC*, int, int)
{
    // Independent of the text: SM_CYMENU 19 gives MulDiv(19, 9, 8) = 21.
    if (cachedHeight == -1)
        cachedHeight = MulDiv(GetSystemMetrics(SM_CYMENU), 9, 8);
    return cachedHeight;
}

const QString& CDirectUIItem::GetText()
{
    return text;
}

void CDirectUIItem::SetText(const QString& newText)
{
    text = newText;
    // Clearing the cache lets items whose height depends on the text measure again.
    cachedHeight = -1;
}
