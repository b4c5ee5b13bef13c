#include "Wnd.h"

#include "AppPreTranslate.h"
#include "Button.h"
#include "Color.h"
#include "Keys.h"
#include "System.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

#include <map>

namespace {

const char* const kControlIdProperty = "zaqControlId";
const char* const kCommandProperty = "zaqSendsCommand";
constexpr int kSizeMoveSettleMs = 300;

struct WindowClass
{
    UINT style;
    HCURSOR cursor;
};

std::map<QString, WindowClass>& WindowClasses()
{
    static std::map<QString, WindowClass> classes;
    return classes;
}

QPointer<CWnd>& CaptureWindow()
{
    static QPointer<CWnd> capture;
    return capture;
}

// The window whose message is being handled, for SetCursor.
CWnd*& DispatchingWindow()
{
    static CWnd* window = nullptr;
    return window;
}

// The screen position of the last mouse message, for GetMessagePos.
POINT& LastMessagePoint()
{
    static POINT point{0, 0};
    return point;
}

bool IsMouseMessage(UINT message)
{
    return message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL;
}

// The window style a Qt control placed by a dialog template stands for.
DWORD ControlStyle(const QWidget* control)
{
    DWORD style = WS_CHILD;
    if (control->focusPolicy() & Qt::TabFocus)
        style |= WS_TABSTOP;
    if (const auto* check = qobject_cast<const QCheckBox*>(control))
        style |= check->isTristate() ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
    else if (qobject_cast<const QRadioButton*>(control) != nullptr)
        style |= BS_AUTORADIOBUTTON;
    else if (const auto* push = qobject_cast<const QPushButton*>(control))
        style |= push->isDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    return style;
}

QString ControlText(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    return control->windowTitle();
}

UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

LPARAM PackPoint(const QPoint& point)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(point.x())),
                      static_cast<WORD>(static_cast<int16_t>(point.y())));
}

UINT ButtonMessage(Qt::MouseButton button, UINT left, UINT right, UINT middle)
{
    if (button == Qt::LeftButton)
        return left;
    if (button == Qt::RightButton)
        return right;
    if (button == Qt::MiddleButton)
        return middle;
    return 0;
}

// The message of a Qt input event for `target`: mouse points in its client coordinates, wheel points on the
// screen, keys as virtual keys with the repeat count. False for events that have no message.
bool TranslateInput(QWidget* target, QEvent* event, bool doubleClicks, MSG* msg)
{
    msg->hwnd = target;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = mouse->position().toPoint();
        msg->wParam = MouseKeyFlags(mouse->buttons(), mouse->modifiers());
        msg->lParam = PackPoint(point);
        msg->pt = POINT{static_cast<LONG>(mouse->globalPosition().x()), static_cast<LONG>(mouse->globalPosition().y())};
        if (event->type() == QEvent::MouseMove)
            msg->message = WM_MOUSEMOVE;
        else if (event->type() == QEvent::MouseButtonRelease)
            msg->message = ButtonMessage(mouse->button(), WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP);
        else if (event->type() == QEvent::MouseButtonDblClick && doubleClicks)
            msg->message = ButtonMessage(mouse->button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK);
        else
            msg->message = ButtonMessage(mouse->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
        return msg->message != 0;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->angleDelta().y() == 0 && wheel->angleDelta().x() != 0)
            return false;
        const QPoint screen = wheel->globalPosition().toPoint();
        msg->message = WM_MOUSEWHEEL;
        msg->wParam = MAKEWPARAM(static_cast<WORD>(MouseKeyFlags(wheel->buttons(), wheel->modifiers())),
                                 static_cast<WORD>(static_cast<int16_t>(wheel->angleDelta().y())));
        msg->lParam = PackPoint(screen);
        msg->pt = POINT{screen.x(), screen.y()};
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        msg->message = event->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
        msg->wParam = VirtualKeyFromQtKey(key->key());
        msg->lParam = MAKELPARAM(static_cast<WORD>(key->count()), 0);
        return true;
    }
    default:
        return false;
    }
}

UINT CtlColorKind(const QWidget* control)
{
    if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QTextEdit*>(control) ||
        qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control))
        return CTLCOLOR_EDIT;
    if (qobject_cast<const QAbstractItemView*>(control) || qobject_cast<const QComboBox*>(control))
        return CTLCOLOR_LISTBOX;
    if (qobject_cast<const QPushButton*>(control))
        return CTLCOLOR_BTN;
    return CTLCOLOR_STATIC;
}

} // namespace

