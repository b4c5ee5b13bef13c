#include "Static.h"

#include "PaintDC.h"
#include "System.h"

const QString CStatic::windowClass = QStringLiteral("Static");

CStatic::CStatic()
{
    if (!IsWindowClassRegistered(windowClass))
        RegisterWindowClass(windowClass, 0, LoadCursor(nullptr, IDC_ARROW));
    QObject::connect(this, &QWidget::windowTitleChanged, this, [this] { update(); });
}

BOOL CStatic::Create(const QString& text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(windowClass, text, style, rect, parent, id);
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ENABLE:
        update();
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CStatic::Paint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    HBRUSH brush = nullptr;
    if (CWnd* parent = GetParent())
        brush = reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&dc),
                                                             reinterpret_cast<LPARAM>(static_cast<HWND>(this))));
    if (brush == nullptr || brush->GetSafeHandle() == nullptr)
        brush = GetSysColorBrush(COLOR_BTNFACE);
    if (!brush->IsHollow())
        dc.FillRect(&client, brush);
    const QString text = GetWindowText();
    if (text.isEmpty())
        return;
    CFont* font = GetFont();
    CFont* previous = font != nullptr ? dc.SelectObject(font) : nullptr;
    const DWORD style = GetStyle();
    UINT format = DT_WORDBREAK | DT_EXPANDTABS;
    if (style & SS_CENTER)
        format |= DT_CENTER;
    else if (style & SS_RIGHT)
        format |= DT_RIGHT;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    dc.SetBkMode(TRANSPARENT);
    if (!isEnabled())
        dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
    dc.DrawText(text, &client, format);
    if (previous != nullptr)
        dc.SelectObject(previous);
}
