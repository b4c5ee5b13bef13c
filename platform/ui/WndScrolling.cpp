/*
 * Keeps a window's vertical scroll bar in ScrollState and mirrors it onto a QScrollBar child made
 * on the bar's first showing. The set, get and show calls change only the state and the WS_VSCROLL
 * style bit, then SyncScrollBar copies range, page, position, enablement and geometry onto the
 * QScrollBar. The QScrollBar's actions come back through OnScrollBarAction and OnScrollBarReleased
 * as WM_VSCROLL dispatched to the window, which then sets the position itself. Only SB_VERT is
 * served; other bars get 0 or FALSE.
 */
#include "WndScrolling.h"

#include "System.h"

#include <QScrollBar>

int CWnd::SetScrollInfo(int bar, const SCROLLINFO* info, BOOL)
{
    if (bar != SB_VERT || info == nullptr)
        return 0;
    ScrollState& scroll = *m_pScroll;
    if (info->fMask & SIF_RANGE) {
        scroll.min = info->nMin;
        scroll.max = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
        scroll.page = static_cast<int>(std::min<UINT>(info->nPage, static_cast<UINT>(scroll.max - scroll.min + 1)));
    if (info->fMask & SIF_POS)
        scroll.pos = info->nPos;
    // Clamped on every call, even without SIF_POS, so a shrunk range pulls the position back: min
    // 0, max 99 and page 10 give a limit of 90, and position 95 becomes 90.
    scroll.pos = std::clamp(scroll.pos, scroll.min, scroll.Limit());
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        // A bar with nothing to scroll goes away, or with SIF_DISABLENOSCROLL stays and is disabled.
        if (scroll.Scrollable()) {
            scroll.enabled = true;
            ShowScrollBar(SB_VERT, TRUE);
        } else if (info->fMask & SIF_DISABLENOSCROLL) {
            scroll.enabled = false;
        } else {
            ShowScrollBar(SB_VERT, FALSE);
        }
    }
    SyncScrollBar();
    return scroll.pos;
}

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const
{
    if (bar != SB_VERT || info == nullptr)
        return FALSE;
    // Only the requested fields are written; the others keep what the caller had.
    info->fMask = mask;
    if (mask & SIF_RANGE) {
        info->nMin = m_pScroll->min;
        info->nMax = m_pScroll->max;
    }
    if (mask & SIF_PAGE)
        info->nPage = static_cast<UINT>(m_pScroll->page);
    if (mask & SIF_POS)
        info->nPos = m_pScroll->pos;
    if (mask & SIF_TRACKPOS)
        info->nTrackPos = m_pScroll->trackPos;
    return TRUE;
}

int CWnd::SetScrollPos(int bar, int position, BOOL)
{
    if (bar != SB_VERT)
        return 0;
    const int previous = m_pScroll->pos;
    m_pScroll->pos = std::clamp(position, m_pScroll->min, m_pScroll->Limit());
    SyncScrollBar();
    // Answers the position before the change, not the clamped new one.
    return previous;
}

int CWnd::GetScrollPos(int bar) const
{
    return bar == SB_VERT ? m_pScroll->pos : 0;
}

int CWnd::GetScrollLimit(int bar) const
{
    return bar == SB_VERT ? m_pScroll->Limit() : 0;
}

void CWnd::ShowScrollBar(int bar, BOOL show)
{
    if (bar != SB_VERT)
        return;
    const bool wasShown = (m_dwStyle & WS_VSCROLL) != 0;
    if (show)
        m_dwStyle |= WS_VSCROLL;
    else
        m_dwStyle &= ~WS_VSCROLL;
    SyncScrollBar();
    // Layout and WM_SIZE follow only when visibility really changes; the bar is synchronised every
    // time.
    if (wasShown != (show != FALSE)) {
        LayoutScrollBar();
        LayoutControl();
        SendSizeMessage();
    }
}

