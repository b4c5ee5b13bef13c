/*
 * Implements CWnd, a QWidget that turns its Qt events into window messages and hands them to
 * Dispatch. Create or SubclassDlgItem sets m_hWnd, and DestroyWindow clears it again while keeping
 * the object. While m_hWnd is null the Qt event handlers pass everything straight to QWidget. A
 * hosted control (SetControl, held by CHostedControl) fills the client area, takes the focus and
 * paints in its own paint event, while the window paints only the background beneath it. Geometry
 * changes run LayoutScrollBar, LayoutControl and then SendSizeMessageIfChanged, so WM_SIZE reports
 * the client size after the scroll bar is taken off. The capture slot and the dispatching-window
 * slot are shared by all windows, so a window clears them when it goes.
 */
#include "Wnd.h"

#include "HostedControl.h"
#include "InputMessages.h"
#include "System.h"
#include "MouseCapture.h"
#include "TemplateControls.h"
#include "WindowClass.h"
#include "WndMessages.h"
#include "WndPreTranslator.h"
#include "WndScrolling.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace {

// The quiet time after the last resize of a shown top-level window before WM_EXITSIZEMOVE is sent.
// Each further resize restarts it.
constexpr int kSizeMoveSettleMs = 300;

} // namespace

CWnd::CWnd(QWidget* parent) : QWidget(parent), m_pScroll(std::make_unique<ScrollState>())
{
    // Mouse tracking makes Qt report moves with no button pressed, so WM_MOUSEMOVE and
    // WM_SETCURSOR also arrive while the mouse only hovers. Install runs for every window
    // constructed.
    setMouseTracking(true);
    CWndPreTranslator::Install();
}

CWnd::~CWnd()
{
    // A deleted window must not stay in the capture or dispatching slot, where later input or
    // SetCursor would reach the deleted object.
    if (CaptureWindow() == this)
        CaptureWindow() = nullptr;
    if (DispatchingWindow() == this)
        DispatchingWindow() = nullptr;
}

// dynamic_cast answers null both for a null handle and for a widget that is no CWnd.
CWnd* CWnd::FromHandle(HWND window)
{
    return dynamic_cast<CWnd*>(window);
}

