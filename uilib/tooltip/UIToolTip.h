#pragma once

#include "PanelryExport.h"
#include "UIHtmlDrawer.h"
#include "UIImageRegistry.h"
#include "UIToolRegistry.h"
#include "UIToolTipInfo.h"

#include "Wnd.h"

#include <QPointer>
#include <QRegion>

#include <memory>
#include <set>
#include <vector>

class CxImage;
class QMenu;

// The library's rich tool-tip: a borderless top-most popup that shows a tip written in the tip markup on a painted
// background, with rounded corners, an anchor pointing at its point, a frame, partial transparency and fading. It
// shows the tips of registered tools (areas of windows, tool-bar buttons), of menu items, and help tips at a point the
// owner chooses; the owner passes its input messages to RelayEvent.
//
// Before each display the notify window gets WM_NOTIFY with TIPN_DISPLAY and an NMTIPDISPLAY record, and may change
// the point and the tip. Hyperlinks of message kind are sent to the window set with SetCallbackHyperlink.
//
// On X11 the window is a translucent override-redirect window: it is shaped by its region, and its transparency is
// its pixels' alpha, which the compositor blends over what lies beneath (without a compositor the tip shows opaque).
// Images that a tip text names by "handle" must be lent to the tool-tip with AddImage first.
// User-interface thread only.
class PANELRY_EXPORT CUIToolTip : public CWnd
{
public:
    using ImageHandle = CUIImageRegistry::Handle;

    static const QString kClassName;

    CUIToolTip();
    ~CUIToolTip() override;

    // Creates the window for `owner`, with balloon or plain sizes; FALSE when the window cannot be made.
    BOOL Create(CWnd* owner, BOOL balloon = TRUE);
    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    static QString GetVersionC();
    static int GetVersionI();

    // Settings; each holds from the next display on.
    void SetColorBk(COLORREF begin, COLORREF middle, COLORREF end);
    void SetColorBk(COLORREF begin, COLORREF end);
    void SetColorBk(COLORREF color);
    void SetEffectBk(UINT effect, BYTE granularity = 0);
    // Takes the brush when width and height are both nonzero; otherwise only removes the border.
    void SetBorder(std::unique_ptr<CBrush> brush, int width = 1, int height = 1);
    void SetBorder(COLORREF color, int width = 1, int height = 1);
    void HideBorder();
    // 0 (opaque) to 100 (invisible); larger values are ignored.
    void SetTransparency(BYTE transparency);
    BYTE GetTransparency() const { return m_nTransparencyBk; }
    void SetDirection(UINT direction) { m_nDirection = direction; }
    UINT GetDirection() const { return m_nDirection; }
    void SetBehaviour(UINT behaviour) { m_nBehaviour = behaviour; }
    UINT GetBehaviour() const { return m_nBehaviour; }
    // TipDelayAutoPop, TipDelayInitial, TipDelayFadeIn, TipDelayFadeOut in milliseconds; TipDelayAnimation (re)starts
    // the animation timer, or stops it with 0, and reads as 0.
    void SetDelayTime(DWORD type, UINT time);
    UINT GetDelayTime(DWORD type) const;
    void SetSize(int index, int value);
    int GetSize(int index) const;
    void SetDefaultSizes(BOOL balloon = TRUE);
    void SetMaxTipWidth(int width);
    void SetNotify(HWND window);
    // The owner window is the notify window when `notify` is set.
    void SetNotify(BOOL notify = TRUE);
    BOOL IsNotify() const { return m_hNotify != nullptr; }
    // Without hyperlinks the tip is not repainted when the mouse moves over them.
    void EnableHyperlink(BOOL enable = TRUE) { m_bHyperlinks = enable != FALSE; }
    void SetCallbackHyperlink(HWND window, UINT message, LPARAM lParam = 0);
    void EnableEscapeSequences(BOOL enable);
    void SetImageList(HBITMAP bitmap, int width, int height, int count, COLORREF mask = RGB(255, 0, 255));
    void SetImageList(UINT bitmapId, int width, int height, int count, COLORREF mask = RGB(255, 0, 255));
    // The style sheet; a null text sets the default one.
    void SetCssStyles(const QString& styles = QString());
    // The style sheet from a string resource of the program, or of an already loaded module.
    void SetCssStyles(UINT resourceId, const QString& moduleFileName = QString());
    QString GetCssStyles() const;
    void SetTextStyle(const QString& style, const QString& declarations);
    void SetDebugMode(BOOL debug = TRUE) { m_bDebug = debug != FALSE; }
    void MenuToolPosition(UINT position) { m_nMenuPosition = position; }
    UINT GetMenuToolPosition() const { return m_nMenuPosition; }

