/*
 * Lays out and paints a navigation window. OnInitDialog creates the navigation list, the fonts and
 * the pen. OnSize moves the list and the current page and records the page area. OnPaint draws the
 * white background, the title, the optional icon, the description and the grey button strip. While
 * a resize drag is under way, m_bSizing makes OnPaint clip out the child windows; OnExitSizeMove
 * clears it and repaints everything.
 */
#include "UIWin7Window.h"

#include "XImage.h"

#include "PaintDC.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kStripColor = 0xEEEEEE;
constexpr COLORREF kLineColor = 0xDDDDDD;
constexpr COLORREF kTitleColor = 0x7C5E2D;
constexpr COLORREF kDescriptionColor = 0x8B8B8B;
// Window size set at creation when the navigation list is shown; the minimum tracking size is 10
// pixels smaller each way.
constexpr int kWindowWidth = 670;
constexpr int kWindowHeight = 490;
constexpr int kMinWidth = 660;
constexpr int kMinHeight = 480;
constexpr int kNavigationWidth = 190;
// The page starts 20 pixels right of the 190-pixel navigation list and below the 60-pixel header
// band.
constexpr int kPageLeft = 210;
constexpr int kPageTop = 60;
constexpr int kBottomStrip = 50;
constexpr int kHeaderLeftWithoutNavigation = 10;
constexpr int kIconSize = 32;
constexpr int kIconSpace = 40;
constexpr int kTitlePoints = 12;
constexpr int kDescriptionPoints = 8;
constexpr int kDescriptionWeight = 9;

} // namespace

CUIWin7Window::CUIWin7Window() = default;

CUIWin7Window::CUIWin7Window(const QString& templateName, CWnd* parent) : CDialog(templateName, parent) {}

CUIWin7Window::CUIWin7Window(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

// OnDestroy nulls the icon after deleting it, so this delete frees only an icon that OnDestroy did
// not already free.
CUIWin7Window::~CUIWin7Window()
{
    delete m_pIcon;
}

void CUIWin7Window::DoDataExchange(CDataExchange*) {}

BOOL CUIWin7Window::PreTranslateMessage(MSG* msg)
{
    // Returning TRUE keeps an erase message that passes through here from being dispatched;
    // OnPaint fills the whole client area itself.
    if (msg->message == WM_ERASEBKGND)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

int CUIWin7Window::HeaderLeft() const
{
    // The header text lines up with the page at x 210, or starts at x 10 when there is no
    // navigation list.
    return m_bNoNavigation ? kHeaderLeftWithoutNavigation : kPageLeft;
}

BOOL CUIWin7Window::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_bSizing = FALSE;
    // Deleting first lets a later creation of the same object rebuild each GDI object without
    // holding two; the fonts and the pen follow the same pattern.
    m_brushBackground.DeleteObject();
    m_brushBackground.CreateSolidBrush(kWhite);

    if (!m_bNoNavigation) {
        m_wndNavigation.Create(CVistaListControl::windowClass, QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10),
                               this, 0);
        m_wndNavigation.SetTextFont(8, 0, 0, QStringLiteral("Verdana"), 2);
        SetWindowPos(nullptr, 0, 0, kWindowWidth, kWindowHeight, SWP_NOMOVE | SWP_NOACTIVATE);
    }

    CClientDC dc(this);
    const int dpiY = dc.GetDeviceCaps(LOGPIXELSY);
    m_fontTitle.DeleteObject();
    // Point size to pixel height: at 96 dpi, MulDiv(12, 96, 72) gives 16, and the negative sign
    // asks for a 16-pixel character height. The 8-point description comes to 11.
    m_fontTitle.CreateFont(-MulDiv(kTitlePoints, dpiY, 72), 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           QStringLiteral("Verdana"));
    m_fontDescription.DeleteObject();
    m_fontDescription.CreateFont(-MulDiv(kDescriptionPoints, dpiY, 72), 0, 0, 0, kDescriptionWeight, 0, 0, 0,
                                 DEFAULT_CHARSET, 0, 0, 0, 0, QStringLiteral("Verdana"));

    m_colorTitle = kTitleColor;
    m_colorDescription = kDescriptionColor;
    m_penLine.DeleteObject();
    m_penLine.CreatePen(PS_SOLID, 1, kLineColor);
    // FALSE tells the dialog code not to move the focus to the first control.
    return FALSE;
}