// Offers input to PreTranslateMessage of the receiving window and its parents before it is delivered, once per
// event (Qt hands an ignored event on to the parents, which must not see it a second time here).
class CWndPreTranslator : public QObject
{
public:
    static void Install()
    {
        static CWndPreTranslator* installed = nullptr;
        if (installed == nullptr && qApp != nullptr) {
            installed = new CWndPreTranslator(qApp);
            qApp->installEventFilter(installed);
        }
    }

    static BOOL Walk(QWidget* target, MSG* msg)
    {
        for (QWidget* widget = target; widget != nullptr; widget = widget->parentWidget()) {
            CWnd* window = CWnd::FromHandle(widget);
            if (window != nullptr && window->m_hWnd != nullptr && window->PreTranslateMessage(msg))
                return TRUE;
            if (widget->isWindow())
                break;
        }
        return FALSE;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!object->isWidgetType() || !event->spontaneous() || !IsInput(event->type()))
            return false;
        const auto* input = static_cast<QInputEvent*>(event);
        if (input == m_pLast && input->type() == m_lastType && input->timestamp() == m_lastTime)
            return false;
        m_pLast = input;
        m_lastType = input->type();
        m_lastTime = input->timestamp();
        auto* target = static_cast<QWidget*>(object);
        CWnd* window = CWnd::FromHandle(target);
        MSG msg;
        if (!TranslateInput(target, event, window == nullptr || window->m_bClassDoubleClicks, &msg))
            return false;
        const MSG translated = msg;
        if (AppPreTranslate(&msg) || Walk(target, &msg))
            return true;
        if (window == nullptr || window->m_hWnd == nullptr || SameMessage(msg, translated))
            return false;
        // A pre-translation changed the message: the window receives the changed one instead of the event.
        if (IsMouseMessage(msg.message))
            LastMessagePoint() = msg.pt;
        window->Dispatch(msg.message, msg.wParam, msg.lParam, nullptr);
        return true;
    }

private:
    using QObject::QObject;

    static bool SameMessage(const MSG& a, const MSG& b)
    {
        return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
    }

    static bool IsInput(QEvent::Type type)
    {
        return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
               type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove || type == QEvent::Wheel ||
               type == QEvent::KeyPress || type == QEvent::KeyRelease;
    }

    const QInputEvent* m_pLast = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    quint64 m_lastTime = 0;
};

struct CWnd::CurrentMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    QEvent* event;
    CurrentMessage* previous;
};

struct CWnd::ScrollState
{
    QScrollBar* bar = nullptr;
    int min = 0;
    int max = 100;
    int page = 0;
    int pos = 0;
    int trackPos = 0;
    bool enabled = true;

    int Limit() const { return std::max(min, max - std::max(page - 1, 0)); }
    bool Scrollable() const { return page == 0 ? max > min : page <= max - min; }
};

CWnd::CWnd(QWidget* parent) : QWidget(parent), m_pScroll(std::make_unique<ScrollState>())
{
    setMouseTracking(true);
    CWndPreTranslator::Install();
}

CWnd::~CWnd()
{
    if (CaptureWindow() == this)
        CaptureWindow() = nullptr;
    if (DispatchingWindow() == this)
        DispatchingWindow() = nullptr;
}

CWnd* CWnd::FromHandle(HWND window)
{
    return dynamic_cast<CWnd*>(window);
}