    // Lends an image to tip texts: "<ximage handle=N>" (and the "handle" of "bmp" and "icon") names it by the number
    // returned. The caller keeps the image alive until it takes it back with RemoveImage or the tool-tip goes.
    ImageHandle AddImage(const CxImage* image);
    void RemoveImage(ImageHandle handle);
    // The image lent under the number, or null when none is.
    const QImage* FindImage(ImageHandle handle) const;

    // Tools, keyed by window; a null rectangle makes a tool covering the whole window.
    void AddTool(QWidget* window, const tagUITOOLTIP_INFO& info);
    void AddTool(QWidget* window, const QString& text, const CRect* rect = nullptr, UINT id = 0);
    void AddTool(QWidget* window, UINT textId, const CRect* rect = nullptr, UINT id = 0);
    void AddTool(QWidget* window, const QString& text, ImageHandle icon, const CRect* rect, UINT id);
    void AddTool(QWidget* window, UINT textId, ImageHandle icon, const CRect* rect, UINT id);
    void AddTool(QWidget* window, const QString& text, UINT iconId, const CSize& size, const CRect* rect, UINT id);
    void AddTool(QWidget* window, UINT textId, UINT iconId, const CSize& size, const CRect* rect, UINT id);
    void AddTool(QWidget* window, const QString& text, UINT bitmapId, COLORREF mask, const CSize& size,
                 const CRect* rect, UINT id);
    BOOL GetToolInfo(tagUITOOLTIP_INFO& info, QWidget* window, UINT id = 0) const;
    BOOL GetToolInfo(tagUITOOLTIP_INFO& info, QWidget* window, const CRect& rect) const;
    void UpdateTipText(const QString& text, QWidget* window, UINT id = 0);
    void SetToolRect(QWidget* window, UINT id, const CRect& rect);
    void RemoveTool(QWidget* window, const CRect* rect = nullptr);
    void DelTool(QWidget* window, UINT id = 0);
    void RemoveAllTools();
    // The bar's buttons (its child controls with a control id) get tips from part 1 of their command's string; the
    // bar's own Qt tool-tips are turned off.
    void AddToolBar(QWidget* toolBar);

    // The tool window under a point in the owner's client coordinates, with its record; null when there is none.
    HWND FindTool(const CPoint& point, tagUITOOLTIP_INFO& info) const;

    // Help tips, at a point in screen coordinates; they stay until hidden.
    void ShowHelpTooltip(const CPoint& point, tagUITOOLTIP_INFO info);
    void ShowHelpTooltip(const CPoint& point, const QString& text, ImageHandle icon = 0);
    void ShowHelpTooltip(const CPoint& point, UINT textId, ImageHandle icon = 0);
    void ShowHelpTooltip(const CPoint& point, const QString& text, UINT iconId, const CSize& size);
    void ShowHelpTooltip(const CPoint& point, UINT textId, UINT iconId, const CSize& size);

    // Menu tips: the owner forwards the selection of a menu item (its command id, MF_ flags and menu) and the idle
    // notice of a running menu.
    void OnMenuSelect(UINT itemId, UINT flags, QMenu* menu);
    void OnEnterIdle(UINT reason, QWidget* window);
    // The popup menu on the screen, or null.
    static QMenu* GetRunningMenuWnd();

    // The owner passes every input message of its message loop here; answers 0.
    BOOL RelayEvent(MSG* msg);
    // Starts hiding the tip (fading out when a fade-out delay is set).
    void HideTooltip();
    BOOL IsVisible() const;
    BOOL IsCursorOverTooltip() const;
    TipShowState GetShowState() const { return m_nShowState; }