void CUIWin7Window::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // Nothing is laid out until the navigation list's window exists, and OnInitDialog creates it.
    if (m_wndNavigation.GetSafeHwnd() == nullptr)
        return;
    m_bSizing = TRUE;
    if (!m_bNoNavigation)
        m_wndNavigation.MoveWindow(0, 0, kNavigationWidth, cy);
    if (m_pPage != nullptr)
        m_pPage->MoveWindow(kPageLeft, kPageTop, cx - kPageLeft - 10, cy - kPageTop - kBottomStrip);
    m_rcPage = PageArea{kPageLeft, kPageTop, cx - kPageLeft, cy - kPageTop - kBottomStrip};
    // The first call marks only this window invalid, without erasing. The second forces it and
    // every child to repaint at once, so the layout follows the drag.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_NOCHILDREN);
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_NOERASE);
    if (!m_bNoNavigation)
        m_wndNavigation.Invalidate();
}

void CUIWin7Window::OnPaint()
{
    CPaintDC dc(this);
    const int saved = dc.SaveDC();
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int height = client.Height();
    const int left = HeaderLeft();

    // During a drag, each visible direct child is clipped out so that the white fill does not
    // flash over it.
    if (m_bSizing)
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && !child->isWindow())
                dc.ExcludeClipRect(child->x(), child->y(), child->x() + child->width(), child->y() + child->height());

    dc.FillSolidRect(&client, kWhite);
    dc.SetBkMode(TRANSPARENT);

    dc.SetTextColor(m_colorTitle);
    dc.SelectObject(&m_fontTitle);
    CRect title(left, 0, 1000, 32);
    dc.DrawText(m_strTitle, &title, DT_SINGLELINE | DT_VCENTER);

    int iconSpace = 0;
    if (m_pIcon != nullptr) {
        // The icon sits 40 pixels from the right edge at y 14, and the description then stops 42
        // pixels from the edge instead of 2. With a width of 660, the icon is at x 620 and the
        // description ends at 618.
        m_pIcon->Draw(&dc, width - kIconSpace, 14, kIconSize, kIconSize, nullptr, true);
        iconSpace = kIconSpace;
    }

    dc.SetTextColor(m_colorDescription);
    dc.SelectObject(&m_fontDescription);
    CRect description(left, 36, width - iconSpace - 2, 300);
    dc.DrawText(m_strDescription, &description, DT_SINGLELINE | DT_END_ELLIPSIS);

    // Grey strip over the bottom 50 pixels, with a one-pixel line along its top edge.
    dc.FillSolidRect(0, height - kBottomStrip, width, kBottomStrip, kStripColor);
    dc.SelectObject(&m_penLine);
    dc.MoveTo(0, height - kBottomStrip);
    dc.LineTo(width, height - kBottomStrip);
    // Restores the fonts, pen and colours selected above before the paint DC goes.
    dc.RestoreDC(saved);
}

BOOL CUIWin7Window::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CUIWin7Window::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CDialog::OnGetMinMaxInfo(info);
    // The base values stay; only the minimum tracking size is replaced.
    if (!m_bNoMinSize)
        info->ptMinTrackSize = POINT{kMinWidth, kMinHeight};
}

void CUIWin7Window::OnExitSizeMove()
{
    m_bSizing = FALSE;
    // The drag is over, so everything is repainted with the children no longer clipped out.
    Invalidate(TRUE);
}

HBRUSH CUIWin7Window::OnCtlColor(CDC*, QWidget*, UINT)
{
    // Every child control gets the stock white brush to match the background; a stock object needs
    // no deletion.
    return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

void CUIWin7Window::OnDestroy()
{
    CDialog::OnDestroy();
    m_brushBackground.DeleteObject();
    delete m_pIcon;
    // Nulled so that the destructor's delete does nothing more.
    m_pIcon = nullptr;
    m_fontTitle.DeleteObject();
    m_fontDescription.DeleteObject();
    m_penLine.DeleteObject();
    if (!m_bNoNavigation)
        m_wndNavigation.DestroyWindow();
}

QWidget* CUIWin7Window::OwnControl(UINT id) const
{
    // Only direct children are searched, so controls on a page, which are children of the page,
    // never match.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (CWnd::GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

void CUIWin7Window::DiscardOwnControls(std::initializer_list<UINT> ids)
{
    for (const UINT id : ids)
        if (QWidget* control = OwnControl(id)) {
            // Hidden at once and stripped of its id so id lookups skip it. deleteLater defers the
            // deletion until control returns to the event loop.
            control->hide();
            CWnd::SetDlgCtrlID(control, 0);
            control->deleteLater();
        }
}
