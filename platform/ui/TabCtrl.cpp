/*
 * Implements a tab control over a private QTabBar subclass that paints both the tab row and the
 * display-area frame beneath it. The bar holds the tabs' labels and icons. Each tab's image index
 * and data slot are stored as TabFields in the tab's QVariant data, and ShowImage turns the index
 * into an icon from the current image list. The selection is kept apart in m_selected, which
 * inserts and deletes shift and ShowSelection pushes to the bar. A left press goes through HitTest
 * and SelectByUser, which asks the parent with TCN_SELCHANGING before calling SetCurSel and then
 * sends TCN_SELCHANGE.
 */
#include "TabCtrl.h"

#include "System.h"

#include <QKeyEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Margin on every side of the display area, used by AdjustRect.
constexpr int kPageInset = 4;

// What a tab holds beside its label.
struct TabFields
{
    // -1 means the tab shows no image.
    int image = -1;
    LPARAM data = 0;
};

} // namespace

// The tabs fill the control's client area: their row along the top and, under it, the frame of the display area,
// which a tab widget would draw. Only a click chooses a tab, so keys and the wheel go on to the window's parent.
class CTabCtrl::TabBar : public QTabBar
{
public:
    TabBar()
    {
        // No base line, since paintEvent draws a whole frame instead. Tabs keep their natural
        // width, and without scroll buttons they all stay in the one row.
        setDrawBase(false);
        setExpanding(false);
        setUsesScrollButtons(false);
    }

    // The height of the row of tabs; without tabs, that of a tab without label or image.
    int RowHeight() const
    {
        if (count() > 0)
            return sizeHint().height();
        // Builds an empty tab's option so that AdjustRect still reserves a row on a control
        // without tabs: the font height plus the style's vertical tab space, sized as a tab by the
        // style.
        QStyleOptionTab option;
        option.initFrom(this);
        option.shape = shape();
        const int content = fontMetrics().height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
        return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(0, content), this).height();
    }

    QRect LabelRect(int index) const
    {
        QStyleOptionTab option;
        initStyleOption(&option, index);
        // HitTest compares a point's x with this rectangle's left edge to tell the icon from the
        // label.
        return style()->subElementRect(QStyle::SE_TabBarTabText, &option, this);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QStylePainter painter(this);
        QStyleOptionTabWidgetFrame pane;
        pane.initFrom(this);
        // The frame starts at the row height less the style's overlap, so the tabs meet it. It is
        // drawn first, and the painter is ended before QTabBar::paintEvent opens its own painter
        // on the same widget to draw the tabs on top.
        pane.rect.setTop(RowHeight() - style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this));
        pane.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        painter.drawPrimitive(QStyle::PE_FrameTabWidget, pane);
        painter.end();
        QTabBar::paintEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

const QString CTabCtrl::windowClass = QStringLiteral("SysTabControl32");

CTabCtrl::CTabCtrl()
{
    if (!IsWindowClassRegistered(windowClass))
        RegisterWindowClass(windowClass, 0, LoadCursor(nullptr, IDC_ARROW));
    // The bar exists from construction on, so Bar() works in every method even before Create; its
    // static_cast relies on the control staying this TabBar.
    SetControl(new TabBar);
}

CTabCtrl::~CTabCtrl() = default;

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(windowClass, QString(), style, rect, parent, id);
}

CTabCtrl::TabBar* CTabCtrl::Bar() const
{
    return static_cast<TabBar*>(GetControl());
}

int CTabCtrl::GetItemCount() const
{
    return Bar()->count();
}

int CTabCtrl::InsertItem(int item, const TCITEM* tab)
{
    if (tab == nullptr || item < 0)
        return -1;
    // The index is clamped, so inserting at 10 among 3 tabs appends at 3; without TCIF_TEXT the
    // label is empty.
    item = Bar()->insertTab(std::min(item, GetItemCount()), (tab->mask & TCIF_TEXT) ? tab->pszText : QString());
    TabFields fields;
    if (tab->mask & TCIF_IMAGE)
        fields.image = tab->iImage;
    if (tab->mask & TCIF_PARAM)
        fields.data = tab->lParam;
    // Fields are stored even when the mask leaves them out, taking the defaults -1 and 0.
    Bar()->setTabData(item, QVariant::fromValue(fields));
    ShowImage(item);
    // Keeps the same tab selected: with tab 2 selected, inserting at 1 or at 2 moves the selection
    // to 3. ShowSelection then sets it on the bar again, since inserting can move the bar's own
    // current tab.
    if (m_selected >= item)
        ++m_selected;
    ShowSelection();
    return item;
}