BOOL CWnd::Create(const QString& className, const QString& windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id)
{
    if (m_hWnd != nullptr)
        return FALSE;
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
    if (!PreCreateWindow(cs))
        return FALSE;
    if (!cs.lpszClass.isEmpty()) {
        const auto found = WindowClasses().find(cs.lpszClass);
        if (found == WindowClasses().end())
            return FALSE;
        m_bClassDoubleClicks = (found->second.style & CS_DBLCLKS) != 0;
        SetClassCursor(found->second.cursor);
    }
    if (cs.style & WS_CHILD)
        setParent(parent);
    else
        setParent(parent, Qt::Window);
    m_dwStyle = cs.style & ~WS_VISIBLE;
    m_nID = cs.id;
    setWindowTitle(cs.lpszName);
    setGeometry(cs.x, cs.y, std::max(0, cs.cx), std::max(0, cs.cy));
    if (cs.style & WS_TABSTOP)
        setFocusPolicy(Qt::StrongFocus);
    m_hWnd = this;
    PreSubclassWindow();
    if (Dispatch(WM_CREATE, 0, 0, nullptr) == -1) {
        DestroyWindow();
        return FALSE;
    }
    LayoutScrollBar();
    SendSizeMessage();
    if (cs.style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (m_hWnd != nullptr || parent == nullptr)
        return FALSE;
    QWidget* control = parent->GetDlgItem(id);
    if (control == nullptr || control == this)
        return FALSE;
    const CWnd* window = FromHandle(control);
    DWORD style = window != nullptr ? window->GetStyle() : ControlStyle(control);
    if (!control->isEnabled())
        style |= WS_DISABLED;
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
    stackUnder(control);
    QWidget::setTabOrder(control, this);
    delete control;
    m_hWnd = this;
    PreSubclassWindow();
    if (visible)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    Dispatch(WM_DESTROY, 0, 0, nullptr);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (CWnd* window = FromHandle(child))
            window->DestroyWindow();
    for (const auto& timer : m_timers)
        killTimer(timer.second);
    m_timers.clear();
    if (CaptureWindow() == this)
        ReleaseCapture();
    hide();
    m_dwStyle &= ~WS_VISIBLE;
    m_hWnd = nullptr;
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

void CWnd::SetDlgCtrlID(QWidget* control, UINT id)
{
    if (CWnd* window = FromHandle(control))
        window->SetDlgCtrlID(id);
    else if (control != nullptr)
        control->setProperty(kControlIdProperty, id);
}

UINT CWnd::GetDlgCtrlID(const QWidget* control)
{
    if (const auto* window = dynamic_cast<const CWnd*>(control))
        return window->GetDlgCtrlID();
    return control != nullptr ? control->property(kControlIdProperty).toUInt() : 0;
}

QWidget* CWnd::GetNextDlgTabItem(QWidget* control, BOOL previous) const
{
    if (control == nullptr)
        return nullptr;
    for (QWidget* next = previous ? control->previousInFocusChain() : control->nextInFocusChain(); next != control;
         next = previous ? next->previousInFocusChain() : next->nextInFocusChain()) {
        if (next == nullptr)
            return nullptr;
        if (isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(this) && (next->focusPolicy() & Qt::TabFocus))
            return next;
    }
    return nullptr;
}

QWidget* CWnd::GetDlgItem(UINT id) const
{
    for (QWidget* child : findChildren<QWidget*>())
        if (child != m_pScroll->bar && GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    const DWORD before = m_dwStyle;
    m_dwStyle = (m_dwStyle & ~remove) | add;
    if ((before ^ m_dwStyle) & WS_VSCROLL)
        ShowScrollBar(SB_VERT, (m_dwStyle & WS_VSCROLL) != 0);
    return before != m_dwStyle;
}

void CWnd::GetClientRect(LPRECT rect) const
{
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
    setGeometry(x, y, std::max(0, width), std::max(0, height));
    // Qt delivers the resize of a hidden widget only when it is shown; windows learn their size at once.
    LayoutScrollBar();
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
    const int width = (flags & SWP_NOSIZE) ? old.width() : cx;
    const int height = (flags & SWP_NOSIZE) ? old.height() : cy;
    if (isWindow()) {
        // A window's position is that of its frame; its size is the client size.
        if (!(flags & SWP_NOMOVE))
            move(x, y);
        resize(std::max(0, width), std::max(0, height));
        LayoutScrollBar();
        SendSizeMessageIfChanged();
    } else {
        MoveWindow((flags & SWP_NOMOVE) ? old.x() : x, (flags & SWP_NOMOVE) ? old.y() : y, width, height, TRUE);
    }
    if (!(flags & SWP_NOZORDER) && insertAfter == nullptr)
        raise();
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CWnd::ShowWindow(int command)
{
    const BOOL wasVisible = isVisible();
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
    if (rect == nullptr)
        update();
    else
        update(CRect(*rect).ToQRect());
}

void CWnd::UpdateWindow()
{
    if (isVisible())
        repaint();
}

BOOL CWnd::RedrawWindow(const RECT* rect, std::nullptr_t, UINT flags)
{
    if (flags & RDW_INVALIDATE)
        InvalidateRect(rect, (flags & RDW_ERASE) != 0);
    if ((flags & RDW_UPDATENOW) && isVisible())
        repaint();
    return TRUE;
}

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
    if (wasShown != (show != FALSE)) {
        LayoutScrollBar();
        SendSizeMessage();
    }
}

BOOL CWnd::EnableScrollBarCtrl(int bar, BOOL enable)
{
    if (bar != SB_VERT)
        return FALSE;
    m_pScroll->enabled = enable != FALSE;
    if (enable)
        ShowScrollBar(SB_VERT, TRUE);
    SyncScrollBar();
    return TRUE;
}

bool CWnd::IsScrollBarEnabled(int bar) const
{
    return bar == SB_VERT && (m_dwStyle & WS_VSCROLL) && m_pScroll->enabled && m_pScroll->Scrollable();
}

void CWnd::ScrollWindow(int dx, int dy)
{
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != m_pScroll->bar && !child->isWindow())
            child->move(child->pos() + QPoint(dx, dy));
    update();
}

void CWnd::LayoutScrollBar()
{
    if (!(m_dwStyle & WS_VSCROLL) && m_pScroll->bar == nullptr)
        return;
    SyncScrollBar();
}

void CWnd::SyncScrollBar()
{
    ScrollState& scroll = *m_pScroll;
    const bool shown = (m_dwStyle & WS_VSCROLL) != 0;
    if (!shown && scroll.bar == nullptr)
        return;
    if (scroll.bar == nullptr) {
        scroll.bar = new QScrollBar(Qt::Vertical, this);
        QObject::connect(scroll.bar, &QAbstractSlider::actionTriggered, this,
                         [this](int action) { OnScrollBarAction(action); });
        QObject::connect(scroll.bar, &QAbstractSlider::sliderReleased, this, [this] { OnScrollBarReleased(); });
    }
    const QSignalBlocker blocker(scroll.bar);
    scroll.bar->setRange(scroll.min, scroll.Limit());
    scroll.bar->setPageStep(std::max(scroll.page, 1));
    scroll.bar->setValue(scroll.pos);
    scroll.bar->setSliderPosition(scroll.pos);
    scroll.bar->setEnabled(scroll.enabled && scroll.Scrollable());
    const int extent = GetSystemMetrics(SM_CXVSCROLL);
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
    Dispatch(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)), 0, nullptr);
}

