#include "TabCtrl.h"

#include "PaintDC.h"
#include "System.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

constexpr int kStripLeft = 2;
constexpr int kStripTop = 2;
constexpr int kLabelPadding = 6;
constexpr int kImageGap = 4;
constexpr int kMinimumTabWidth = 40;
constexpr int kPageInset = 4;

} // namespace

const QString CTabCtrl::windowClass = QStringLiteral("SysTabControl32");

CTabCtrl::CTabCtrl()
{
    if (!IsWindowClassRegistered(windowClass))
        RegisterWindowClass(windowClass, 0, LoadCursor(nullptr, IDC_ARROW));
}

CTabCtrl::~CTabCtrl() = default;

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(windowClass, QString(), style, rect, parent, id);
}

int CTabCtrl::InsertItem(int item, const TCITEM* tab)
{
    if (tab == nullptr || item < 0)
        return -1;
    Item inserted;
    if (tab->mask & TCIF_TEXT)
        inserted.text = tab->pszText;
    if (tab->mask & TCIF_IMAGE)
        inserted.image = tab->iImage;
    if (tab->mask & TCIF_PARAM)
        inserted.data = tab->lParam;
    item = std::min(item, GetItemCount());
    m_items.insert(m_items.begin() + item, inserted);
    if (m_selected >= item)
        ++m_selected;
    Layout();
    return item;
}

int CTabCtrl::InsertItem(int item, const QString& text, int image, LPARAM data)
{
    TCITEM tab;
    tab.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    tab.pszText = text;
    tab.iImage = image;
    tab.lParam = data;
    return InsertItem(item, &tab);
}

BOOL CTabCtrl::DeleteItem(int item)
{
    if (item < 0 || item >= GetItemCount())
        return FALSE;
    m_items.erase(m_items.begin() + item);
    if (m_selected == item)
        m_selected = -1;
    else if (m_selected > item)
        --m_selected;
    Layout();
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems()
{
    m_items.clear();
    m_selected = -1;
    Layout();
    return TRUE;
}

BOOL CTabCtrl::GetItem(int item, TCITEM* tab) const
{
    if (tab == nullptr || item < 0 || item >= GetItemCount())
        return FALSE;
    const Item& source = m_items[item];
    if (tab->mask & TCIF_TEXT)
        tab->pszText = source.text;
    if (tab->mask & TCIF_IMAGE)
        tab->iImage = source.image;
    if (tab->mask & TCIF_PARAM)
        tab->lParam = source.data;
    return TRUE;
}

BOOL CTabCtrl::SetItem(int item, const TCITEM* tab)
{
    if (tab == nullptr || item < 0 || item >= GetItemCount())
        return FALSE;
    Item& target = m_items[item];
    if (tab->mask & TCIF_TEXT)
        target.text = tab->pszText;
    if (tab->mask & TCIF_IMAGE)
        target.image = tab->iImage;
    if (tab->mask & TCIF_PARAM)
        target.data = tab->lParam;
    Layout();
    return TRUE;
}

int CTabCtrl::SetCurSel(int item)
{
    if (item < 0 || item >= GetItemCount())
        return -1;
    const int previous = m_selected;
    m_selected = item;
    Invalidate();
    return previous;
}

BOOL CTabCtrl::GetItemRect(int item, LPRECT rect) const
{
    if (rect == nullptr || item < 0 || item >= static_cast<int>(m_rects.size()))
        return FALSE;
    *rect = m_rects[item];
    return TRUE;
}

int CTabCtrl::HitTest(TCHITTESTINFO* info) const
{
    if (info == nullptr)
        return -1;
    info->flags = TCHT_NOWHERE;
    for (int item = 0; item < static_cast<int>(m_rects.size()); ++item) {
        if (!m_rects[item].PtInRect(info->pt))
            continue;
        const int imageRight = m_rects[item].left + kLabelPadding + ImageWidth(m_items[item]);
        info->flags = (ImageWidth(m_items[item]) > 0 && info->pt.x < imageRight) ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
        return item;
    }
    return -1;
}

void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) const
{
    if (rect == nullptr)
        return;
    const int top = StripHeight() + kStripTop;
    const int sign = larger ? -1 : 1;
    rect->left += sign * kPageInset;
    rect->top += sign * (top + kPageInset);
    rect->right -= sign * kPageInset;
    rect->bottom -= sign * kPageInset;
}

