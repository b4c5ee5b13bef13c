/*
 * Implements the completion drop-down. Every search string is kept in m_arrAll and the filtered
 * ones in m_arrShown; rows from m_nTop on are drawn, with m_nSel highlighted. The field calls
 * FindString or CopyList, which fill m_arrShown and go through ShowMatches to place the window
 * below the field. When writing a completion the field calls GetNextString or GetString, and
 * clicks come back to the field as WM_AC_NOTIFY. A Qt scroll bar is turned into WM_VSCROLL codes,
 * and a corner grip lets the user resize the window, a size then kept for later showings. The list
 * hides on application activation changes, right clicks, Escape, and when a timer sees the owner
 * window move or resize.
 */
#include "ACListWnd.h"

#include "Color.h"
#include "PaintDC.h"
#include "System.h"

#include <QGuiApplication>
#include <QScrollBar>
#include <QShowEvent>
#include <QThread>

#include <algorithm>

namespace {

// While the list shows, the owner window's place is checked every 200 ms.
constexpr UINT_PTR kOwnerTimer = 10;
constexpr UINT kOwnerTimerMs = 200;
// Up to 8 rows the window grows to fit; beyond that it scrolls.
constexpr int kMaxRowsWithoutScrolling = 8;
// Scrolling with the keys is animated only when at most 50 rows are shown, since each animated row
// waits 10 ms.
constexpr int kMaxAnimatedItems = 50;
constexpr unsigned long kAnimationStepMs = 10;
constexpr unsigned long kClickPauseMs = 500;
constexpr int kTextLeft = 2;
constexpr int kGripLines = 20;
constexpr int kItemPoints = 8;
constexpr UINT kItemFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
const QString kMeasuredText = QStringLiteral("Hqj");

// Maps Qt slider actions to scroll codes; the rest, such as jumping to the minimum or maximum,
// become SB_ENDSCROLL, which the handler ignores.
UINT ScrollCode(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderMove:
        return SB_THUMBTRACK;
    default:
        return SB_ENDSCROLL;
    }
}

} // namespace

// Starts from the current state, so the first signal counts only if it changes it.
CACListWnd::CACListWnd() : m_bApplicationActive(QGuiApplication::applicationState() == Qt::ApplicationActive)
{
    OnMessage(WM_ACTIVATEAPP, [this](WPARAM, LPARAM) {
        // Losing or gaining application activation hides the list either way.
        Hide();
        return LRESULT(0);
    });
    // Qt repeats the state when a window of the application is activated; only a change is one of activation.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        if (active == m_bApplicationActive)
            return;
        m_bApplicationActive = active;
        // The message needs a window; before Create only the flag is updated.
        if (m_hWnd != nullptr)
            SendMessage(WM_ACTIVATEAPP, active ? TRUE : FALSE);
    });
}

CACListWnd::~CACListWnd() = default;

int CACListWnd::OnCreate()
{
    // A drop-down beside the field's window: no frame from the window manager, never active, above the others.
    const QRect place = geometry();
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The geometry read before the flags changed is set again after.
    setGeometry(place);
    return CWnd::OnCreate();
}

void CACListWnd::Init(CWnd* field)
{
    m_wndScroll = new QScrollBar(Qt::Vertical, this);
    m_wndScroll->setGeometry(0, 0, GetSystemMetrics(SM_CYVSCROLL), 100);
    m_wndScroll->show();
    QObject::connect(m_wndScroll, &QAbstractSlider::actionTriggered, this, [this](int action) {
        const UINT code = ScrollCode(action);
        if (code == SB_ENDSCROLL)
            return;
        // Qt has already moved sliderPosition when this signal arrives. For every action but thumb
        // tracking it is put back to m_nTop, so OnVScroll decides the new top and ScrollTo moves
        // the slider once.
        const int position = code == SB_THUMBTRACK ? m_wndScroll->sliderPosition() : m_nTop;
        if (code != SB_THUMBTRACK)
            m_wndScroll->setSliderPosition(m_nTop);
        SendMessage(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)),
                    reinterpret_cast<LPARAM>(m_wndScroll));
    });
    SetScroller();
    m_pField = field;
    m_nShown = static_cast<int>(m_arrShown.size());
    m_wndScroll->setValue(0);
    SetPropW();
    CClientDC dc(this);
    CFont* oldFont = dc.SelectObject(static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT)));
    // The row height is the default GUI font's height of a text with tall and descending letters.
    m_nRowHeight = dc.GetTextExtent(kMeasuredText).cy;
    dc.SelectObject(oldFont);
}

