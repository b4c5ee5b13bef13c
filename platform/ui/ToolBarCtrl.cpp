#include "ToolBarCtrl.h"

#include "Color.h"
#include "Icon.h"
#include "PaintDC.h"
#include "System.h"

#include <QFontMetrics>

namespace {

constexpr int kPadding = 4;
constexpr int kSeparatorWidth = 8;

bool IsSeparator(const TBBUTTON& button)
{
    return (button.fsStyle & BTNS_SEP) != 0;
}

// The font of the buttons' texts: the window's, else the dialog font.
CFont* TextFont(const CWnd& window)
{
    CFont* font = window.GetFont();
    return font != nullptr ? font : static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT));
}

} // namespace

const QString CToolBarCtrl::windowClass = QStringLiteral("ToolbarWindow32");

CToolBarCtrl::CToolBarCtrl()
{
    if (!IsWindowClassRegistered(windowClass))
        RegisterWindowClass(windowClass, CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW));
}

BOOL CToolBarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(windowClass, QString(), style, rect, parent, id);
}

CImageList* CToolBarCtrl::SetImageList(CImageList* images)
{
    CImageList* previous = m_pImages;
    m_pImages = images;
    update();
    return previous;
}

int CToolBarCtrl::AddStrings(const QStringList& texts)
{
    const int first = static_cast<int>(m_strings.size());
    m_strings << texts;
    return first;
}

BOOL CToolBarCtrl::AddButtons(int count, const TBBUTTON* buttons)
{
    if (count < 0 || (count > 0 && buttons == nullptr))
        return FALSE;
    m_buttons.insert(m_buttons.end(), buttons, buttons + count);
    update();
    return TRUE;
}

BOOL CToolBarCtrl::InsertButton(int index, const TBBUTTON* button)
{
    if (button == nullptr || index < 0 || index > GetButtonCount())
        return FALSE;
    m_buttons.insert(m_buttons.begin() + index, *button);
    update();
    return TRUE;
}

BOOL CToolBarCtrl::DeleteButton(int index)
{
    if (index < 0 || index >= GetButtonCount())
        return FALSE;
    m_buttons.erase(m_buttons.begin() + index);
    m_nHot = -1;
    m_nPressed = -1;
    update();
    return TRUE;
}

BOOL CToolBarCtrl::GetButton(int index, TBBUTTON* button) const
{
    if (button == nullptr || index < 0 || index >= GetButtonCount())
        return FALSE;
    *button = m_buttons[static_cast<size_t>(index)];
    return TRUE;
}

int CToolBarCtrl::CommandToIndex(int command) const
{
    for (int i = 0; i < GetButtonCount(); ++i)
        if (!IsSeparator(m_buttons[static_cast<size_t>(i)]) && m_buttons[static_cast<size_t>(i)].idCommand == command)
            return i;
    return -1;
}

BOOL CToolBarCtrl::GetItemRect(int index, LPRECT rect) const
{
    if (rect == nullptr || index < 0 || index >= GetButtonCount())
        return FALSE;
    *rect = ButtonRect(index);
    return TRUE;
}

int CToolBarCtrl::HitTest(POINT point) const
{
    return ButtonAt(point);
}

BOOL CToolBarCtrl::SetButtonSize(CSize size)
{
    if (size.cx <= 0 || size.cy <= 0)
        return FALSE;
    m_buttonSize = size;
    update();
    return TRUE;
}

CSize CToolBarCtrl::GetButtonSize() const
{
    return m_buttonSize;
}

void CToolBarCtrl::AutoSize()
{
    int width = 0;
    for (int i = 0; i < GetButtonCount(); ++i)
        width = ButtonRect(i).right;
    if (!(GetStyle() & CCS_NORESIZE) && parentWidget() != nullptr)
        width = parentWidget()->width();
    MoveWindow(x(), y(), width, ButtonHeight());
}

BOOL CToolBarCtrl::EnableButton(int command, BOOL enable)
{
    return SetStateBits(command, TBSTATE_ENABLED, enable);
}

