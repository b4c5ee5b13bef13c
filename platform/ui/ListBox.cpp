#include "ListBox.h"

#include "Color.h"
#include "PaintDC.h"
#include "System.h"

#include <QPainter>

#include <new>

namespace {

constexpr int kWheelLines = 3;
constexpr int kWheelNotch = 120;
constexpr UINT kMaxItemHeight = 255;
constexpr int kTextIndent = 2;

} // namespace

const QString CListBox::windowClass = QStringLiteral("ListBox");

CListBox::CListBox()
{
    if (!IsWindowClassRegistered(windowClass))
        RegisterWindowClass(windowClass, CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW));
}

CListBox::~CListBox() = default;

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CWnd::Create(windowClass, QString(), style, rect, parent, id))
        return FALSE;
    if (focusPolicy() == Qt::NoFocus)
        setFocusPolicy(Qt::ClickFocus);
    return TRUE;
}

int CListBox::AddString(const QString& text)
{
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&text)));
}

int CListBox::InsertString(int index, const QString& text)
{
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text)));
}

int CListBox::DeleteString(UINT index)
{
    return static_cast<int>(SendMessage(LB_DELETESTRING, index));
}

void CListBox::ResetContent()
{
    SendMessage(LB_RESETCONTENT);
}

int CListBox::GetCount() const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCOUNT));
}

int CListBox::GetText(int index, QString& text) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETTEXT, static_cast<WPARAM>(index),
                                                                     reinterpret_cast<LPARAM>(&text)));
}

int CListBox::GetTextLen(int index) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
}

DWORD_PTR CListBox::GetItemData(int index) const
{
    return static_cast<DWORD_PTR>(const_cast<CListBox*>(this)->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
}

int CListBox::SetItemData(int index, DWORD_PTR data)
{
    return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

void* CListBox::GetItemDataPtr(int index) const
{
    return reinterpret_cast<void*>(GetItemData(index));
}

int CListBox::SetItemDataPtr(int index, void* data)
{
    return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
}

int CListBox::GetCurSel() const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCURSEL));
}

int CListBox::SetCurSel(int select)
{
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(select)));
}

int CListBox::GetTopIndex() const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETTOPINDEX));
}

int CListBox::SetTopIndex(int index)
{
    return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index)));
}

int CListBox::GetItemRect(int index, LPRECT rect) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index),
                                                                     reinterpret_cast<LPARAM>(rect)));
}

int CListBox::GetItemHeight(int index) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
}

int CListBox::SetItemHeight(int index, UINT height)
{
    return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)));
}

UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const
{
    const auto answer = static_cast<DWORD>(const_cast<CListBox*>(this)->SendMessage(
        LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y))));
    outside = HIWORD(answer);
    return LOWORD(answer);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}

void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

int CListBox::DefaultItemHeight() const
{
    if (m_nItemHeight > 0)
        return m_nItemHeight;
    int height = QFontMetrics(font()).height();
    if (GetStyle() & LBS_OWNERDRAWFIXED) {
        CRect client;
        GetClientRect(&client);
        MEASUREITEMSTRUCT measure;
        measure.CtlType = ODT_LISTBOX;
        measure.CtlID = GetDlgCtrlID();
        measure.itemWidth = static_cast<UINT>(client.Width());
        measure.itemHeight = static_cast<UINT>(height);
        const_cast<CListBox*>(this)->MeasureItem(&measure);
        height = static_cast<int>(measure.itemHeight);
    }
    const_cast<CListBox*>(this)->m_nItemHeight = std::max(height, 1);
    return m_nItemHeight;
}

int CListBox::Height(int index) const
{
    if ((GetStyle() & LBS_OWNERDRAWVARIABLE) && Valid(index))
        return m_items[static_cast<size_t>(index)].height;
    return DefaultItemHeight();
}

CRect CListBox::ItemRect(int index) const
{
    CRect client;
    GetClientRect(&client);
    int y = 0;
    for (int i = m_nTop; i < index; ++i)
        y += Height(i);
    for (int i = index; i < m_nTop; ++i)
        y -= Height(i);
    return CRect(0, y, client.Width(), y + Height(index));
}

int CListBox::VisibleCount(int top) const
{
    CRect client;
    GetClientRect(&client);
    int count = 0;
    int y = 0;
    for (int i = top; i < static_cast<int>(m_items.size()); ++i) {
        y += Height(i);
        if (y > client.Height() && count > 0)
            break;
        ++count;
    }
    return count;
}

LRESULT CListBox::Insert(int index, const QString& text)
{
    const int count = static_cast<int>(m_items.size());
    if (index == -1)
        index = count;
    if (index < 0 || index > count)
        return LB_ERR;
    try {
        m_items.insert(m_items.begin() + index, Item{text, 0, 0});
    } catch (const std::bad_alloc&) {
        return LB_ERRSPACE;
    }
    if (m_nSelected >= index)
        ++m_nSelected;
    if (GetStyle() & LBS_OWNERDRAWVARIABLE) {
        CRect client;
        GetClientRect(&client);
        MEASUREITEMSTRUCT measure;
        measure.CtlType = ODT_LISTBOX;
        measure.CtlID = GetDlgCtrlID();
        measure.itemID = static_cast<UINT>(index);
        measure.itemWidth = static_cast<UINT>(client.Width());
        measure.itemHeight = static_cast<UINT>(QFontMetrics(font()).height());
        MeasureItem(&measure);
        m_items[static_cast<size_t>(index)].height = std::max(static_cast<int>(measure.itemHeight), 1);
    }
    UpdateScrollBar();
    update();
    return index;
}