int CTabCtrl::InsertItem(int item, const QString& text, int image, LPARAM data)
{
    TCITEM tab;
    // All three fields are marked, so the default image -1 and data 0 are stored as well.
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
    Bar()->removeTab(item);
    // Deleting the selected tab leaves no selection, and the bar's own current tab is left alone.
    // Deleting below it shifts it: with 3 selected, deleting 1 gives 2.
    if (m_selected == item)
        m_selected = -1;
    else if (m_selected > item)
        --m_selected;
    ShowSelection();
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems()
{
    // The selection is cleared and tabs are removed from the last one, so no index shifts during
    // the loop; nothing is sent to the parent.
    m_selected = -1;
    while (GetItemCount() > 0)
        Bar()->removeTab(GetItemCount() - 1);
    return TRUE;
}

BOOL CTabCtrl::GetItem(int item, TCITEM* tab) const
{
    if (tab == nullptr || item < 0 || item >= GetItemCount())
        return FALSE;
    // Fields outside the mask are left untouched in `tab`.
    const auto fields = Bar()->tabData(item).value<TabFields>();
    if (tab->mask & TCIF_TEXT)
        tab->pszText = Bar()->tabText(item);
    if (tab->mask & TCIF_IMAGE)
        tab->iImage = fields.image;
    if (tab->mask & TCIF_PARAM)
        tab->lParam = fields.data;
    return TRUE;
}

BOOL CTabCtrl::SetItem(int item, const TCITEM* tab)
{
    if (tab == nullptr || item < 0 || item >= GetItemCount())
        return FALSE;
    // The stored fields are read first, so fields outside the mask keep their values; the
    // selection is not touched.
    auto fields = Bar()->tabData(item).value<TabFields>();
    if (tab->mask & TCIF_TEXT)
        Bar()->setTabText(item, tab->pszText);
    if (tab->mask & TCIF_IMAGE)
        fields.image = tab->iImage;
    if (tab->mask & TCIF_PARAM)
        fields.data = tab->lParam;
    Bar()->setTabData(item, QVariant::fromValue(fields));
    ShowImage(item);
    return TRUE;
}

int CTabCtrl::SetCurSel(int item)
{
    if (item < 0 || item >= GetItemCount())
        return -1;
    // Choosing the tab already selected still repaints and answers that same index.
    const int previous = m_selected;
    m_selected = item;
    ShowSelection();
    Invalidate();
    return previous;
}

// The tab bar always has a current tab while it has tabs; it shows the selected one whenever there is one.
void CTabCtrl::ShowSelection()
{
    if (m_selected >= 0)
        Bar()->setCurrentIndex(m_selected);
}

BOOL CTabCtrl::GetItemRect(int item, LPRECT rect) const
{
    if (rect == nullptr || item < 0 || item >= GetItemCount())
        return FALSE;
    CRect tab = CRect::FromQRect(Bar()->tabRect(item));
    // The style raises the selected tab above the others: an item is where an unselected tab stands.
    tab.top += Bar()->style()->pixelMetric(QStyle::PM_TabBarTabShiftVertical, nullptr, Bar());
    *rect = tab;
    return TRUE;
}

int CTabCtrl::HitTest(TCHITTESTINFO* info) const
{
    if (info == nullptr)
        return -1;
    const QPoint point(info->pt.x, info->pt.y);
    // The bar fills the client area, so the point can go straight to tabAt, which answers -1 off
    // every tab.
    const int item = Bar()->tabAt(point);
    if (item < 0) {
        info->flags = TCHT_NOWHERE;
        return -1;
    }
    // Only the part left of the label counts as the icon; any point from the label's left edge to
    // the tab's right edge is on the label.
    const bool onIcon = !Bar()->tabIcon(item).isNull() && point.x() < Bar()->LabelRect(item).left();
    info->flags = onIcon ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
    return item;
}

void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) const
{
    if (rect == nullptr)
        return;
    // With a row height of 24, the rectangle (0, 0, 200, 150) shrinks to (4, 28, 196, 146) when
    // larger is FALSE; TRUE applies the same amounts the other way.
    const int sign = larger ? -1 : 1;
    rect->left += sign * kPageInset;
    rect->top += sign * (Bar()->RowHeight() + kPageInset);
    rect->right -= sign * kPageInset;
    rect->bottom -= sign * kPageInset;
}

CImageList* CTabCtrl::SetImageList(CImageList* images)
{
    CImageList* previous = m_pImages;
    m_pImages = images;
    // The icon size changes only for a list with a handle. A null list still clears every icon
    // through the loop below. The pointer is only stored here, and nothing in this class deletes
    // it.
    if (images != nullptr && images->GetSafeHandle() != nullptr)
        Bar()->setIconSize(QSize(images->GetImageSize().cx, images->GetImageSize().cy));
    for (int item = 0; item < GetItemCount(); ++item)
        ShowImage(item);
    return previous;
}

void CTabCtrl::ShowImage(int item)
{
    const int image = Bar()->tabData(item).value<TabFields>().image;
    // No list or an index outside the list gives the tab an empty icon.
    const bool shown = m_pImages != nullptr && image >= 0 && image < m_pImages->GetImageCount();
    Bar()->setTabIcon(item, shown ? QIcon(QPixmap::fromImage(m_pImages->GetImage(image))) : QIcon());
}

void CTabCtrl::SelectByUser(int item)
{
    // A press off every tab (-1) or on the selected tab sends nothing.
    if (item < 0 || item == m_selected)
        return;
    // Any nonzero answer from the parent keeps the current selection.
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
    // wParam repeats the control id that the header also carries.
    notice.idFrom = GetDlgCtrlID();
    notice.code = code;
    return parent->SendMessage(WM_NOTIFY, notice.idFrom, reinterpret_cast<LPARAM>(&notice));
}

LRESULT CTabCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN: {
        // The press is not the tab bar's: its own choice of a tab would not ask the parent first.
        TCHITTESTINFO hit;
        hit.pt = CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        SelectByUser(HitTest(&hit));
        return 0;
    }
    case WM_RBUTTONUP:
        // Sent on release, then default processing goes on.
        Notify(NM_RCLICK);
        break;
    default:
        break;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