void CACListWnd::AddSearchString(const QString& text)
{
    // Appended unsorted; duplicates are kept.
    m_arrAll.append(text);
}

void CACListWnd::RemoveAll()
{
    m_arrAll.clear();
    m_arrShown.clear();
    // The window is neither hidden nor scrolled back here.
    m_nShown = 0;
    m_nSel = -1;
}

int CACListWnd::CompareStringW(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

void CACListWnd::SortList(QStringList& list)
{
    if (list.size() < 2)
        return;
    // A stable sort, so strings differing only in case keep their insertion order.
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return CompareStringW(a, b) < 0; });
}

void CACListWnd::SortSearchList()
{
    SortList(m_arrAll);
}

void CACListWnd::Hide()
{
    if (m_hWnd != nullptr)
        ShowWindow(SW_HIDE);
}

void CACListWnd::CopyList()
{
    const int shownBefore = m_nShown;
    // Shows every search string, unfiltered.
    m_arrShown = m_arrAll;
    if (!m_arrShown.isEmpty())
        ShowMatches(shownBefore);
}

int CACListWnd::FindString(int startAfter, const QString& text, bool showOnly)
{
    const int shownBefore = m_nShown;
    if (!showOnly) {
        // Returns -1 and hides when the list has no field, startAfter is past the end, or the text
        // is empty. Otherwise it returns 1 even when nothing matches, and ShowMatches then hides.
        if (m_pField == nullptr || startAfter > static_cast<int>(m_arrAll.size()) || text.isEmpty()) {
            Hide();
            return -1;
        }
        m_arrShown.clear();
        const QString wanted = text.toUpper();
        const QString prefix = m_chPrefix.isNull() ? QString() : QString(m_chPrefix);
        for (int i = std::max(startAfter + 1, 0); i < static_cast<int>(m_arrAll.size()); ++i) {
            // Case-insensitive, with the prefix prepended: prefix '@', text "@jo" and string
            // "john" compare "@JOHN" with "@JO". Matches keep m_arrAll's order until ShowMatches
            // sorts them.
            const QString candidate = (prefix + m_arrAll[i]).toUpper();
            const bool matches =
                (m_nMatchMode & kMatchAnywhere) ? candidate.contains(wanted) : candidate.startsWith(wanted);
            if (matches)
                m_arrShown.append(m_arrAll[i]);
        }
    }
    ShowMatches(shownBefore);
    return 1;
}

void CACListWnd::ShowMatches(int shownBefore)
{
    m_nShown = static_cast<int>(m_arrShown.size());
    if (m_nShown == 0) {
        Hide();
        return;
    }
    SetScroller();
    SetPropW();
    const int border = 2 * GetSystemMetrics(SM_CYBORDER);
    // With 16-pixel rows and 1-pixel borders, 3 matches give 50 pixels and 12 matches give 8 * 16
    // + 2 = 130.
    const int height = std::min(m_nShown, kMaxRowsWithoutScrolling) * m_nRowHeight + border;
    CRect field;
    m_pField->GetWindowRect(&field);
    // Once the user has resized the list, that size is used instead of the field's width and the
    // fitted height.
    if (m_rcUserSize.IsRectEmpty())
        SetWindowPos(nullptr, field.left, field.bottom, field.Width(), height, SWP_NOACTIVATE);
    else
        SetWindowPos(nullptr, field.left, field.bottom, m_rcUserSize.Width(), m_rcUserSize.Height(), SWP_NOACTIVATE);
    ShowWindow(SW_SHOW);
    Invalidate();
    // The selection resets only when the number of matches changed; a new filter with as many
    // matches keeps the selected index.
    if (m_nShown != shownBefore)
        m_nSel = -1;
    // m_arrShown is sorted here, after the window was shown and invalidated.
    SortList(m_arrShown);
}

int CACListWnd::FindStringExact(int startAfter, const QString& text) const
{
    // Exact, case-sensitive, in the full search list after startAfter.
    for (int i = std::max(startAfter + 1, 0); i < static_cast<int>(m_arrAll.size()); ++i)
        if (m_arrAll[i] == text)
            return i;
    return -1;
}