void CWnd::OnScrollBarReleased()
{
    const int position = m_pScroll->trackPos;
    Dispatch(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(SB_THUMBPOSITION), static_cast<WORD>(position)), 0, nullptr);
    Dispatch(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(SB_ENDSCROLL), 0), 0, nullptr);
    SyncScrollBar();
}

void CWnd::SendSizeMessage()
{
    if (m_hWnd == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    m_lastClientSize = client.Size();
    Dispatch(WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(client.Width()), static_cast<WORD>(client.Height())),
             nullptr);
}

void CWnd::SendSizeMessageIfChanged()
{
    CRect client;
    GetClientRect(&client);
    if (client.Size() != m_lastClientSize)
        SendSizeMessage();
}

CWnd* CWnd::SetCapture()
{
    CWnd* previous = CaptureWindow();
    CaptureWindow() = this;
    if (isVisible())
        grabMouse();
    return previous;
}

CWnd* CWnd::GetCapture()
{
    return CaptureWindow();
}

BOOL CWnd::ReleaseCapture()
{
    CWnd* capture = CaptureWindow();
    CaptureWindow() = nullptr;
    if (capture != nullptr && QWidget::mouseGrabber() == capture)
        capture->releaseMouse();
    return TRUE;
}

void CWnd::SetFocus()
{
    QWidget::setFocus(Qt::OtherFocusReason);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse)
{
    KillTimer(id);
    const int timer = startTimer(static_cast<int>(elapse));
    if (timer == 0)
        return 0;
    m_timers[id] = timer;
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end())
        return FALSE;
    killTimer(found->second);
    m_timers.erase(found);
    return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return Dispatch(message, wParam, lParam, nullptr);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    QPointer<CWnd> target(this);
    QMetaObject::invokeMethod(
        this,
        [target, message, wParam, lParam] {
            if (target == nullptr)
                return;
            MSG msg;
            msg.hwnd = target.data();
            msg.message = message;
            msg.wParam = wParam;
            msg.lParam = lParam;
            if (!CWndPreTranslator::Walk(target.data(), &msg))
                target->Dispatch(message, wParam, lParam, nullptr);
        },
        Qt::QueuedConnection);
    return TRUE;
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, QEvent* event)
{
    CurrentMessage current{message, wParam, lParam, event, m_pCurrent};
    m_pCurrent = &current;
    CWnd* const previousDispatching = DispatchingWindow();
    DispatchingWindow() = this;
    QPointer<CWnd> alive(this);
    const LRESULT result = WindowProc(message, wParam, lParam);
    if (alive != nullptr) {
        m_pCurrent = current.previous;
        DispatchingWindow() = previousDispatching;
    } else if (DispatchingWindow() == nullptr) {
        DispatchingWindow() = previousDispatching;
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CWnd::Default()
{
    if (m_pCurrent == nullptr)
        return 0;
    return DefWindowProc(m_pCurrent->message, m_pCurrent->wParam, m_pCurrent->lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    QEvent* event = m_pCurrent != nullptr && m_pCurrent->message == message ? m_pCurrent->event : nullptr;
    switch (message) {
    case WM_ERASEBKGND: {
        auto* dc = reinterpret_cast<CDC*>(wParam);
        if (dc == nullptr)
            return 0;
        CRect client;
        GetClientRect(&client);
        dc->FillSolidRect(&client, ColorRefFromQColor(palette().color(QPalette::Window)));
        return 1;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Qt's own handling: Tab moves the focus, other keys go on to the parent.
        if (event != nullptr)
            QWidget::event(event);
        return 0;
    case WM_MOUSEWHEEL:
        // Qt hands an ignored wheel event from the window system on to the parent; others go on from here.
        if (event != nullptr && event->spontaneous())
            event->ignore();
        else if (CWnd* parent = GetParent())
            return parent->SendMessage(message, wParam, lParam);
        return 0;
    case WM_SETCURSOR:
        unsetCursor();
        if (m_pClassCursor != nullptr)
            setCursor(*m_pClassCursor);
        return TRUE;
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    default:
        return 0;
    }
}

void CWnd::OnMessage(UINT message, MessageHandler handler)
{
    m_handlers[message] = std::move(handler);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        // lParam names the control only when it is one of this window's children; other senders put other values
        // there, so it is only compared, never followed.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (reinterpret_cast<LPARAM>(child) != lParam)
                continue;
            CWnd* control = FromHandle(child);
            if (control != nullptr && control->OnChildNotify(message, wParam, lParam, result))
                return TRUE;
            break;
        }
    }
    const auto handler = m_handlers.find(message);
    if (handler != m_handlers.end()) {
        *result = handler->second(wParam, lParam);
        return TRUE;
    }
    const CPoint point(lParam);
    switch (message) {
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wParam));
        return TRUE;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
        return TRUE;
    case WM_CANCELMODE:
        OnCancelMode();
        return TRUE;
    case WM_SYSCOLORCHANGE:
        OnSysColorChange();
        return TRUE;
    case WM_GETDLGCODE:
        *result = OnGetDlgCode();
        return TRUE;
    case WM_CREATE:
        *result = OnCreate();
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return TRUE;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<QWidget*>(lParam));
        return TRUE;
    case WM_MOUSEWHEEL:
        *result = OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), point);
        return TRUE;
    case WM_PAINT:
        OnPaint();
        return TRUE;
    case WM_ERASEBKGND:
        *result = OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));
        return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        *result =
            reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<CDC*>(wParam), reinterpret_cast<QWidget*>(lParam),
                                                 message - WM_CTLCOLOREDIT + CTLCOLOR_EDIT));
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), point);
        return TRUE;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return TRUE;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), point);
        return TRUE;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), point);
        return TRUE;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wParam), point);
        return TRUE;
    case WM_RBUTTONDOWN:
        OnRButtonDown(static_cast<UINT>(wParam), point);
        return TRUE;
    case WM_RBUTTONUP:
        OnRButtonUp(static_cast<UINT>(wParam), point);
        return TRUE;
    case WM_SETCURSOR:
        *result = OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_KEYUP:
        OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_SETFOCUS:
        OnSetFocus(reinterpret_cast<QWidget*>(wParam));
        return TRUE;
    case WM_KILLFOCUS:
        OnKillFocus(reinterpret_cast<QWidget*>(wParam));
        return TRUE;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return TRUE;
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return TRUE;
    case WM_EXITSIZEMOVE:
        OnExitSizeMove();
        return TRUE;
    case WM_CLOSE:
        OnClose();
        return TRUE;
    case WM_SETFONT:
        m_pFont = reinterpret_cast<CFont*>(wParam);
        if (m_pFont != nullptr && m_pFont->GetSafeHandle() != nullptr)
            setFont(m_pFont->ToQFont());
        if (LOWORD(static_cast<uintptr_t>(lParam)))
            update();
        return TRUE;
    case WM_GETFONT:
        *result = reinterpret_cast<LRESULT>(m_pFont);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}
