#pragma once

#include "Brush.h"
#include "DC.h"
#include "Font.h"
#include "Messages.h"
#include "Rect.h"
#include "Resources.h"
#include "UiExport.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QScrollBar;

// The creation parameters that PreCreateWindow may change before the window is made.
struct CREATESTRUCT
{
    HWND hwndParent = nullptr;
    UINT id = 0;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    DWORD style = 0;
    QString lpszName;
    QString lpszClass;
};

// A window: a QWidget whose Qt events arrive as window messages at WindowProc, which hands each to its On… handler.
// Handlers that do not handle a message call Default(), the default processing (a wheel turn or key the window
// does not use then goes on to the parent, as Qt propagates it). Other messages are sent with SendMessage and
// posted with PostMessage, and reach handlers registered with OnMessage (the window's message map).
//
// The object exists before its window: the window exists from Create (or a dialog's Create or DoModal) until
// DestroyWindow, and m_hWnd is null outside that time. Client coordinates start at the widget's top-left corner;
// the window's own vertical scroll bar sits at its right edge outside the client area. Painting happens only
// inside WM_PAINT (CPaintDC), after WM_ERASEBKGND, whose default fills the client area with the window colour.
// Input messages are first offered to PreTranslateMessage of the window and of its parent windows in turn.
// A control (a button, a toolbar, a static, an edit box) holds the Qt widget made for its job (SetControl), which
// paints, lays out and handles keys and focus while the window turns its signals into notices.
// User-interface thread only.
class ZAQUI_EXPORT CWnd : public QWidget
{
public:
    explicit CWnd(QWidget* parent = nullptr);
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The CWnd of a widget, or null for any other widget.
    static CWnd* FromHandle(HWND window);

    // Creates the window of a registered window class (or of no class for an empty name) as a child of `parent`.
    virtual BOOL Create(const QString& className, const QString& windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();
    // Takes the place of the parent's control with that id (a Qt control a dialog template placed, or a window):
    // its position, size, text, font, style, visibility, tab order and id pass to this window, which then gets
    // PreSubclassWindow, and the control goes. A Qt button's kind gives the button style (push button, default
    // push button, check box, radio button). FALSE when there is no such control or this window already exists.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    CWnd* GetParent() const;
    // Moves the window into another parent (a top-level window for null), keeping its place and visibility;
    // answers the previous parent.
    CWnd* SetParent(CWnd* parent);
    UINT GetDlgCtrlID() const;
    void SetDlgCtrlID(UINT id);
    // The child with a control id: a CWnd or any widget given an id with SetDlgCtrlID(QWidget*, id).
    QWidget* GetDlgItem(UINT id) const;
    // The next (or previous) enabled, visible tab stop among this window's descendants after `control`, as Tab
    // moves the focus; null when there is no other.
    QWidget* GetNextDlgTabItem(QWidget* control, BOOL previous = FALSE) const;
    DWORD GetStyle() const { return m_dwStyle; }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);

    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(POINT* point) const;
    void ScreenToClient(POINT* point) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const { return m_hWnd != nullptr && isVisible(); }
    // Sends WM_ENABLE when the state changes.
    BOOL EnableWindow(BOOL enable = TRUE);
    void SetWindowText(const QString& text);
    QString GetWindowText() const;
    // WM_SETFONT and WM_GETFONT: the font is borrowed and given to the window's Qt controls too.
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();
    BOOL RedrawWindow(const RECT* rect = nullptr, std::nullptr_t region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);