BOOL CToolBarCtrl::CheckButton(int command, BOOL check)
{
    return SetStateBits(command, TBSTATE_CHECKED, check);
}

BOOL CToolBarCtrl::IsButtonEnabled(int command) const
{
    const int index = CommandToIndex(command);
    return index >= 0 && (m_buttons[static_cast<size_t>(index)].fsState & TBSTATE_ENABLED) != 0;
}

BOOL CToolBarCtrl::IsButtonChecked(int command) const
{
    const int index = CommandToIndex(command);
    return index >= 0 && (m_buttons[static_cast<size_t>(index)].fsState & TBSTATE_CHECKED) != 0;
}

BOOL CToolBarCtrl::SetStateBits(int command, BYTE bits, BOOL set)
{
    const int index = CommandToIndex(command);
    if (index < 0)
        return FALSE;
    BYTE& state = m_buttons[static_cast<size_t>(index)].fsState;
    state = set ? (state | bits) : (state & ~bits);
    update();
    return TRUE;
}

QString CToolBarCtrl::ButtonText(const TBBUTTON& button) const
{
    if (button.iString < 0 || button.iString >= m_strings.size())
        return QString();
    return m_strings.at(static_cast<int>(button.iString));
}

int CToolBarCtrl::ButtonWidth(const TBBUTTON& button) const
{
    if (button.fsState & TBSTATE_HIDDEN)
        return 0;
    if (IsSeparator(button))
        return button.iBitmap > 0 ? button.iBitmap : kSeparatorWidth;
    const CSize image = m_pImages != nullptr && button.iBitmap >= 0 ? m_pImages->GetImageSize() : CSize();
    const int imageWidth = image.cx;
    const QString text = ButtonText(button);
    const int textWidth = text.isEmpty() ? 0 : QFontMetrics(TextFont(*this)->ToQFont()).horizontalAdvance(text);
    const int content = (GetStyle() & TBSTYLE_LIST) ? imageWidth + textWidth + (imageWidth && textWidth ? kPadding : 0)
                                                    : std::max(imageWidth, textWidth);
    return std::max(static_cast<int>(m_buttonSize.cx), content + 2 * kPadding);
}

int CToolBarCtrl::ButtonHeight() const
{
    const int imageHeight = m_pImages != nullptr ? m_pImages->GetImageSize().cy : 0;
    bool text = false;
    for (const TBBUTTON& button : m_buttons)
        text = text || !ButtonText(button).isEmpty();
    const int textHeight = text ? QFontMetrics(TextFont(*this)->ToQFont()).height() : 0;
    const int content = (GetStyle() & TBSTYLE_LIST) ? std::max(imageHeight, textHeight)
                                                    : imageHeight + textHeight + (imageHeight && textHeight ? 2 : 0);
    return std::max(static_cast<int>(m_buttonSize.cy), content + 2 * kPadding);
}

CRect CToolBarCtrl::ButtonRect(int index) const
{
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += ButtonWidth(m_buttons[static_cast<size_t>(i)]);
    return CRect(left, 0, left + ButtonWidth(m_buttons[static_cast<size_t>(index)]), ButtonHeight());
}

int CToolBarCtrl::ButtonAt(POINT point) const
{
    for (int i = 0; i < GetButtonCount(); ++i) {
        const TBBUTTON& button = m_buttons[static_cast<size_t>(i)];
        if (!IsSeparator(button) && !(button.fsState & TBSTATE_HIDDEN) && ButtonRect(i).PtInRect(point))
            return i;
    }
    return -1;
}

void CToolBarCtrl::SetHot(int index)
{
    if (index >= 0 && !(m_buttons[static_cast<size_t>(index)].fsState & TBSTATE_ENABLED))
        index = -1;
    if (index == m_nHot)
        return;
    m_nHot = index;
    update();
}