BOOL CWnd::Create(const QString& className, const QString& windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id)
{
    // A live window cannot be created twice. DestroyWindow clears m_hWnd, so the same object may
    // be created again.
    if (m_hWnd != nullptr)
        return FALSE;
    // A rect {10, 20, 110, 70} gives x 10, y 20, cx 100 and cy 50.
    const CRect area(rect);
    CREATESTRUCT cs;
    cs.hwndParent = parent;
    cs.id = id;
    cs.x = area.left;
    cs.y = area.top;
    cs.cx = area.Width();
    cs.cy = area.Height();
    cs.style = style;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    // PreCreateWindow may rewrite any field of cs, so everything below reads cs, not the
    // arguments.
    if (!PreCreateWindow(cs))
        return FALSE;
    // An empty class name skips the lookup and keeps the default of receiving double clicks, with
    // no class cursor. An unknown name fails before the widget is touched.
    if (!cs.lpszClass.isEmpty()) {
        const WindowClass* windowClass = FindWindowClass(cs.lpszClass);
        if (windowClass == nullptr)
            return FALSE;
        m_bClassDoubleClicks = (windowClass->style & CS_DBLCLKS) != 0;
        SetClassCursor(windowClass->cursor);
    }
    // Without WS_CHILD the widget becomes a Qt top-level window, still owned by the parent when
    // one is given.
    if (cs.style & WS_CHILD)
        setParent(parent);
    else
        setParent(parent, Qt::Window);
    // WS_VISIBLE is left out here and set by the ShowWindow call at the end, so the style claims
    // visibility only once the widget is shown.
    m_dwStyle = cs.style & ~WS_VISIBLE;
    m_nID = cs.id;
    setWindowTitle(cs.lpszName);
    // A rect whose right edge lies left of its left edge gives a negative cx, which becomes 0.
    setGeometry(cs.x, cs.y, std::max(0, cs.cx), std::max(0, cs.cy));
    if (cs.style & WS_TABSTOP)
        setFocusPolicy(Qt::StrongFocus);
    // m_hWnd is set before PreSubclassWindow and WM_CREATE, so those handlers run against an
    // existing window.
    m_hWnd = this;
    PreSubclassWindow();
    // An OnCreate answer of -1 aborts creation. DestroyWindow then sends WM_DESTROY and clears
    // m_hWnd, and Create fails.
    if (Dispatch(WM_CREATE, 0, 0, nullptr) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // Layout and the first WM_SIZE come before showing, so the window knows its client size before
    // it first paints.
    LayoutScrollBar();
    LayoutControl();
    SendSizeMessage();
    if (cs.style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    // An existing window or a missing parent fails before anything changes.
    if (m_hWnd != nullptr || parent == nullptr)
        return FALSE;
    QWidget* control = parent->GetDlgItem(id);
    // An id that names this very window is refused, because the control found here is deleted
    // below.
    if (control == nullptr || control == this)
        return FALSE;
    const CWnd* window = FromHandle(control);
    // A CWnd keeps its own style, while a plain Qt control's style is derived by ControlStyle. A
    // disabled control adds WS_DISABLED in either case.
    DWORD style = window != nullptr ? window->GetStyle() : ControlStyle(control);
    if (!control->isEnabled())
        style |= WS_DISABLED;
    // Read before the control goes. isHidden reports explicit hiding only, so a control inside a
    // parent that is not yet shown still counts as visible.
    const bool visible = !control->isHidden();
    setParent(parent);
    setGeometry(control->geometry());
    setFont(control->font());
    setWindowTitle(window != nullptr ? window->GetWindowText() : ControlText(control));
    m_dwStyle = style & ~WS_VISIBLE;
    m_nID = id;
    if (style & WS_TABSTOP)
        setFocusPolicy(Qt::StrongFocus);
    setEnabled(!(style & WS_DISABLED));
    // This window takes the control's place in the stacking order and right after it in the tab
    // chain, so deleting the control leaves the window where the control was.
    stackUnder(control);
    QWidget::setTabOrder(control, this);
    // The replaced control is deleted at once, so a pointer to it from an earlier GetDlgItem must
    // not be used afterwards.
    delete control;
    m_hWnd = this;
    // Unlike Create, no WM_CREATE or WM_SIZE is sent here; only PreSubclassWindow runs.
    PreSubclassWindow();
    if (visible)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    // m_bDestroying stops re-entry from WM_DESTROY handlers and from child windows. A window that
    // was never created answers FALSE.
    if (m_hWnd == nullptr || m_bDestroying)
        return FALSE;
    m_bDestroying = true;
    // WM_DESTROY reaches the window before its child windows are destroyed, so OnDestroy still
    // finds them.
    Dispatch(WM_DESTROY, 0, 0, nullptr);
    // Only direct children that are CWnd are destroyed here, each taking care of its own children.
    // Plain Qt widgets stay.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (CWnd* window = FromHandle(child))
            window->DestroyWindow();
    // m_timers maps the window's timer id to Qt's timer id, which killTimer needs.
    for (const auto& timer : m_timers)
        killTimer(timer.second);
    m_timers.clear();
    if (CaptureWindow() == this)
        ReleaseCapture();
    // The widget is only hidden, not deleted: the object and its Qt children remain, and Create
    // may run again.
    hide();
    m_dwStyle &= ~WS_VISIBLE;
    m_hWnd = nullptr;
    m_bDestroying = false;
    return TRUE;
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(parentWidget());
}

CWnd* CWnd::SetParent(CWnd* parent)
{
    CWnd* previous = GetParent();
    const QRect place = geometry();
    // Qt hides a widget whose parent changes, so the old geometry is applied again and the widget
    // is shown only when WS_VISIBLE is set. The same numbers now place it relative to the new
    // parent.
    setParent(parent, parent != nullptr ? Qt::Widget : Qt::Window);
    setGeometry(place);
    if (m_dwStyle & WS_VISIBLE)
        show();
    return previous;
}

UINT CWnd::GetDlgCtrlID() const
{
    return m_nID;
}

void CWnd::SetDlgCtrlID(UINT id)
{
    m_nID = id;
}

QWidget* CWnd::GetNextDlgTabItem(QWidget* control, BOOL previous) const
{
    if (control == nullptr)
        return nullptr;
    // Walks Qt's focus chain forward or back from control until it comes round to control again. A
    // null link ends the search with no result.
    for (QWidget* next = previous ? control->previousInFocusChain() : control->nextInFocusChain(); next != control;
         next = previous ? next->previousInFocusChain() : next->nextInFocusChain()) {
        if (next == nullptr)
            return nullptr;
        // A window's own control takes the focus for it: it is no further tab stop.
        if (isAncestorOf(next) && !control->isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(this) &&
            (next->focusPolicy() & Qt::TabFocus))
            return next;
    }
    return nullptr;
}

QWidget* CWnd::GetDlgItem(UINT id) const
{
    // Searches all descendants in findChildren order, not just direct children. It skips the
    // window's own scroll bar and every widget inside a hosted control, so a control's inner
    // widgets never match an id. When ids repeat, the first match wins.
    for (QWidget* child : findChildren<QWidget*>())
        if (child != m_pScroll->bar && ControlOwner(child) == nullptr && GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    const DWORD before = m_dwStyle;
    m_dwStyle = (m_dwStyle & ~remove) | add;
    // Only a change of WS_VSCROLL has an effect beyond the stored style: the scroll bar is shown
    // or hidden. The answer tells whether the style changed.
    if ((before ^ m_dwStyle) & WS_VSCROLL)
        ShowScrollBar(SB_VERT, (m_dwStyle & WS_VSCROLL) != 0);
    return before != m_dwStyle;
}

void CWnd::GetClientRect(LPRECT rect) const
{
    // A 300-pixel-wide window with WS_VSCROLL and, say, a 17-pixel scroll bar has a client width
    // of 283. The width never goes below 0.
    const int barWidth = (m_dwStyle & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    *rect = CRect(0, 0, std::max(0, width() - barWidth), height());
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    *rect = CRect(origin.x(), origin.y(), origin.x() + width(), origin.y() + height());
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // All four edges move by the widget's screen origin.
    static_cast<CRect*>(rect)->OffsetRect(origin.x(), origin.y());
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    static_cast<CRect*>(rect)->OffsetRect(-origin.x(), -origin.y());
}

void CWnd::ClientToScreen(POINT* point) const
{
    const QPoint screen = mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{screen.x(), screen.y()};
}

void CWnd::ScreenToClient(POINT* point) const
{
    const QPoint client = mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{client.x(), client.y()};
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    // Negative sizes become 0.
    setGeometry(x, y, std::max(0, width), std::max(0, height));
    // Qt delivers the resize of a hidden widget only when it is shown; windows learn their size at once.
    LayoutScrollBar();
    LayoutControl();
    // Only a changed client size sends WM_SIZE, so a move without a resize sends nothing.
    SendSizeMessageIfChanged();
    if (repaint)
        update();
}

void CWnd::MoveWindow(const RECT* rect, BOOL repaint)
{
    const CRect r(*rect);
    MoveWindow(r.left, r.top, r.Width(), r.Height(), repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    const QRect old = geometry();
    // With SWP_NOSIZE, cx and cy are not read and the current size stays.
    const int width = (flags & SWP_NOSIZE) ? old.width() : cx;
    const int height = (flags & SWP_NOSIZE) ? old.height() : cy;
    if (isWindow()) {
        // A window's position is that of its frame; its size is the client size.
        if (!(flags & SWP_NOMOVE))
            move(x, y);
        resize(std::max(0, width), std::max(0, height));
        LayoutScrollBar();
        LayoutControl();
        SendSizeMessageIfChanged();
    } else {
        // Child windows go through MoveWindow, which also repaints them.
        MoveWindow((flags & SWP_NOMOVE) ? old.x() : x, (flags & SWP_NOMOVE) ? old.y() : y, width, height, TRUE);
    }
    // Only a null insertAfter changes the stacking: the window is raised above its siblings unless
    // SWP_NOZORDER is given.
    if (!(flags & SWP_NOZORDER) && insertAfter == nullptr)
        raise();
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CWnd::ShowWindow(int command)
{
    const BOOL wasVisible = isVisible();
    // Every command other than SW_HIDE shows the window, and the minimum size is taken from
    // WM_GETMINMAXINFO before each showing. The answer is whether the widget was visible before.
    if (command == SW_HIDE) {
        m_dwStyle &= ~WS_VISIBLE;
        hide();
    } else {
        m_dwStyle |= WS_VISIBLE;
        UpdateMinMaxInfo();
        show();
    }
    return wasVisible;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    const BOOL wasDisabled = !isEnabled();
    setEnabled(enable != FALSE);
    // wasDisabled equals isEnabled() exactly when the state flipped: a disabled window that is
    // enabled gives true and true. Only an existing window gets WM_ENABLE. The answer is the
    // previous disabled state.
    if (m_hWnd != nullptr && wasDisabled == isEnabled())
        Dispatch(WM_ENABLE, isEnabled() ? TRUE : FALSE, 0, nullptr);
    return wasDisabled;
}

void CWnd::SetWindowText(const QString& text)
{
    setWindowTitle(text);
}

QString CWnd::GetWindowText() const
{
    return windowTitle();
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    // The font travels as a pointer in wParam, and redraw travels in lParam.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

CFont* CWnd::GetFont() const
{
    return m_pFont;
}

void CWnd::Invalidate(BOOL)
{
    update();
}

void CWnd::InvalidateRect(const RECT* rect, BOOL)
{
    // Null means the whole widget. A RECT is in client coordinates, which are the widget's own
    // coordinates.
    if (rect == nullptr)
        update();
    else
        update(CRect(*rect).ToQRect());
}

void CWnd::UpdateWindow()
{
    // repaint paints at once. A hidden window paints nothing.
    if (isVisible())
        repaint();
}

BOOL CWnd::RedrawWindow(const RECT* rect, std::nullptr_t, UINT flags)
{
    // The default flags both mark the area and paint it at once. The answer is always TRUE.
    if (flags & RDW_INVALIDATE)
        InvalidateRect(rect, (flags & RDW_ERASE) != 0);
    if ((flags & RDW_UPDATENOW) && isVisible())
        repaint();
    return TRUE;
}

void CWnd::SendSizeMessage()
{
    // Before the window exists nothing is recorded, so m_lastClientSize stays -1 by -1 until
    // Create sends the first WM_SIZE.
    if (m_hWnd == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    // The size is recorded before the message is dispatched, so a resize made inside OnSize is
    // compared against this size.
    m_lastClientSize = client.Size();
    // Width and height are cut to 16 bits each: a client area of 320 by 200 gives the lParam
    // 0x00C80140.
    Dispatch(WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(client.Width()), static_cast<WORD>(client.Height())),
             nullptr);
}

void CWnd::SendSizeMessageIfChanged()
{
    CRect client;
    GetClientRect(&client);
    // The starting size of -1 by -1 matches no client size, so the first check always sends.
    if (client.Size() != m_lastClientSize)
        SendSizeMessage();
}

void CWnd::SetFocus()
{
    QWidget::setFocus(Qt::OtherFocusReason);
}

QWidget* CWnd::GetControl() const
{
    return m_pHosted ? m_pHosted->Widget() : nullptr;
}

CWnd* CWnd::ControlOwner(const QWidget* widget)
{
    // Climbs from the widget through its parents up to the nearest top-level widget. At each step
    // it asks whether the parent is a CWnd whose hosted control is the current widget. A button
    // inside a tool bar's control thus finds the tool bar's window two steps up.
    for (const QWidget* part = widget; part != nullptr && !part->isWindow(); part = part->parentWidget()) {
        CWnd* window = FromHandle(part->parentWidget());
        if (window != nullptr && window->GetControl() == part)
            return window;
    }
    return nullptr;
}

void CWnd::SetControl(QWidget* control)
{
    // The earlier control is released before the new one is hosted. Its focus proxy link is cut so
    // the focus is not sent to a widget about to be deleted.
    if (m_pHosted) {
        QWidget* previous = m_pHosted->Widget();
        m_pHosted.reset();
        setFocusProxy(nullptr);
        if (previous != nullptr) {
            // It may be handling the event that replaces it.
            previous->hide();
            previous->setParent(nullptr);
            previous->deleteLater();
        }
    }
    if (control == nullptr)
        return;
    m_pHosted = std::make_unique<CHostedControl>(*this, control);
    // With the proxy set, focusing the window focuses the control.
    setFocusProxy(control);
    // The control is laid out before it is shown, so it appears at the client size.
    LayoutControl();
    control->show();
}

void CWnd::LayoutControl()
{
    if (QWidget* control = GetControl()) {
        CRect client;
        GetClientRect(&client);
        // The control fills the client rect, which stops short of the window's scroll bar.
        control->setGeometry(client.ToQRect());
    }
}

void CWnd::SetClassCursor(HCURSOR cursor)
{
    m_pClassCursor = cursor;
    // A null cursor leaves the widget's current cursor as it is, though the stored class cursor
    // becomes null.
    if (cursor != nullptr)
        setCursor(*cursor);
}
void CWnd::UpdateMinMaxInfo()
{
    // Only an existing top-level window asks WM_GETMINMAXINFO. The record starts at zero, so a
    // handler that sets nothing gives a minimum of 0 by 0.
    if (!isWindow() || m_hWnd == nullptr)
        return;
    MINMAXINFO info{};
    Dispatch(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info), nullptr);
    // The minimum holds for the user's sizing only: a window made smaller by its program keeps its size.
    setMinimumSize(std::clamp(static_cast<int>(info.ptMinTrackSize.x), 0, width()),
                   std::clamp(static_cast<int>(info.ptMinTrackSize.y), 0, height()));
}

bool CWnd::event(QEvent* event)
{
    // Buttons are connected before the m_hWnd check, so those of a window not yet created report
    // clicks too. The colours are applied below only for an existing window.
    if (event->type() == QEvent::ChildPolished)
        ConnectButton(static_cast<QChildEvent*>(event)->child());
    // Before Create and after DestroyWindow, the widget behaves as a plain QWidget.
    if (m_hWnd == nullptr)
        return QWidget::event(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The control's leavings: what the window delivered stops here, what the window handled before goes on to
        // the parent as Qt hands it on.
        if (m_pHosted && m_pHosted->TakeBack(event)) {
            event->accept();
            return true;
        }
        if (m_pHosted && m_pHosted->WasOffered(event))
            return false;
        // Input that becomes a message is consumed here, while untranslated input falls through to
        // QWidget.
        if (DispatchInput(event, this))
            return true;
        break;
    case QEvent::Leave:
        Dispatch(WM_MOUSELEAVE, 0, 0, nullptr);
        break;
    case QEvent::FocusIn:
        Dispatch(WM_SETFOCUS, 0, 0, nullptr);
        break;
    case QEvent::FocusOut:
        // wParam carries the widget that now has the focus, which may be null.
        Dispatch(WM_KILLFOCUS, reinterpret_cast<WPARAM>(QApplication::focusWidget()), 0, nullptr);
        break;
    case QEvent::ChildPolished:
        UpdateCtlColors();
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Child windows get no WM_ACTIVATE.
        if (isWindow())
            Dispatch(WM_ACTIVATE, event->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, 0, nullptr);
        break;
    case QEvent::ApplicationPaletteChange:
        Dispatch(WM_SYSCOLORCHANGE, 0, 0, nullptr);
        break;

    default:
        break;
    }
    return QWidget::event(event);
}

bool CWnd::DispatchInput(QEvent* event, QWidget* receiver)
{
    MSG msg;
    // When no message comes out, the event is left untouched for Qt.
    if (!TranslateInput(this, receiver, event, m_bClassDoubleClicks, &msg))
        return false;
    // The event is accepted before dispatch, so Qt does not propagate it whatever the handler
    // does.
    event->accept();
    if (IsMouseMessage(msg.message))
        RememberMessagePoint(msg.pt);
    // As on Windows, no WM_SETCURSOR while a window holds the mouse capture: the cursor it set stays.
    if (msg.message == WM_MOUSEMOVE && CaptureWindow() == nullptr)
        Dispatch(WM_SETCURSOR, reinterpret_cast<WPARAM>(this), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), nullptr);
    Dispatch(msg.message, msg.wParam, msg.lParam, event);
    return true;
}

void CWnd::paintEvent(QPaintEvent* event)
{
    if (m_hWnd == nullptr)
        return;
    // The CDC draws through a painter on this widget for the area of the event. m_hPaintDC is set
    // only for the length of this call, so PaintHandle is null outside WM_PAINT.
    QPainter painter(this);
    CDC dc;
    dc.AttachWindowPaint(this, &painter, event->rect());
    m_hPaintDC = dc.m_hDC;
    // The CDC goes to the background handler in wParam.
    Dispatch(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0, event);
    // A window with a control paints in the control's paint (DispatchPaint).
    if (!m_pHosted)
        Dispatch(WM_PAINT, 0, 0, event);
    m_hPaintDC = nullptr;
}

void CWnd::DispatchPaint(CDC* dc, QEvent* event)
{
    m_hPaintDC = dc->m_hDC;
    // The WM_PAINT handler may delete this window, so the member is cleared only when the object
    // still exists.
    QPointer<CWnd> alive(this);
    Dispatch(WM_PAINT, 0, 0, event);
    if (alive != nullptr)
        m_hPaintDC = nullptr;
}

void CWnd::resizeEvent(QResizeEvent*)
{
    LayoutScrollBar();
    LayoutControl();
    // Qt reports the size of a widget again when it is first shown; the window heard of that size already.
    SendSizeMessageIfChanged();
    // Each resize of a shown top-level window restarts the timer, so WM_EXITSIZEMOVE comes 300 ms
    // after the last one. The timer is made on first need and belongs to the window.
    if (m_hWnd != nullptr && isWindow() && isVisible()) {
        // X11 tells no end of an interactive resize: the size settling for a moment stands for it.
        if (!m_pSizeMoveTimer) {
            m_pSizeMoveTimer = std::make_unique<QTimer>();
            m_pSizeMoveTimer->setSingleShot(true);
            m_pSizeMoveTimer->setInterval(kSizeMoveSettleMs);
            // The connection's context object is this window, so it ends with the window.
            QObject::connect(m_pSizeMoveTimer.get(), &QTimer::timeout, this,
                             [this] { Dispatch(WM_EXITSIZEMOVE, 0, 0, nullptr); });
        }
        m_pSizeMoveTimer->start();
    }
}

void CWnd::closeEvent(QCloseEvent* event)
{
    // Qt's close is always refused, which leaves closing to the window's WM_CLOSE handling. A
    // window that does not exist gets no message.
    event->ignore();
    if (m_hWnd != nullptr)
        Dispatch(WM_CLOSE, 0, 0, nullptr);
}