void CWnd::PreSubclassWindow() {}
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}
int CWnd::OnCreate()
{
    return static_cast<int>(Default());
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnVScroll(UINT, UINT, QWidget*)
{
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return static_cast<BOOL>(Default());
}
HBRUSH CWnd::OnCtlColor(CDC*, QWidget*, UINT)
{
    return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseLeave()
{
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSetFocus(QWidget*)
{
    Default();
}
void CWnd::OnKillFocus(QWidget*)
{
    Default();
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
BOOL CWnd::OnCommand(WPARAM, LPARAM)
{
    return FALSE;
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*)
{
    Default();
}
void CWnd::OnExitSizeMove()
{
    Default();
}
void CWnd::OnClose()
{
    Default();
}
void CWnd::OnEnable(BOOL)
{
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}
void CWnd::OnCancelMode()
{
    Default();
}
void CWnd::OnSysColorChange()
{
    Default();
}
UINT CWnd::OnGetDlgCode()
{
    return static_cast<UINT>(Default());
}

void CWnd::SetClassCursor(HCURSOR cursor)
{
    m_pClassCursor = cursor;
    if (cursor != nullptr)
        setCursor(*cursor);
}

void CWnd::ConnectButtons()
{
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        ConnectButton(child);
}

void CWnd::UpdateCtlColors()
{
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == m_pScroll->bar || FromHandle(child) != nullptr || child->isWindow())
            continue;
        const UINT kind = CtlColorKind(child);
        const bool edit = kind == CTLCOLOR_EDIT || kind == CTLCOLOR_LISTBOX;
        const QPalette::ColorRole textRole = edit ? QPalette::Text : QPalette::WindowText;
        CDC dc;
        dc.CreateInfoDC(child);
        const COLORREF textBefore = ColorRefFromQColor(child->palette().color(textRole));
        dc.SetTextColor(textBefore);
        const auto brush = reinterpret_cast<HBRUSH>(SendMessage(
            WM_CTLCOLOREDIT + kind - CTLCOLOR_EDIT, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(child)));
        QPalette palette = child->palette();
        if (brush != nullptr && brush->GetSafeHandle() != nullptr && !brush->IsHollow()) {
            palette.setColor(edit ? QPalette::Base : QPalette::Window, QColorFromColorRef(brush->Color()));
            palette.setColor(QPalette::Button, QColorFromColorRef(brush->Color()));
            child->setAutoFillBackground(!edit);
        } else {
            child->setAutoFillBackground(false);
        }
        if (dc.GetTextColor() != textBefore)
            palette.setColor(textRole, QColorFromColorRef(dc.GetTextColor()));
        child->setPalette(palette);
    }
}

void CWnd::UpdateMinMaxInfo()
{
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
    if (event->type() == QEvent::ChildPolished)
        ConnectButton(static_cast<QChildEvent*>(event)->child());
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
        if (DispatchInput(event))
            return true;
        break;
    case QEvent::Leave:
        Dispatch(WM_MOUSELEAVE, 0, 0, nullptr);
        break;
    case QEvent::FocusIn:
        Dispatch(WM_SETFOCUS, 0, 0, nullptr);
        break;
    case QEvent::FocusOut:
        Dispatch(WM_KILLFOCUS, reinterpret_cast<WPARAM>(QApplication::focusWidget()), 0, nullptr);
        break;
    case QEvent::ChildPolished:
        UpdateCtlColors();
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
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

void CWnd::ConnectButton(QObject* child)
{
    auto* button = qobject_cast<QAbstractButton*>(child);
    if (button == nullptr || FromHandle(button) != nullptr || button->property(kCommandProperty).toBool())
        return;
    button->setProperty(kCommandProperty, true);
    // A click reaches the parent as WM_COMMAND with the button's control id, as a dialog's buttons report it.
    QObject::connect(button, &QAbstractButton::clicked, this, [this, button] {
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(button)), static_cast<WORD>(BN_CLICKED)),
                    reinterpret_cast<LPARAM>(button));
    });
}

