/*
 * Paints the demo's owner-drawn button: a vertical gradient face picked from the pressed and hover
 * state, a down-pointing arrow at the right edge while a menu is set, the icon in the first icon
 * slot and a centred one-line caption. While pressed, icon and text both shift one pixel; with a
 * title, the icon drawer moves the caption's left edge past the icon.
 */
#include "DemoButton.h"

#include "Color.h"
#include "System.h"

namespace {

constexpr int kIconLeft = 6;
constexpr int kIconGap = 2;
constexpr int kArrowWidth = 14;

// Widens each 8-bit channel into GradientFill's 16-bit range, e.g. 0xFB to 0xFB00; alpha stays 0.
TRIVERTEX Vertex(LONG x, LONG y, COLORREF color)
{
    return TRIVERTEX{x,
                     y,
                     static_cast<uint16_t>(GetRValue(color) << 8),
                     static_cast<uint16_t>(GetGValue(color) << 8),
                     static_cast<uint16_t>(GetBValue(color) << 8),
                     0};
}

} // namespace

CDemoButton::CDemoButton() = default;

CDemoButton::~CDemoButton() = default;

void CDemoButton::SetIcon(HICON icon)
{
    ::DestroyIcon(m_csIcons[0].hIcon);
    // The old icon is destroyed first because the button owns it; the stored size drives
    // DrawTheIcon's placement.
    const CSize size = GetIconSize(icon);
    m_csIcons[0].hIcon = icon;
    m_csIcons[0].dwWidth = static_cast<DWORD>(size.cx);
    m_csIcons[0].dwHeight = static_cast<DWORD>(size.cy);
    Invalidate();
}

void CDemoButton::SetMenu(HMENU menu, HWND owner)
{
    DestroyMenu(m_hPopupMenu);
    m_hPopupMenu = menu;
    m_hMenuOwner = owner;
    Invalidate();
}

DWORD CDemoButton::OnDrawBackground(CDC* dc, CRect* rect)
{
    COLORREF top = RGB(0xFB, 0xFB, 0xFB);
    COLORREF bottom = RGB(0xE2, 0xE4, 0xE8);
    // Pressed wins over hover, and hover lights only an enabled button.
    if (m_bPressed) {
        top = RGB(0xC9, 0xD3, 0xE2);
        bottom = RGB(0xDD, 0xE5, 0xF0);
    } else if (m_bHover && !m_bDisabled) {
        top = RGB(0xF2, 0xF8, 0xFF);
        bottom = RGB(0xC8, 0xE0, 0xFA);
    }
    TRIVERTEX vertices[2] = {Vertex(rect->left, rect->top, top), Vertex(rect->right, rect->bottom, bottom)};
    GRADIENT_RECT mesh{0, 1};
    dc->GradientFill(vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
    if (m_hPopupMenu != nullptr) {
        const int x = rect->right - kArrowWidth;
        // E.g. top 0, height 28: y = 13, so the triangle spans rows 13 to 17, 7 pixels wide and
        // pointing down.
        const int y = rect->top + rect->Height() / 2 - 1;
        const POINT arrow[3] = {{x, y}, {x + 7, y}, {x + 3, y + 4}};
        CBrush brush(GetSysColor(m_bDisabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        // A null pen leaves the triangle unoutlined; the old objects go back in before the brush
        // and pen are destroyed.
        CPen pen(PS_NULL, 0, 0);
        CBrush* oldBrush = dc->SelectObject(&brush);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->Polygon(arrow, 3);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
    return 0;
}

void CDemoButton::DrawTheIcon(CDC* dc, BOOL hasTitle, RECT* item, CRect* caption, BOOL pressed, BOOL disabled)
{
    const CRect area(*item);
    const int width = static_cast<int>(m_csIcons[0].dwWidth);
    const int height = static_cast<int>(m_csIcons[0].dwHeight);
    // Untitled icons are centred: width 100 and icon 16 give left + 42.
    const int x = (hasTitle ? area.left + kIconLeft : area.left + (area.Width() - width) / 2) + (pressed ? 1 : 0);
    const int y = area.top + (area.Height() - height) / 2 + (pressed ? 1 : 0);
    DrawState(dc, CPoint(x, y), CSize(width, height), m_csIcons[0].hIcon,
              DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
    if (hasTitle)
        caption->left = x + width + kIconGap;
}

void CDemoButton::DrawTheText(CDC* dc, const QString& text, RECT*, CRect* caption, BOOL pressed, BOOL disabled)
{
    CRect rect = *caption;
    // Keeps the centred text clear of the arrow in the last kArrowWidth pixels.
    if (m_hPopupMenu != nullptr)
        rect.right -= kArrowWidth;
    if (pressed)
        rect.OffsetRect(1, 1);
    dc->SetTextColor(GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    dc->DrawText(text, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}