int CACListWnd::SelectString(const QString& text)
{
    if (FindString(-1, text, false) != 1 || m_nShown == 0)
        return -1;
    // Selects the first shown row and returns 0; -1 when nothing matches.
    SelectItem(0);
    return 0;
}

bool CACListWnd::SelectItem(int item)
{
    if (item > m_nShown)
        return false;
    // -1 keeps m_nSel, scrolls it into view without animation and returns false.
    if (item == -1) {
        EnsureVisible(m_nSel, false);
        Invalidate();
        return false;
    }
    m_nSel = item;
    // When EnsureVisible scrolled, its animated steps have already redrawn the window.
    if (!EnsureVisible(item, true))
        Invalidate();
    return true;
}

QString CACListWnd::GetString() const
{
    if (m_arrShown.isEmpty())
        return QString();
    const bool valid = m_nSel >= 0 && m_nSel < static_cast<int>(m_arrShown.size());
    // An out-of-range selection, such as -1 after a new filter, gives the first row.
    return m_arrShown[valid ? m_nSel : 0];
}

QString CACListWnd::GetNextString(UINT key)
{
    int selection = m_nSel;
    switch (key) {
    case VK_PRIOR:
        // The selection wraps. With 5 shown and 8 rows visible: from -1, Down gives 0; from 0, Up
        // gives -1 and thus 4. From 2, Page Down gives min(10, 4) = 4. From 4, Down gives 5 and
        // thus 0.
        selection = std::max(selection - m_nRows, 0);
        break;
    case VK_NEXT:
        selection = std::min(selection + m_nRows, m_nShown - 1);
        break;
    case VK_HOME:
        selection = 0;
        break;
    case VK_END:
        selection = m_nShown - 1;
        break;
    case VK_UP:
        --selection;
        break;
    case VK_DOWN:
        ++selection;
        break;
    default:
        break;
    }
    if (selection < 0)
        selection = m_nShown - 1;
    if (selection >= m_nShown)
        selection = 0;
    m_nSel = selection;
    EnsureVisible(m_nSel, m_nShown <= kMaxAnimatedItems);
    // Redrawn whether it scrolled or not: the highlight moved.
    Invalidate();
    return GetString();
}

bool CACListWnd::GetText(int index, QString& text) const
{
    // Indexes the full search list, not the shown rows.
    if (index < 0 || index >= static_cast<int>(m_arrAll.size()))
        return false;
    text = m_arrAll[index];
    return true;
}

void CACListWnd::ScrollTo(int top)
{
    m_nTop = top;
    // The scroll bar follows the top row whenever one exists.
    if (m_wndScroll != nullptr)
        m_wndScroll->setValue(top);
}

bool CACListWnd::EnsureVisible(int item, bool animate)
{
    const auto step = [this, animate](int top) {
        ScrollTo(top);
        if (animate) {
            RedrawWindow();
            QThread::msleep(kAnimationStepMs);
            UpdateWindow();
        }
    };
    bool scrolled = false;
    if (item >= m_nTop + m_nRows) {
        // Scrolls one row at a time until the item is visible, never past the last full page nor
        // above the first row. With 8 rows, top 0, item 10 and at least 11 shown, the top ends at
        // 3. When animated, that is 3 redraws 10 ms apart. Returns whether the top moved.
        while (m_nTop + m_nRows - 1 < item && m_nTop < m_nShown - m_nRows) {
            step(m_nTop + 1);
            scrolled = true;
        }
    } else if (item < m_nTop) {
        while (m_nTop > item && m_nTop > 0) {
            step(m_nTop - 1);
            scrolled = true;
        }
    }
    return scrolled;
}

CRect CACListWnd::ClientArea() const
{
    const int x = GetSystemMetrics(SM_CXBORDER);
    const int y = GetSystemMetrics(SM_CYBORDER);
    // The window inside its one-pixel border, never of negative size.
    return CRect(x, y, std::max(x, width() - x), std::max(y, height() - y));
}

int CACListWnd::ScrollBarWidth() const
{
    // 0 when the scroll bar is absent or hidden, so rows and hit tests then use the full width.
    return m_wndScroll != nullptr && !m_wndScroll->isHidden() ? GetSystemMetrics(SM_CYVSCROLL) : 0;
}