bool CWnd::DispatchInput(QEvent* event)
{
    MSG msg;
    if (!TranslateInput(this, event, m_bClassDoubleClicks, &msg))
        return false;
    event->accept();
    if (IsMouseMessage(msg.message))
        LastMessagePoint() = msg.pt;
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
    QPainter painter(this);
    CDC dc;
    dc.AttachWindowPaint(this, &painter, event->rect());
    m_hPaintDC = dc.m_hDC;
    Dispatch(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0, event);
    Dispatch(WM_PAINT, 0, 0, event);
    m_hPaintDC = nullptr;
}

void CWnd::resizeEvent(QResizeEvent*)
{
    LayoutScrollBar();
    // Qt reports the size of a widget again when it is first shown; the window heard of that size already.
    SendSizeMessageIfChanged();
    if (m_hWnd != nullptr && isWindow() && isVisible()) {
        // X11 tells no end of an interactive resize: the size settling for a moment stands for it.
        if (!m_pSizeMoveTimer) {
            m_pSizeMoveTimer = std::make_unique<QTimer>();
            m_pSizeMoveTimer->setSingleShot(true);
            m_pSizeMoveTimer->setInterval(kSizeMoveSettleMs);
            QObject::connect(m_pSizeMoveTimer.get(), &QTimer::timeout, this,
                             [this] { Dispatch(WM_EXITSIZEMOVE, 0, 0, nullptr); });
        }
        m_pSizeMoveTimer->start();
    }
}