    // The window's own vertical scroll bar (SB_VERT); showing or hiding it changes the client width, which the
    // window learns from WM_SIZE.
    int SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
    int SetScrollPos(int bar, int position, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    int GetScrollLimit(int bar) const;
    void ShowScrollBar(int bar, BOOL show = TRUE);
    BOOL EnableScrollBarCtrl(int bar, BOOL enable = TRUE);
    bool IsScrollBarEnabled(int bar) const;
    // Moves the client area's pixels and child windows by (dx, dy) and repaints what is uncovered.
    void ScrollWindow(int dx, int dy);

    CWnd* SetCapture();
    static CWnd* GetCapture();
    static BOOL ReleaseCapture();
    void SetFocus();
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
    BOOL KillTimer(UINT_PTR id);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Input on its way to the window; TRUE swallows it. A handler may change the message in place: the window
    // then receives the changed one.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The default processing of the message being handled.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Registers the handler of a message the window handles beyond the On… handlers (private WM_USER+n
    // messages, registered messages); a later registration for the same message replaces the earlier one.
    using MessageHandler = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;
    void OnMessage(UINT message, MessageHandler handler);

    // The device context of the running WM_PAINT, null outside it.
    HDC PaintHandle() const { return m_hPaintDC; }

    // The Qt widget that does the window's job (SetControl), or null for a window that paints itself.
    QWidget* GetControl() const;
    // The window whose control is the widget or holds it (a tool bar's button), or null.
    static CWnd* ControlOwner(const QWidget* widget);

    // Control ids of widgets that are no CWnd (Qt controls placed by dialog templates).
    static void SetDlgCtrlID(QWidget* control, UINT id);
    static UINT GetDlgCtrlID(const QWidget* control);

protected:
    // Hands a message to its handler; false when the window has none for it. A control's WM_COMMAND notice is
    // first reflected to the control's OnChildNotify, and reaches the parent's handlers only when that answers FALSE.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // May change the style, position or text before the window is made; FALSE stops the creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called once the window exists (created, or taken over by SubclassDlgItem), before WM_CREATE.
    virtual void PreSubclassWindow();
    // A notice this window sent to its parent, reflected back to it; TRUE keeps it from the parent.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    virtual int OnCreate();
    virtual void OnDestroy();
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnVScroll(UINT code, UINT position, QWidget* scrollBar);
    virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    // The brush a child control is painted on: the window colour for edit controls and list boxes, the button
    // face colour otherwise; the hollow brush leaves the control see-through.
    virtual HBRUSH OnCtlColor(CDC* dc, QWidget* control, UINT kind);
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnMouseLeave();
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
    virtual void OnSetFocus(QWidget* oldWindow);
    virtual void OnKillFocus(QWidget* newWindow);
    virtual void OnTimer(UINT_PTR id);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    virtual void OnExitSizeMove();
    virtual void OnClose();
    virtual void OnEnable(BOOL enable);
    // WM_ACTIVATE reaches top-level windows when they become active or inactive.
    virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
    virtual void OnCancelMode();
    virtual void OnSysColorChange();
    virtual UINT OnGetDlgCode();

    // The cursor shown over the window while no handler sets another (the window class's cursor).
    void SetClassCursor(HCURSOR cursor);
    // Applies OnCtlColor to the child controls that are no CWnd; called when they appear and on request.
    void UpdateCtlColors();
    // Makes the child buttons that are no CWnd report clicks as WM_COMMAND; done for each as it is polished.
    void ConnectButtons();
    // Applies the minimum tracking size that OnGetMinMaxInfo answers.
    void UpdateMinMaxInfo();
    // Sends WM_SIZE with the current client size.
    void SendSizeMessage();
    // Sends it when the client size differs from the one the window last heard of, as moving a window does.
    void SendSizeMessageIfChanged();
    // Makes `control`, a Qt widget made for the window's job, the window's own control, in place of (and deleting)
    // an earlier one; null removes it. The control fills the client area and takes the focus for the window (as its
    // own focus policy allows), and the window paints only its background (WM_ERASEBKGND) beneath it. Its input, focus
    // changes and painting come to the window as messages first, and the default processing of each (Default()) hands
    // the event on to the control; WM_CTLCOLOR requests about it go on to the parent.
    void SetControl(QWidget* control);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct CurrentMessage;
    struct ScrollState;

    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam, QEvent* event);
    // Dispatches the message of an input event that `receiver` (the window, or its control) received.
    bool DispatchInput(QEvent* event, QWidget* receiver);
    // The default processing of a window with a control, and of one without.
    LRESULT ControlDefault(UINT message, WPARAM wParam, LPARAM lParam, QEvent* event);
    LRESULT OwnDefault(UINT message, WPARAM wParam, LPARAM lParam, QEvent* event);
    void DispatchPaint(CDC* dc, QEvent* event);
    void ConnectButton(QObject* child);
    void LayoutScrollBar();
    void LayoutControl();
    void SyncScrollBar();
    void OnScrollBarAction(int action);
    void OnScrollBarReleased();

    DWORD m_dwStyle = 0;
    UINT m_nID = 0;
    CFont* m_pFont = nullptr;
    HDC m_hPaintDC = nullptr;
    bool m_bClassDoubleClicks = true;
    // Set while DestroyWindow runs: the control's losing the focus then is no message of the window's.
    bool m_bDestroying = false;
    HCURSOR m_pClassCursor = nullptr;
    CurrentMessage* m_pCurrent = nullptr;
    // The client size the last WM_SIZE told.
    CSize m_lastClientSize{-1, -1};
    std::unique_ptr<ScrollState> m_pScroll;
    std::map<UINT, MessageHandler> m_handlers;
    std::map<UINT_PTR, int> m_timers;
    std::unique_ptr<class QTimer> m_pSizeMoveTimer;
    std::unique_ptr<class CHostedControl> m_pHosted;

    friend class CWndPreTranslator;
    friend class CHostedControl;
};

// Registers a window class: its cursor and whether it receives double clicks (CS_DBLCLKS). FALSE when a class of
// that name exists.
ZAQUI_EXPORT BOOL RegisterWindowClass(const QString& name, UINT style, HCURSOR cursor);
ZAQUI_EXPORT BOOL IsWindowClassRegistered(const QString& name);

// Shows a cursor over the window whose message is being handled; it stays until a handler sets another.
ZAQUI_EXPORT HCURSOR SetCursor(HCURSOR cursor);

// The widget that has the keyboard focus, and giving it to a widget (answers the previous one).
ZAQUI_EXPORT HWND GetFocus();
ZAQUI_EXPORT HWND SetFocus(HWND window);
// The active top-level window of the application, or null when none of its windows is active.
ZAQUI_EXPORT HWND GetActiveWindow();
// The deepest visible widget at a screen point, or null.
ZAQUI_EXPORT HWND WindowFromPoint(POINT point);
// The screen position of the last mouse message a window received, packed as a message's lParam packs a point.
ZAQUI_EXPORT DWORD GetMessagePos();