    // The debug tip's cells and values.
    static QString GetMaxDebugString(const QString& value);
    static QString CreateDebugCell(const QString& name, const QString& value);
    QString GetDebugInfoTool(const CPoint& point) const;

protected:
    // Frames the window region with the border brush, width and height.
    virtual void OnDrawBorder(CDC* dc, const QRegion& region);
    // Paints the tip at a transparency: into `dc` during a paint, or with null at once into the window.
    virtual void OnRedrawTooltip(CDC* dc, int transparency);

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ToolWindowState
    {
        HWND window = nullptr;
        TooltipType type = TipTypeTool;
        tagUITOOLTIP_INFO tool;
    };

    void SetNewTooltip(HWND window, const tagUITOOLTIP_INFO& info, BOOL withDelay, TooltipType type);
    void DisplayTooltip();
    void PrepareDisplayTooltip();
    void CompleteFromGlobals(tagUITOOLTIP_INFO& info) const;
    void SendNotify(CPoint* point);
    void PaintBackgroundBitmap(const tagUITOOLTIP_INFO& info);
    void HideStep();
    void FadeInStep();
    void FadeOutStep();
    void Pop();
    void SetAutoPopTimer(const tagUITOOLTIP_INFO& info);
    void ForgetDisplayedTool();
    void FreeResources();
    LRESULT OnRepaintWindow();
    void OnActivateApp(BOOL active);
    void OnRelayMouseMove(const CPoint& screenPoint);
    void OnRelayButtonDown(const MSG& msg);

    HWND GetWndFromPoint(const CPoint& screenPoint, tagUITOOLTIP_INFO& info, bool check) const;
    bool FindToolAt(HWND window, const CPoint& screenPoint, tagUITOOLTIP_INFO& info) const;
    HWND FindToolBarItem(const CPoint& screenPoint, tagUITOOLTIP_INFO& info) const;
    void WatchWindow(QWidget* window);
    CPoint OwnerToScreen(const CPoint& point) const;
    CPoint ScreenToOwner(const CPoint& point) const;
    static CRect VirtualScreen();
    static QString ToolString(UINT id);
    static QString IconCell(const QString& image, const QString& text);

    CUIHtmlDrawer m_drawer;
    QPointer<CWnd> m_pOwner;
    QMetaObject::Connection m_ownerDestroyed;
    HWND m_hNotify = nullptr;
    bool m_bHyperlinks = true;
    bool m_bDebug = false;

    CPoint m_ptShow;
    ToolWindowState m_current;
    ToolWindowState m_displayed;
    bool m_bPending = false;
    bool m_bPendingDelay = false;
    TipShowState m_nShowState = TipHidden;
    int m_nTransparency = 0;
    // The transparency of a paint asked for at once; -1 while the window system asks for one.
    int m_nRedrawTransparency = -1;

    COLORREF m_crBegin;
    COLORREF m_crMid;
    COLORREF m_crEnd;
    UINT m_nEffect = 0;
    BYTE m_nGranularity = 0;
    UINT m_nDirection = TipDirAboveLeft;
    UINT m_nBehaviour = 0;
    UINT m_nStyles = 0;
    BYTE m_nTransparencyBk = 0;

    std::unique_ptr<CBrush> m_pBorderBrush;
    int m_nBorderWidth = 0;
    int m_nBorderHeight = 0;

    UINT m_nDelayAutoPop = 5000;
    UINT m_nDelayInitial = 500;
    UINT m_nDelayFadeIn = 0;
    UINT m_nDelayFadeOut = 0;

    TipSizes m_nSizes{};
    UINT m_nMenuPosition = 0;

    CRect m_rcText;
    CRect m_rcBody;
    CRect m_rcWindow;
    UINT m_nChosenDirection = 0;
    QRegion m_rgnWindow;
    QImage m_bmpBackground;

    CUIToolRegistry m_tools;
    std::set<QWidget*> m_watchedWindows;
    std::vector<QPointer<QWidget>> m_toolBars;
};