void CACListWnd::SetScroller()
{
    if (m_wndScroll == nullptr)
        return;
    const CRect client = ClientArea();
    const int left = client.right - GetSystemMetrics(SM_CYVSCROLL);
    // Along the right edge, shortened by a scroll bar's height so the size grip below it stays
    // free.
    m_wndScroll->setGeometry(left, client.top - 1, client.right - left,
                             client.Height() - GetSystemMetrics(SM_CYHSCROLL) + 1);
}

void CACListWnd::SetPropW()
{
    if (m_nShown == 0 || m_wndScroll == nullptr)
        return;
    // With 20 shown, a client height of 130 and 16-pixel rows: 8 rows fit, the range is 0..12, the
    // bar shows, and a top above 12 is pulled back to 12.
    m_nRows = m_nRowHeight > 0 ? ClientArea().Height() / m_nRowHeight : 0;
    const QSignalBlocker blocker(m_wndScroll);
    m_wndScroll->setRange(0, std::max(m_nShown - m_nRows, 0));
    m_wndScroll->setPageStep(std::max(m_nRows, 1));
    m_wndScroll->setVisible(m_nShown > m_nRows);
    if (m_nTop > m_nShown - m_nRows)
        m_nTop = std::max(m_nShown - m_nRows, 0);
    m_wndScroll->setValue(m_nTop);
}

void CACListWnd::InvalidateAndScroll()
{
    ScrollTo(m_nTop);
    Invalidate();
}

int CACListWnd::HitTest(CPoint point) const
{
    CRect rows = ClientArea();
    rows.right -= ScrollBarWidth();
    if (!rows.PtInRect(point) || m_nRowHeight <= 0)
        return -1;
    // The row under a client point, as an index into m_arrShown. With top 3, 16-pixel rows and the
    // client area starting at 1, y = 40 gives (40 - 1) / 16 + 3 = 5. Returns -1 past the last row
    // or over the scroll bar.
    const int row = (point.y - rows.top) / m_nRowHeight + m_nTop;
    return row < m_nShown ? row : -1;
}

UINT CACListWnd::OnNcHitTest(CPoint point) const
{
    // The bottom-right square, one scroll bar in size, is the size grip; the point is in window
    // coordinates.
    const CRect corner(width() - GetSystemMetrics(SM_CYVSCROLL), height() - GetSystemMetrics(SM_CXVSCROLL), width(),
                       height());
    return corner.PtInRect(point) ? HTBOTTOMRIGHT : HTCLIENT;
}

void CACListWnd::DrawItem(CDC* dc, long item, long itemWidth)
{
    // Rows are placed relative to the top row; each shows the prefix before its string, cut with
    // an ellipsis when too wide.
    const int top = static_cast<int>(item - m_nTop) * m_nRowHeight;
    const CRect row(0, top, static_cast<int>(itemWidth), top + m_nRowHeight);
    const bool selected = item == m_nSel;
    if (selected)
        dc->FillSolidRect(&row, GetSysColor(COLOR_HIGHLIGHT));
    dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    m_strItem = m_arrShown[static_cast<int>(item)];
    if (!m_chPrefix.isNull())
        m_strItem.prepend(m_chPrefix);
    CRect text(row);
    text.left = kTextLeft;
    dc->DrawText(m_strItem, &text, kItemFormat);
}

void CACListWnd::DrawSizeGrip(CDC* dc, const CRect& square)
{
    const int extent = GetSystemMetrics(SM_CXHSCROLL);
    CPen pens[] = {CPen(PS_SOLID, 1, GetSysColor(COLOR_WINDOW)), CPen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE)),
                   CPen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)), CPen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW))};
    // Twenty diagonal lines cycle through 4 pens, clipped to the square; saving and restoring the
    // device context undoes the clip and the selected pen.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&square);
    for (int j = 0; j < kGripLines; ++j) {
        dc->SelectObject(&pens[j % 4]);
        dc->MoveTo(square.left + j - 1, square.bottom);
        dc->LineTo(square.left + j + extent, square.bottom - extent - 1);
    }
    dc->RestoreDC(saved);
}

