/*
 * Routes Win32-style window messages through CWnd on top of Qt. SendMessage and input from Qt
 * events both enter Dispatch, which links a CurrentMessage record onto the window's chain and sets
 * the process-wide dispatching window before calling WindowProc. PostMessage queues the message on
 * the Qt event loop and first offers it to CWndPreTranslator::Walk. WindowProc asks OnWndMsg,
 * which tries a child notification for WM_COMMAND, then handlers registered with OnMessage, then
 * the virtual On* methods; unhandled messages go to DefWindowProc. Most base On* methods call
 * Default, which replays the current message into DefWindowProc, so they only act while a message
 * is being dispatched.
 */
#include "WndMessages.h"

#include "Color.h"
#include "HostedControl.h"
#include "InputMessages.h"
#include "KeptName.h"
#include "System.h"
#include "WndPreTranslator.h"

#include <QPointer>

#include <map>

CWnd*& DispatchingWindow()
{
    // One slot for the whole process, made on first use and returned by reference so Dispatch can
    // save and restore it around nested messages.
    static CWnd* window = nullptr;
    return window;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Runs at once and skips pre-translation; with no Qt event, DefWindowProc has none to pass on.
    return Dispatch(message, wParam, lParam, nullptr);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The guard lets the queued call see that the window was destroyed before the event loop
    // reached it.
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
            // A PreTranslateMessage returning TRUE swallows the message, and the window never
            // receives it.
            if (!CWndPreTranslator::Walk(target.data(), &msg))
                target->Dispatch(message, wParam, lParam, nullptr);
        },
        Qt::QueuedConnection);
    // TRUE only means the message was queued, even if the window is gone before delivery.
    return TRUE;
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, QEvent* event)
{
    // The record lives on the stack and links to the outer one, so a message sent while another is
    // handled restores the outer record afterwards.
    CurrentMessage current{message, wParam, lParam, event, m_pCurrent};
    m_pCurrent = &current;
    CWnd* const previousDispatching = DispatchingWindow();
    DispatchingWindow() = this;
    QPointer<CWnd> alive(this);
    const LRESULT result = WindowProc(message, wParam, lParam);
    // WindowProc may destroy the window (WM_CLOSE ends in DestroyWindow), and then its members
    // must not be touched.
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
    // OnWndMsg answers FALSE for a message nothing took, and only then does the default run.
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
    // Outside any dispatch there is no message to replay, so the answer is 0.
    if (m_pCurrent == nullptr)
        return 0;
    // Replays the parameters as they arrived, not values a handler may have computed.
    return DefWindowProc(m_pCurrent->message, m_pCurrent->wParam, m_pCurrent->lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The Qt event goes on only when the message matches the one being handled, so a handler that
    // calls DefWindowProc for another message cannot pass on an event of the wrong kind.
    QEvent* event = m_pCurrent != nullptr && m_pCurrent->message == message ? m_pCurrent->event : nullptr;
    // A hosted control gets the first say, and ControlDefault falls back to OwnDefault.
    if (m_pHosted)
        return ControlDefault(message, wParam, lParam, event);
    return OwnDefault(message, wParam, lParam, event);
}

LRESULT CWnd::ControlDefault(UINT message, WPARAM wParam, LPARAM lParam, QEvent* event)
{
    switch (message) {
    case WM_PAINT:
        // The event may be null for a sent WM_PAINT; PassPaintOn receives it as is.
        m_pHosted->PassPaintOn(event);
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        // The control asks the window's parent, as a control asks its dialog.
        if (reinterpret_cast<QWidget*>(lParam) != GetControl())
            break;
        if (CWnd* parent = GetParent())
            return parent->SendMessage(message, wParam, reinterpret_cast<LPARAM>(static_cast<QWidget*>(this)));
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // A key the control leaves goes on to the parent.
        if (m_pHosted->Deliver(message, wParam, lParam, event))
            return 0;
        if (event != nullptr)
            event->ignore();
        return 0;
    case WM_MOUSEWHEEL:
        // A wheel the control did not take falls through to OwnDefault, which passes it up.
        if (m_pHosted->Deliver(message, wParam, lParam, event))
            return 0;
        break;
    default:
        // Mouse messages end here with 0 whether or not the control took them.
        if (IsMouseMessage(message)) {
            m_pHosted->Deliver(message, wParam, lParam, event);
            return 0;
        }
        break;
    }
    return OwnDefault(message, wParam, lParam, event);
}

LRESULT CWnd::OwnDefault(UINT message, WPARAM wParam, LPARAM lParam, QEvent* event)
{
    switch (message) {
    case WM_ERASEBKGND: {
        // wParam carries the device context; when it is null nothing is erased and 0 reports that.
        auto* dc = reinterpret_cast<CDC*>(wParam);
        if (dc == nullptr)
            return 0;
        CRect client;
        GetClientRect(&client);
        // Fills the client area with the palette's Window colour; 1 tells the caller the
        // background is erased.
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
        // Unsetting first makes a window without a class cursor show its parent's cursor instead
        // of a stale one.
        unsetCursor();
        if (m_pClassCursor != nullptr)
            setCursor(*m_pClassCursor);
        return TRUE;
    case WM_CLOSE:
        // Destroys the window, which is why Dispatch checks that it still exists afterwards.
        DestroyWindow();
        return 0;
    default:
        return 0;
    }
}

void CWnd::OnMessage(UINT message, MessageHandler handler)
{
    // One handler per message, and registering again replaces it; handlers run before the virtual
    // On* methods and so override them.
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
            // Only the first child whose address matches is asked; if it declines, the message
            // goes on to the handlers and OnCommand.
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
    // Built for every message but used only by the mouse ones.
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
        // Width is in the low word and height in the high: lParam 0x00C80190 gives width 400 and
        // height 200.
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
        // OnCommand's answer is returned, so FALSE sends WM_COMMAND on to DefWindowProc, which
        // returns 0 for it.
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
        // The pointer is kept as given and handed back by WM_GETFONT; only a font with a handle
        // changes the widget's font.
        m_pFont = reinterpret_cast<CFont*>(wParam);
        if (m_pFont != nullptr && m_pFont->GetSafeHandle() != nullptr)
            setFont(m_pFont->ToQFont());
        // A nonzero low word of lParam asks for a repaint.
        if (LOWORD(static_cast<uintptr_t>(lParam)))
            update();
        return TRUE;
    case WM_GETFONT:
        *result = reinterpret_cast<LRESULT>(m_pFont);
        return TRUE;
    default:
        // FALSE makes WindowProc call DefWindowProc.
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
    // Declining leaves a WM_COMMAND from this child to the parent's handlers and OnCommand.
    return FALSE;
}
int CWnd::OnCreate()
{
    // OwnDefault gives 0 for WM_CREATE.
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
    // Unlike the other handlers it does not call Default; WindowProc then calls DefWindowProc
    // itself.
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

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* target = CWnd::FromHandle(window);
    // An unknown handle gets 0 and nothing is sent.
    return target != nullptr ? target->SendMessage(message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* target = CWnd::FromHandle(window);
    // An unknown handle gets FALSE and nothing is queued.
    return target != nullptr ? target->PostMessage(message, wParam, lParam) : FALSE;
}

UINT RegisterWindowMessage(const QString& name)
{
    // Numbers last for the life of the process, and the same name always gets the same number.
    static std::map<QString, UINT> messages;
    const auto found = messages.find(name);
    if (found != messages.end())
        return found->second;
    // Numbers follow the order of first registration: the third new name gets
    // kFirstRegisteredMessage + 2.
    const UINT number = kFirstRegisteredMessage + static_cast<UINT>(messages.size());
    messages.emplace(KeptName(name), number);
    return number;
}