CImageList* CTabCtrl::SetImageList(CImageList* images)
{
    CImageList* previous = m_pImages;
    m_pImages = images;
    Layout();
    return previous;
}

int CTabCtrl::StripHeight() const
{
    const QFontMetrics metrics(GetFont() != nullptr ? GetFont()->ToQFont() : font());
    int height = metrics.height() + 2 * kLabelPadding - 2;
    if (m_pImages != nullptr && m_pImages->GetSafeHandle() != nullptr)
        height = std::max(height, static_cast<int>(m_pImages->GetImageSize().cy) + 6);
    return height;
}

int CTabCtrl::ImageWidth(const Item& item) const
{
    if (m_pImages == nullptr || item.image < 0 || item.image >= m_pImages->GetImageCount())
        return 0;
    return m_pImages->GetImageSize().cx + kImageGap;
}

// Places the tabs side by side; every change of items, images or font comes through here.
void CTabCtrl::Layout()
{
    const QFontMetrics metrics(GetFont() != nullptr ? GetFont()->ToQFont() : font());
    const int height = StripHeight();
    m_rects.clear();
    int left = kStripLeft;
    for (const Item& item : m_items) {
        const int width =
            std::max(kMinimumTabWidth, 2 * kLabelPadding + ImageWidth(item) + metrics.horizontalAdvance(item.text));
        m_rects.emplace_back(left, kStripTop, left + width, kStripTop + height);
        left += width;
    }
    Invalidate();
}

void CTabCtrl::SelectByUser(int item)
{
    if (item < 0 || item == m_selected)
        return;
    if (Notify(TCN_SELCHANGING) != 0)
        return;
    SetCurSel(item);
    Notify(TCN_SELCHANGE);
}

LRESULT CTabCtrl::Notify(UINT code)
{
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return 0;
    NMHDR notice;
    notice.hwndFrom = this;
    notice.idFrom = GetDlgCtrlID();
    notice.code = code;
    return parent->SendMessage(WM_NOTIFY, notice.idFrom, reinterpret_cast<LPARAM>(&notice));
}

void CTabCtrl::PaintTabs()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    CRect page = client;
    AdjustRect(FALSE, &page);
    page.InflateRect(1, 1);
    dc.FillSolidRect(page.left, page.top - 1, page.Width(), 1, GetSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(page.left, page.bottom, page.Width(), 1, GetSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(page.left - 1, page.top - 1, 1, page.Height() + 2, GetSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(page.right, page.top - 1, 1, page.Height() + 2, GetSysColor(COLOR_BTNSHADOW));
    CFont* previousFont = GetFont() != nullptr ? dc.SelectObject(GetFont()) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    for (int item = 0; item < GetItemCount(); ++item)
        PaintTab(dc, item);
    if (previousFont != nullptr)
        dc.SelectObject(previousFont);
}

void CTabCtrl::PaintTab(CDC& dc, int item)
{
    CRect rect = m_rects[item];
    const bool selected = item == m_selected;
    if (!selected)
        rect.top += 2;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    dc.FillSolidRect(&rect, selected ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(rect.left, rect.top, rect.Width(), 1, shadow);
    dc.FillSolidRect(rect.left, rect.top, 1, rect.Height(), shadow);
    dc.FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), shadow);
    int textLeft = rect.left + kLabelPadding;
    const Item& tab = m_items[item];
    if (ImageWidth(tab) > 0) {
        const int imageTop = rect.top + (rect.Height() - m_pImages->GetImageSize().cy) / 2;
        m_pImages->Draw(&dc, tab.image, CPoint(textLeft, imageTop), ILD_TRANSPARENT);
        textLeft += ImageWidth(tab);
    }
    // The label may use the right padding too: the measured advance is rounded, the drawn text is not.
    CRect label(textLeft, rect.top, rect.right - 2, rect.bottom);
    dc.DrawText(tab.text, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

LRESULT CTabCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintTabs();
        return 0;
    case WM_LBUTTONDOWN: {
        TCHITTESTINFO hit;
        hit.pt = CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        SelectByUser(HitTest(&hit));
        break;
    }
    case WM_RBUTTONUP:
        Notify(NM_RCLICK);
        break;
    case WM_SETFONT: {
        const LRESULT result = CWnd::DefWindowProc(message, wParam, lParam);
        Layout();
        return result;
    }
    default:
        break;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
