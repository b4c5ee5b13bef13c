/*
 * Owner-drawn tab strip of the chat window. OnPaint fills the strip and its base line, then draws
 * the unselected tabs from last to first and the selected tab after them, so it overlaps its
 * neighbours. Each tab gets a face, its title, a close image, the selected member's status icon
 * and a typing mark; the last two come through the IChatTabState its item data points to.
 * Releasing the left button on a close box calls the close request with the Ctrl state, and a
 * middle-button release goes to the parent as a registered message.
 */
#include "TabHost.h"

#include "ChatDrawing.h"
#include "ChatTabState.h"
#include "GraphManager.h"
#include "TreeNode.h"

#include "Color.h"
#include "PaintDC.h"
#include "System.h"

#include <algorithm>

namespace {

const QString kCloseImage = QStringLiteral("Image/TabClose");
// RegisterWindowMessage gives the same id for this name in every window that registers it, so the
// parent can match it.
const QString kMiddleClickMessage = QStringLiteral("zaqNMMClick");

constexpr COLORREF kGrey = RGB(0xAA, 0xAA, 0xAA);
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kAttention = RGB(0xFF, 0xCC, 0x33);  // 0x33CCFF as a COLORREF
constexpr COLORREF kTypingMark = RGB(0x70, 0x78, 0x64); // 0x647870 as a COLORREF
constexpr int kStripHeight = 32;
constexpr int kLineInset = 3;
constexpr int kBackgroundShortening = 2;
constexpr int kTabGrowth = 2;
constexpr int kTextLeft = 26;
constexpr int kMaxTitle = 255;
constexpr int kCloseBoxWidth = 11;
constexpr int kCloseBoxHeight = 14;
constexpr int kCloseImageFromRight = 10;
constexpr int kIconTop = 5;
constexpr int kStatusIconLeft = 4;
constexpr int kTypingInset = 8;

void Line(CDC& dc, int x1, int y1, int x2, int y2)
{
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

void DrawPicture(CDC& dc, const CGraphEntry* picture, int x, int y)
{
    if (picture != nullptr)
        picture->image.Draw(&dc, x, y);
}

// The current image of the item's status icon set, "<net class>/Icon".
const CGraphEntry* StatusImage(CTreeNode* item)
{
    if (item == nullptr)
        return nullptr;
    // E.g. net class X looks up "X/Icon".
    const CIconSet* slot = item->FindIcon(item->contact.netClass + QStringLiteral("/Icon"));
    return slot != nullptr ? CTreeNode::CurrentImage(*slot) : nullptr;
}

} // namespace

// One grey pen, reused by every paint.
CTabHost::CTabHost() : m_greyPen(PS_SOLID, 1, kGrey) {}

CTabHost::~CTabHost() = default;

CRect CTabHost::CloseBox(const CRect& item)
{
    // An 11 by 14 pixel box in the tab's top-right corner: right 200 and top 2 give (189, 2, 200,
    // 16).
    return CRect(item.right - kCloseBoxWidth, item.top, item.right, item.top + kCloseBoxHeight);
}

LRESULT CTabHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The click is forwarded first, then the base control still handles the message.
    if (message == WM_MBUTTONUP)
        SendMiddleClick(wParam, lParam);
    return CTabCtrl::WindowProc(message, wParam, lParam);
}