void CListBox::Select(int index, bool notify)
{
    if (index == m_nSelected)
        return;
    m_nSelected = index;
    if (index >= 0) {
        m_nCaret = index;
        EnsureVisible(index);
    }
    update();
    if (notify)
        Notify(LBN_SELCHANGE);
}

void CListBox::EnsureVisible(int index)
{
    int top = std::min(m_nTop, index);
    while (top < index && index >= top + VisibleCount(top))
        ++top;
    ScrollTo(top);
}

void CListBox::ScrollTo(int top)
{
    const int count = static_cast<int>(m_items.size());
    // The last top index that still fills the client area.
    int lastTop = count;
    while (lastTop > 0 && VisibleCount(lastTop - 1) == count - (lastTop - 1))
        --lastTop;
    top = std::clamp(top, 0, std::max(0, std::min(lastTop, count - 1)));
    if (top != m_nTop) {
        m_nTop = top;
        update();
    }
    UpdateScrollBar();
}

void CListBox::UpdateScrollBar()
{
    if (!m_bScrollBar)
        return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (GetStyle() & LBS_DISABLENOSCROLL)
        info.fMask |= SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = std::max(0, static_cast<int>(m_items.size()) - 1);
    info.nPage = static_cast<UINT>(m_items.empty() ? 1 : VisibleCount(m_nTop));
    info.nPos = m_nTop;
    SetScrollInfo(SB_VERT, &info);
}

void CListBox::Notify(UINT code)
{
    if (!(GetStyle() & LBS_NOTIFY))
        return;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(code)),
                            reinterpret_cast<LPARAM>(static_cast<HWND>(this)));
}

LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int count = static_cast<int>(m_items.size());
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
    case LB_ADDSTRING:
        return Insert(-1, *reinterpret_cast<const QString*>(lParam));
    case LB_INSERTSTRING:
        return Insert(index, *reinterpret_cast<const QString*>(lParam));
    case LB_DELETESTRING:
        if (!Valid(index))
            return LB_ERR;
        m_items.erase(m_items.begin() + index);
        if (m_nSelected == index)
            m_nSelected = -1;
        else if (m_nSelected > index)
            --m_nSelected;
        m_nCaret = std::clamp(m_nCaret, 0, std::max(0, count - 2));
        ScrollTo(m_nTop);
        update();
        return count - 1;
    case LB_RESETCONTENT:
        m_items.clear();
        m_nSelected = -1;
        m_nCaret = 0;
        m_nTop = 0;
        UpdateScrollBar();
        update();
        return 0;
    case LB_GETCOUNT:
        return count;
    case LB_GETTEXT:
        if (!Valid(index) || lParam == 0)
            return LB_ERR;
        *reinterpret_cast<QString*>(lParam) = m_items[static_cast<size_t>(index)].text;
        return m_items[static_cast<size_t>(index)].text.size();
    case LB_GETTEXTLEN:
        return Valid(index) ? m_items[static_cast<size_t>(index)].text.size() : LB_ERR;
    case LB_GETITEMDATA:
        return Valid(index) ? static_cast<LRESULT>(m_items[static_cast<size_t>(index)].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!Valid(index))
            return LB_ERR;
        m_items[static_cast<size_t>(index)].data = static_cast<DWORD_PTR>(lParam);
        return LB_OKAY;
    case LB_SETCURSEL:
        if (index != -1 && !Valid(index))
            return LB_ERR;
        Select(index, false);
        return index == -1 ? LB_ERR : index;
    case LB_GETCURSEL:
        return m_nSelected >= 0 ? m_nSelected : LB_ERR;
    case LB_GETTOPINDEX:
        return m_nTop;
    case LB_SETTOPINDEX:
        if (!Valid(index))
            return LB_ERR;
        ScrollTo(index);
        return LB_OKAY;
    case LB_GETITEMRECT:
        if (!Valid(index) || lParam == 0)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(index);
        return LB_OKAY;
    case LB_GETITEMHEIGHT:
        if ((GetStyle() & LBS_OWNERDRAWVARIABLE) && !Valid(index))
            return LB_ERR;
        return Height(index);
    case LB_SETITEMHEIGHT:
        if (static_cast<UINT>(lParam) > kMaxItemHeight || lParam == 0)
            return LB_ERR;
        if (GetStyle() & LBS_OWNERDRAWVARIABLE) {
            if (!Valid(index))
                return LB_ERR;
            m_items[static_cast<size_t>(index)].height = static_cast<int>(lParam);
        } else {
            m_nItemHeight = static_cast<int>(lParam);
        }
        UpdateScrollBar();
        update();
        return LB_OKAY;
    case LB_ITEMFROMPOINT: {
        const CPoint point(lParam);
        CRect client;
        GetClientRect(&client);
        if (count == 0)
            return MAKELONG(0, 1);
        int item = m_nTop;
        int y = 0;
        while (item < count - 1 && y + Height(item) <= point.y) {
            y += Height(item);
            ++item;
        }
        const bool outside = !client.PtInRect(point) || !ItemRect(item).PtInRect(point);
        return MAKELONG(static_cast<WORD>(item), outside ? 1 : 0);
    }
    case WM_LBUTTONDOWN: {
        SetFocus();
        BOOL outside = FALSE;
        const UINT item = ItemFromPoint(CPoint(lParam), outside);
        if (!outside) {
            m_nCaret = static_cast<int>(item);
            Select(static_cast<int>(item), true);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        Notify(LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN: {
        int target = -1;
        const int current = m_nSelected >= 0 ? m_nSelected : m_nCaret;
        switch (wParam) {
        case VK_UP:
            target = current - 1;
            break;
        case VK_DOWN:
            target = m_nSelected >= 0 ? current + 1 : current;
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = count - 1;
            break;
        case VK_PRIOR:
            target = current - std::max(1, VisibleCount(m_nTop) - 1);
            break;
        case VK_NEXT:
            target = current + std::max(1, VisibleCount(m_nTop) - 1);
            break;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
        }
        if (count > 0)
            Select(std::clamp(target, 0, count - 1), true);
        return 0;
    }
    case WM_MOUSEWHEEL:
        ScrollTo(m_nTop - GET_WHEEL_DELTA_WPARAM(wParam) * kWheelLines / kWheelNotch);
        return 1;
    case WM_VSCROLL: {
        const int page = std::max(1, VisibleCount(m_nTop) - 1);
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            ScrollTo(m_nTop - 1);
            break;
        case SB_LINEDOWN:
            ScrollTo(m_nTop + 1);
            break;
        case SB_PAGEUP:
            ScrollTo(m_nTop - page);
            break;
        case SB_PAGEDOWN:
            ScrollTo(m_nTop + page);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            ScrollTo(HIWORD(wParam));
            break;
        case SB_TOP:
            ScrollTo(0);
            break;
        case SB_BOTTOM:
            ScrollTo(count);
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_SIZE:
        ScrollTo(m_nTop);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        update();
        return 0;
    case WM_SETFONT:
        m_nItemHeight = 0;
        return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    default:
        break;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CListBox::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    m_bScrollBar = (GetStyle() & WS_VSCROLL) != 0;
    UpdateScrollBar();
}

void CListBox::Paint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    HBRUSH brush = nullptr;
    if (CWnd* parent = GetParent())
        brush = reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(&dc),
                                                             reinterpret_cast<LPARAM>(static_cast<HWND>(this))));
    if (brush == nullptr || brush->GetSafeHandle() == nullptr)
        brush = GetSysColorBrush(COLOR_WINDOW);
    if (!brush->IsHollow())
        dc.FillRect(&client, brush);
    const bool focused = hasFocus();
    for (int i = m_nTop; i < static_cast<int>(m_items.size()); ++i) {
        const CRect rect = ItemRect(i);
        if (rect.top >= client.bottom)
            break;
        const bool selected = i == m_nSelected;
        const bool caret = focused && i == m_nCaret;
        if (OwnerDrawn()) {
            DRAWITEMSTRUCT drawItem;
            drawItem.CtlType = ODT_LISTBOX;
            drawItem.CtlID = GetDlgCtrlID();
            drawItem.itemID = static_cast<UINT>(i);
            drawItem.itemAction = ODA_DRAWENTIRE;
            drawItem.itemState =
                (selected ? ODS_SELECTED : 0) | (caret ? ODS_FOCUS : 0) | (isEnabled() ? 0 : ODS_DISABLED);
            drawItem.hwndItem = this;
            drawItem.hDC = dc.m_hDC;
            drawItem.rcItem = rect;
            drawItem.itemData = m_items[static_cast<size_t>(i)].data;
            const int saved = dc.SaveDC();
            DrawItem(&drawItem);
            dc.RestoreDC(saved);
            continue;
        }
        QPainter* painter = dc.Painter();
        if (painter == nullptr)
            return;
        if (selected)
            painter->fillRect(rect.ToQRect(), QColorFromColorRef(GetSysColor(COLOR_HIGHLIGHT)));
        painter->setFont(font());
        painter->setPen(QColorFromColorRef(GetSysColor(!isEnabled() ? COLOR_GRAYTEXT
                                                       : selected   ? COLOR_HIGHLIGHTTEXT
                                                                    : COLOR_WINDOWTEXT)));
        painter->drawText(rect.ToQRect().adjusted(kTextIndent, 0, -kTextIndent, 0),
                          Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_items[static_cast<size_t>(i)].text);
        if (caret)
            dc.DrawFocusRect(&rect);
    }
}