void CACListWnd::OnPaint()
{
    // The frame is drawn straight on screen; the rows are drawn into a memory bitmap the width of
    // the rows and copied in one step.
    CPaintDC dc(this);
    CRect frame(0, 0, width(), height());
    CBrush frameBrush(GetSysColor(COLOR_WINDOWTEXT));
    dc.FrameRect(&frame, &frameBrush);

    const CRect client = ClientArea();
    const int rowsWidth = client.Width() - ScrollBarWidth();
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, rowsWidth, client.Height());
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, rowsWidth, client.Height(), GetSysColor(COLOR_WINDOW));
    memory.SetBkMode(TRANSPARENT);
    CFont font;
    font.CreateFont(-MulDiv(kItemPoints, dc.GetDeviceCaps(LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                    DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, QStringLiteral("Verdana"));
    CFont* oldFont = memory.SelectObject(&font);
    const int shown = std::min(m_nShown, static_cast<int>(m_arrShown.size()));
    for (int item = m_nTop; item < shown; ++item)
        DrawItem(&memory, item, rowsWidth);
    memory.SelectObject(oldFont);

    const int extent = GetSystemMetrics(SM_CXHSCROLL);
    const CRect grip(client.Width() - extent, client.Height() - GetSystemMetrics(SM_CYVSCROLL), client.Width(),
                     client.Height());
    // With a scroll bar, the grip lies below it, outside the copied bitmap, so it is drawn on
    // screen. Without one, the grip lies inside the bitmap.
    if (ScrollBarWidth() > 0) {
        CRect onScreen(grip);
        onScreen.OffsetRect(client.left, client.top);
        dc.FillSolidRect(&onScreen, GetSysColor(COLOR_BTNFACE));
        DrawSizeGrip(&dc, onScreen);
    } else {
        DrawSizeGrip(&memory, grip);
    }
    dc.BitBlt(client.left, client.top, rowsWidth, client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldBitmap);
}

BOOL CACListWnd::OnEraseBkgnd(CDC*)
{
    // The background is left to OnPaint, which fills the rows' area in the memory bitmap.
    return FALSE;
}

void CACListWnd::OnSize(UINT, int, int)
{
    SetScroller();
    SetPropW();
    // After a user resize, every later size change is recorded too, so ShowMatches reuses it.
    if (!m_rcUserSize.IsRectEmpty())
        GetWindowRect(&m_rcUserSize);
    Invalidate();
}

void CACListWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_ESCAPE)
        Hide();
    else
        CWnd::OnKeyDown(key, repeat, flags);
}

void CACListWnd::OnVScroll(UINT code, UINT position, QWidget*)
{
    // The top stays within 0 and the last full page; thumb tracking takes the slider's position as
    // it is; other codes change nothing.
    const int last = std::max(m_nShown - m_nRows, 0);
    int top = m_nTop;
    switch (code) {
    case SB_LINEUP:
        top = std::max(top - 1, 0);
        break;
    case SB_LINEDOWN:
        top = std::min(top + 1, last);
        break;
    case SB_PAGEUP:
        top = std::max(top - m_nRows, 0);
        break;
    case SB_PAGEDOWN:
        top = std::min(top + m_nRows, last);
        break;
    case SB_THUMBTRACK:
        top = static_cast<int>(position);
        break;
    default:
        return;
    }
    if (top == m_nTop)
        return;
    m_nTop = top;
    InvalidateAndScroll();
}

void CACListWnd::OnLButtonDown(UINT, CPoint point)
{
    // A press on the grip starts resizing instead of choosing a row.
    if (OnNcHitTest(point) == HTBOTTOMRIGHT) {
        ClientToScreen(&point);
        OnNcLButtonDown(HTBOTTOMRIGHT, point);
        return;
    }
    const int row = HitTest(point);
    if (row >= 0) {
        // Selected before the field is told, so the field's GetString returns the clicked row. The
        // 500 ms pause keeps the choice visible before the list hides.
        SelectItem(row);
        if (m_pField != nullptr)
            m_pField->SendMessage(WM_AC_NOTIFY, kACCompleted, kListId);
        UpdateWindow();
        QThread::msleep(kClickPauseMs);
        Hide();
        return;
    }
    // A press inside the window's border but on no row, such as below the last one, leaves it
    // open; one outside it hides.
    if (!ClientArea().PtInRect(point))
        Hide();
}

void CACListWnd::OnNcLButtonDown(UINT hitTest, CPoint screenPoint)
{
    if (hitTest != HTBOTTOMRIGHT)
        return;
    // Recording the rect also marks the list as user-sized for ShowMatches and OnSize.
    GetWindowRect(&m_rcUserSize);
    m_bSizing = true;
    m_ptSizingStart = screenPoint;
    m_sizeAtStart = m_rcUserSize.Size();
    // Capture keeps mouse moves and the release coming here while the pointer leaves the window.
    SetCapture();
}