void CTabHost::SendMiddleClick(WPARAM keys, LPARAM point)
{
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return;
    // The point lives on the stack, which is enough because SendMessage returns only after the
    // parent has handled it.
    POINT click{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    parent->SendMessage(RegisterWindowMessage(kMiddleClickMessage), keys, reinterpret_cast<LPARAM>(&click));
}

BOOL CTabHost::OnEraseBkgnd(CDC*)
{
    // Skips the default erase; OnPaint fills the strip itself.
    return TRUE;
}

void CTabHost::OnLButtonUp(UINT flags, CPoint point)
{
    // The base handler runs first, so the click still selects the tab.
    CTabCtrl::OnLButtonUp(flags, point);
    TCHITTESTINFO hit;
    hit.pt = point;
    const int item = HitTest(&hit);
    CRect rect;
    // Closes only when the release lands inside the close box of the tab under the cursor.
    if (item < 0 || !GetItemRect(item, &rect) || !CloseBox(rect).PtInRect(point))
        return;
    if (m_closeRequest)
        m_closeRequest(item, (flags & MK_CONTROL) != 0);
}

void CTabHost::OnPaint()
{
    CPaintDC dc(this);
    // The image is looked up once; a null result is also kept and not looked up again.
    if (!m_bCloseImageTaken && g_pGraphManager != nullptr) {
        m_pCloseImage = g_pGraphManager->FindImage(kCloseImage);
        m_bCloseImageTaken = true;
    }
    dc.SetBkMode(TRANSPARENT);
    // The control's font is selected so DrawText uses it, and it is restored at the end.
    CFont* previousFont = GetFont() != nullptr ? dc.SelectObject(GetFont()) : nullptr;
    CRect client;
    GetClientRect(&client);
    PaintStrip(dc, client);
    const int selected = GetCurSel();
    for (int item = GetItemCount() - 1; item >= 0; --item) {
        CRect rect;
        if (item == selected || !GetItemRect(item, &rect))
            continue;
        // Unselected tabs are 2 pixels shorter than the selected one.
        rect.bottom -= kBackgroundShortening;
        DrawTab(dc, item, rect, false);
    }
    CRect rect;
    if (selected >= 0 && GetItemRect(selected, &rect))
        DrawTab(dc, selected, rect, true);
    if (previousFont != nullptr)
        dc.SelectObject(previousFont);
}

void CTabHost::PaintStrip(CDC& dc, const CRect& client)
{
    CRect display = client;
    // AdjustRect(FALSE) gives the page area, which is clipped out so the strip never paints over
    // it.
    AdjustRect(FALSE, &display);
    dc.ExcludeClipRect(&display);
    dc.FillSolidRect(client.left, client.top, client.Width(), kStripHeight, GetSysColor(COLOR_BTNFACE));
    // Without tabs the line lies where the tabs would end: on the display area.
    CRect first(0, display.top - 1, 0, display.top - 1);
    // With no tabs GetItemRect fails and first keeps its empty rectangle, one pixel above the
    // page.
    if (GetItemRect(0, &first))
        dc.FillSolidRect(0, first.top, first.Width(), first.Height(), GetSysColor(COLOR_BTNFACE));
    CPen* previousPen = dc.SelectObject(&m_greyPen);
    // The base line runs 3 pixels in from each side.
    Line(dc, kLineInset, first.bottom, client.right - kLineInset, first.bottom);
    dc.SelectObject(previousPen);
}

void CTabHost::DrawTab(CDC& dc, int item, CRect rect, bool selected)
{
    TCITEM tab;
    tab.mask = TCIF_TEXT | TCIF_IMAGE;
    GetItem(item, &tab);
    CRect outer = rect;
    // Tabs grow 2 pixels on every side so that neighbours overlap.
    outer.InflateRect(kTabGrowth, kTabGrowth);
    // The first tab may stand at the strip's left edge, past which it cannot grow.
    outer.left = std::max(outer.left, 0);
    CPen* previousPen = dc.SelectObject(&m_greyPen);
    DrawTabFace(dc, outer, tab.iImage, selected);

    // The text starts 26 pixels in, past the status icon drawn 4 pixels in.
    CRect label(rect.left + kTextLeft, rect.top, rect.right, rect.bottom);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    // Titles are cut to 255 characters on one line, and & is drawn as itself.
    dc.DrawText(tab.pszText.left(kMaxTitle), &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    DrawPicture(dc, m_pCloseImage, rect.right - kCloseImageFromRight, rect.top + kIconTop);
    if (IChatTabState* state = TabState(item)) {
        DrawPicture(dc, StatusImage(state->GetSelectedItem()), rect.left + kStatusIconLeft, rect.top + kIconTop);
        if (state->IsPeerTyping())
            DrawTypingMark(dc, outer, selected);
    }
    dc.SelectObject(previousPen);
}

void CTabHost::DrawTabFace(CDC& dc, const CRect& outer, int image, bool selected)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (selected) {
        // The selected face fades from white to the button face and gets lines on its top, left
        // and right, but none at the bottom.
        FillVerticalGradient(&dc, CRect(outer.left + 1, outer.top, outer.right, outer.bottom), kWhite, face);
        Line(dc, outer.left + 1, outer.top, outer.right, outer.top);
        Line(dc, outer.left + 1, outer.top, outer.left + 1, outer.bottom - 1);
        Line(dc, outer.right - 1, outer.top, outer.right - 1, outer.bottom - 1);
        return;
    }
    const CRect face1(outer.left, outer.top, outer.right - 1, outer.bottom);
    // An unselected tab showing the attention image fades from the attention colour; others get a
    // flat face.
    if (image == kAttentionImage)
        FillVerticalGradient(&dc, face1, kAttention, face);
    else
        dc.FillSolidRect(&outer, face);
    // The separator on the right edge stops 5 pixels below the top and 3 pixels above the bottom.
    Line(dc, outer.right - 1, outer.top + 5, outer.right - 1, outer.bottom - 3);
}

void CTabHost::DrawTypingMark(CDC& dc, const CRect& outer, bool selected)
{
    CPen mark(PS_SOLID, 1, kTypingMark);
    CPen* previousPen = dc.SelectObject(&mark);
    if (selected) {
        CRect inner = outer;
        inner.DeflateRect(1, 1);
        Line(dc, inner.left, inner.top, inner.right, inner.top);
        Line(dc, inner.left, inner.top + 1, inner.right, inner.top + 1);
    } else {
        Line(dc, outer.left + kTypingInset, outer.top + 1, outer.right - kTypingInset, outer.top + 1);
        Line(dc, outer.left + kTypingInset, outer.top + 2, outer.right - kTypingInset, outer.top + 2);
    }
    dc.SelectObject(previousPen);
}

IChatTabState* CTabHost::TabState(int item) const
{
    TCITEM tab;
    tab.mask = TCIF_PARAM;
    // A tab whose item data is zero has no state, and draws no status icon and no typing mark.
    if (!GetItem(item, &tab) || tab.lParam == 0)
        return nullptr;
    // The item data holds a QObject pointer; dynamic_cast gives null for an object that is not an
    // IChatTabState.
    return dynamic_cast<IChatTabState*>(reinterpret_cast<QObject*>(tab.lParam));
}