BOOL CWnd::EnableScrollBarCtrl(int bar, BOOL enable)
{
    if (bar != SB_VERT)
        return FALSE;
    // Disabling keeps the bar shown; enabling also shows it.
    m_pScroll->enabled = enable != FALSE;
    if (enable)
        ShowScrollBar(SB_VERT, TRUE);
    SyncScrollBar();
    return TRUE;
}

bool CWnd::IsScrollBarEnabled(int bar) const
{
    // The style bit, the enabled flag and something to scroll are all needed.
    return bar == SB_VERT && (m_dwStyle & WS_VSCROLL) && m_pScroll->enabled && m_pScroll->Scrollable();
}

void CWnd::ScrollWindow(int dx, int dy)
{
    // Moves direct child widgets, skipping the scroll bar and top-level children; anything the
    // window paints itself only gets a repaint.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != m_pScroll->bar && !child->isWindow())
            child->move(child->pos() + QPoint(dx, dy));
    update();
}

void CWnd::LayoutScrollBar()
{
    // A window that never had a bar has nothing to lay out.
    if (!(m_dwStyle & WS_VSCROLL) && m_pScroll->bar == nullptr)
        return;
    SyncScrollBar();
}

void CWnd::SyncScrollBar()
{
    ScrollState& scroll = *m_pScroll;
    const bool shown = (m_dwStyle & WS_VSCROLL) != 0;
    // The QScrollBar is made on the first showing and is then kept and hidden rather than deleted.
    if (!shown && scroll.bar == nullptr)
        return;
    if (scroll.bar == nullptr) {
        scroll.bar = new QScrollBar(Qt::Vertical, this);
        QObject::connect(scroll.bar, &QAbstractSlider::actionTriggered, this,
                         [this](int action) { OnScrollBarAction(action); });
        QObject::connect(scroll.bar, &QAbstractSlider::sliderReleased, this, [this] { OnScrollBarReleased(); });
    }
    // With signals blocked, these updates are not reported back as scroll actions.
    const QSignalBlocker blocker(scroll.bar);
    // The top of the slider is the last position with a full page: range 0 to 99 with page 10
    // gives 0 to 90.
    scroll.bar->setRange(scroll.min, scroll.Limit());
    // A page of 0 means none was set; the slider still needs a step of at least 1.
    scroll.bar->setPageStep(std::max(scroll.page, 1));
    scroll.bar->setValue(scroll.pos);
    scroll.bar->setSliderPosition(scroll.pos);
    scroll.bar->setEnabled(scroll.enabled && scroll.Scrollable());
    const int extent = GetSystemMetrics(SM_CXVSCROLL);
    // Sits along the right edge at full height, as wide as the system's scroll bar width.
    scroll.bar->setGeometry(width() - extent, 0, extent, height());
    scroll.bar->setVisible(shown);
    if (shown)
        scroll.bar->raise();
}

void CWnd::OnScrollBarAction(int action)
{
    ScrollState& scroll = *m_pScroll;
    UINT code = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    default:
        // Actions with no scroll code, such as SliderNoAction, dispatch nothing.
        return;
    }
    if (code == SB_THUMBTRACK) {
        scroll.trackPos = scroll.bar->sliderPosition();
    } else {
        // The bar moves only when the window sets its position, as a window's scroll bar does.
        const QSignalBlocker blocker(scroll.bar);
        scroll.bar->setSliderPosition(scroll.pos);
    }
    const int position = code == SB_THUMBTRACK ? scroll.trackPos : scroll.pos;
    // The position is cut to 16 bits by the WORD cast, so 70000 arrives as 4464; lParam 0 marks
    // the window's own bar.
    Dispatch(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)), 0, nullptr);
}

void CWnd::OnScrollBarReleased()
{
    const int position = m_pScroll->trackPos;
    // The last tracked position is sent, then SB_ENDSCROLL, so the handler sees the drag end in
    // that order.
    Dispatch(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(SB_THUMBPOSITION), static_cast<WORD>(position)), 0, nullptr);
    Dispatch(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(SB_ENDSCROLL), 0), 0, nullptr);
    // Moves the thumb to whatever position the handler set, which may differ from where it was
    // dropped.
    SyncScrollBar();
}