void CACListWnd::OnLButtonUp(UINT flags, CPoint point)
{
    if (!m_bSizing) {
        CWnd::OnLButtonUp(flags, point);
        return;
    }
    m_bSizing = false;
    ReleaseCapture();
}

void CACListWnd::OnRButtonDown(UINT, CPoint)
{
    Hide();
}

BOOL CACListWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    const CPoint point(mapFromGlobal(QCursor::pos()));
    const bool corner = m_bSizing || OnNcHitTest(point) == HTBOTTOMRIGHT;
    SetCursor(LoadCursor(nullptr, corner ? IDC_SIZENWSE : IDC_ARROW));
    return TRUE;
}

void CACListWnd::OnMouseMove(UINT, CPoint point)
{
    if (m_bSizing) {
        ClientToScreen(&point);
        MINMAXINFO limits{};
        OnGetMinMaxInfo(&limits);
        // The new size is the start size plus the pointer's movement, held at the minimum. From
        // 200 x 130, moving +30, -50 gives 230 x 80, unless the minimum is larger.
        const int newWidth = std::max<int>(m_sizeAtStart.cx + point.x - m_ptSizingStart.x, limits.ptMinTrackSize.x);
        const int newHeight = std::max<int>(m_sizeAtStart.cy + point.y - m_ptSizingStart.y, limits.ptMinTrackSize.y);
        SetWindowPos(nullptr, 0, 0, newWidth, newHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    const int row = HitTest(point);
    // Without sizing, hovering moves the highlight to the row under the pointer.
    if (row >= 0 && row != m_nSel) {
        m_nSel = row;
        Invalidate();
    }
}

void CACListWnd::OnTimer(UINT_PTR id)
{
    // Any move or resize of the owner window closes the list.
    if (id == kOwnerTimer && OwnerWindowRect() != m_rcOwnerWindow)
        Hide();
}

CRect CACListWnd::OwnerWindowRect() const
{
    // The field's parent widget in screen coordinates; an empty rect without one.
    const QWidget* owner = m_pField != nullptr ? m_pField->parentWidget() : nullptr;
    if (owner == nullptr)
        return CRect();
    const QPoint origin = owner->mapToGlobal(QPoint(0, 0));
    return CRect(origin.x(), origin.y(), origin.x() + owner->width(), origin.y() + owner->height());
}

void CACListWnd::OnGetMinMaxInfo(MINMAXINFO* info)
{
    if (m_hWnd == nullptr) {
        CWnd::OnGetMinMaxInfo(info);
        return;
    }
    const int least = 2 * GetSystemMetrics(SM_CYHSCROLL) + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CXHTHUMB);
    const int allRows = m_nShown * m_nRowHeight + 2 * GetSystemMetrics(SM_CYBORDER);
    // When all shown rows fit and are shorter than two scroll bars plus a frame and a thumb, the
    // minimum height is exactly their height. The width never goes below the field's width.
    info->ptMinTrackSize.y = m_nRows >= m_nShown && allRows < least ? allRows : least;
    info->ptMinTrackSize.x = m_pField != nullptr ? m_pField->width() : 4 * GetSystemMetrics(SM_CXHSCROLL);
}

void CACListWnd::OnShowWindow(BOOL show)
{
    if (show) {
        // Showing starts the owner check and records the owner's rect to compare with.
        m_nTimer = SetTimer(kOwnerTimer, kOwnerTimerMs);
        m_rcOwnerWindow = OwnerWindowRect();
        return;
    }
    KillTimer(kOwnerTimer);
    m_nTimer = 0;
    // Hiding resets the selection and top row, so the next showing starts at the first row.
    m_nSel = -1;
    m_nTop = 0;
}

void CACListWnd::showEvent(QShowEvent* event)
{
    CWnd::showEvent(event);
    // Only the application's own show and hide are handled, not ones coming from the window
    // system.
    if (!event->spontaneous())
        OnShowWindow(TRUE);
}

void CACListWnd::hideEvent(QHideEvent* event)
{
    CWnd::hideEvent(event);
    if (!event->spontaneous())
        OnShowWindow(FALSE);
}