void CWnd::timerEvent(QTimerEvent* event)
{
    for (const auto& timer : m_timers)
        if (timer.second == event->timerId()) {
            Dispatch(WM_TIMER, timer.first, 0, nullptr);
            return;
        }
    QWidget::timerEvent(event);
}

void CWnd::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_hWnd != nullptr)
        Dispatch(WM_CLOSE, 0, 0, nullptr);
}

BOOL RegisterWindowClass(const QString& name, UINT style, HCURSOR cursor)
{
    return WindowClasses().emplace(name, WindowClass{style, cursor}).second ? TRUE : FALSE;
}

BOOL IsWindowClassRegistered(const QString& name)
{
    return WindowClasses().count(name) != 0 ? TRUE : FALSE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    CWnd* window = DispatchingWindow();
    if (window == nullptr)
        return nullptr;
    if (cursor != nullptr)
        window->setCursor(*cursor);
    else
        window->unsetCursor();
    return nullptr;
}

HWND GetFocus()
{
    return QApplication::focusWidget();
}

HWND SetFocus(HWND window)
{
    HWND previous = QApplication::focusWidget();
    if (window != nullptr)
        window->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetActiveWindow()
{
    return QApplication::activeWindow();
}

HWND WindowFromPoint(POINT point)
{
    return QApplication::widgetAt(point.x, point.y);
}

DWORD GetMessagePos()
{
    const POINT& point = LastMessagePoint();
    return MAKELONG(static_cast<WORD>(static_cast<int16_t>(point.x)), static_cast<WORD>(static_cast<int16_t>(point.y)));
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* target = CWnd::FromHandle(window);
    return target != nullptr ? target->SendMessage(message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* target = CWnd::FromHandle(window);
    return target != nullptr ? target->PostMessage(message, wParam, lParam) : FALSE;
}

UINT RegisterWindowMessage(const QString& name)
{
    static std::map<QString, UINT> messages;
    const auto found = messages.find(name);
    if (found != messages.end())
        return found->second;
    const UINT number = kFirstRegisteredMessage + static_cast<UINT>(messages.size());
    messages.emplace(name, number);
    return number;
}