LRESULT CToolBarCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        auto* dc = reinterpret_cast<CDC*>(wParam);
        if (dc == nullptr)
            return 0;
        CRect client;
        GetClientRect(&client);
        dc->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
        return 1;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_MOUSEMOVE: {
        const int index = ButtonAt(CPoint(lParam));
        SetHot(index);
        if (m_nPressed >= 0) {
            BYTE& state = m_buttons[static_cast<size_t>(m_nPressed)].fsState;
            const BYTE pressed = index == m_nPressed ? TBSTATE_PRESSED : 0;
            if ((state & TBSTATE_PRESSED) != pressed) {
                state = (state & ~TBSTATE_PRESSED) | pressed;
                update();
            }
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        if (m_nPressed < 0)
            SetHot(-1);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const int index = ButtonAt(CPoint(lParam));
        if (index < 0 || !(m_buttons[static_cast<size_t>(index)].fsState & TBSTATE_ENABLED))
            return 0;
        m_nPressed = index;
        m_buttons[static_cast<size_t>(index)].fsState |= TBSTATE_PRESSED;
        SetCapture();
        update();
        return 0;
    }
    case WM_LBUTTONUP: {
        if (m_nPressed < 0)
            return 0;
        const int index = m_nPressed;
        m_nPressed = -1;
        TBBUTTON& button = m_buttons[static_cast<size_t>(index)];
        button.fsState &= ~TBSTATE_PRESSED;
        ReleaseCapture();
        update();
        if (ButtonAt(CPoint(lParam)) != index)
            return 0;
        if (button.fsStyle & BTNS_CHECK)
            button.fsState ^= TBSTATE_CHECKED;
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND,
                                MAKEWPARAM(static_cast<WORD>(button.idCommand), static_cast<WORD>(BN_CLICKED)),
                                reinterpret_cast<LPARAM>(static_cast<HWND>(this)));
        return 0;
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CToolBarCtrl::Paint()
{
    CPaintDC dc(this);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    CFont* previousFont = dc.SelectObject(TextFont(*this));
    dc.SetBkMode(TRANSPARENT);
    const CSize imageSize = m_pImages != nullptr ? m_pImages->GetImageSize() : CSize();
    const int imageWidth = imageSize.cx;
    const int imageHeight = imageSize.cy;
    for (int i = 0; i < GetButtonCount(); ++i) {
        const TBBUTTON& button = m_buttons[static_cast<size_t>(i)];
        CRect rect = ButtonRect(i);
        if (rect.IsRectEmpty())
            continue;
        if (IsSeparator(button)) {
            dc.Draw3dRect(rect.CenterPoint().x - 1, rect.top + 2, 2, rect.Height() - 4, shadow, highlight);
            continue;
        }
        const bool enabled = (button.fsState & TBSTATE_ENABLED) != 0;
        const bool sunken = (button.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
        if (sunken)
            dc.Draw3dRect(&rect, shadow, highlight);
        else if (i == m_nHot && enabled)
            dc.Draw3dRect(&rect, highlight, shadow);
        const int shift = (button.fsState & TBSTATE_PRESSED) ? 1 : 0;
        rect.OffsetRect(shift, shift);
        rect.DeflateRect(kPadding, kPadding);
        const QString text = ButtonText(button);
        const bool list = (GetStyle() & TBSTYLE_LIST) != 0;
        const bool image = m_pImages != nullptr && button.iBitmap >= 0 && button.iBitmap < m_pImages->GetImageCount();
        if (image) {
            const CPoint at = list ? CPoint(rect.left, rect.top + (rect.Height() - imageHeight) / 2)
                                   : CPoint(rect.left + (rect.Width() - imageWidth) / 2, rect.top);
            HICON icon = CreateIconFromImage(m_pImages->GetImage(button.iBitmap));
            DrawState(&dc, at, CSize(imageWidth, imageHeight), icon, DST_ICON | (enabled ? DSS_NORMAL : DSS_DISABLED));
            DestroyIcon(icon);
            if (list)
                rect.left += imageWidth + kPadding;
            else
                rect.top += imageHeight + 2;
        }
        if (text.isEmpty())
            continue;
        dc.SetTextColor(GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        dc.DrawText(text, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (list ? DT_LEFT : DT_CENTER));
    }
    dc.SelectObject(previousFont);
}
