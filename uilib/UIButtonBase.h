#pragma once

#include "PanelryExport.h"

#include "Button.h"
#include "Icon.h"
#include "Menu.h"
#include "ToolTipCtrl.h"

// The base of the owner-drawn buttons. A push button or check box becomes owner-drawn when it is created or
// subclassed; the button then keeps its states, lights up while the pointer is over it, carries a tool tip, opens
// a link or a popup menu when clicked, and paints itself through a memory DC in five steps: background (or a copy
// of the parent's background), border, icon, bitmap and text. The base draws only the border; subclasses draw the
// rest. It owns the bitmaps, masks, icons and popup menu it holds. Links open only with the desktop's handler for
// web and mail addresses (http, https, mailto). User-interface thread only.
class PANELRY_EXPORT CUIButtonBase : public CButton
{
public:
    // Second bitmaps for SetBitmaps that stand for a darker or a grey copy of the first.
    static const HBITMAP kDarkerBitmap;
    static const HBITMAP kGrayBitmap;

    CUIButtonBase();
    ~CUIButtonBase() override;

    // The button takes over both bitmaps. 0; 1 when a bitmap's size cannot be read; 2 when a mask cannot be made;
    // after a failure the button holds no image.
    DWORD SetBitmaps(HBITMAP bitmap1, COLORREF transparent1, HBITMAP bitmap2 = nullptr, COLORREF transparent2 = 0);
    // Bitmap resources; a second id of -3 or -2 asks for the darker or grey copy, 0 for none.
    DWORD SetBitmaps(int bitmapId1, COLORREF transparent1, int bitmapId2 = 0, COLORREF transparent2 = 0);
    DWORD SetBtnCursor(int cursorId = 0, BOOL repaint = TRUE);
    // A null text clears the link; at most 259 characters are kept.
    DWORD SetURL(const QString& url);
    DWORD SetMenuCallback(HWND window, UINT message, LPARAM value = 0);
    // A null text does nothing.
    void SetTooltipText(const QString& text, BOOL activate = TRUE);
    void SetTooltipText(int textId, BOOL activate = TRUE);
    void ActivateTooltip(BOOL activate = TRUE);
    DWORD EnableBalloonTooltip();
    DWORD SetAlwaysTrack(BOOL always = TRUE);
    DWORD SetCheck(int check, BOOL repaint = TRUE);
    int GetCheck() const { return m_nChecked; }
    BOOL GetDefault() const { return m_bDefault; }
    DWORD DrawBorder(BOOL enable = TRUE, BOOL repaint = TRUE);
    DWORD DrawFlatFocus(BOOL flatFocus, BOOL repaint = TRUE);
    void DrawTransparent(BOOL repaint = FALSE);
    // Takes the background copy from `dc`, a context of the parent's client area; 5 when the button is not
    // transparent or no context is given.
    DWORD SetBk(CDC* dc);
    void SizeToContent();
    DWORD SetDefaultColors(BOOL repaint = TRUE);
    DWORD OffsetColor(BYTE index, short shade, BOOL repaint = TRUE);

    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

    virtual DWORD OnDrawBackground(CDC* dc, CRect* rect);
    virtual DWORD OnDrawBorder(CDC* dc, CRect* rect);
    virtual void DrawTheIcon(CDC* dc, BOOL hasTitle, RECT* item, CRect* caption, BOOL pressed, BOOL disabled);
    virtual void DrawTheBitmap(CDC* dc, BOOL hasTitle, RECT* item, CRect* caption, BOOL pressed, BOOL disabled);
    virtual void DrawTheText(CDC* dc, const QString& text, RECT* item, CRect* caption, BOOL pressed, BOOL disabled);

protected:
    struct IconSlot
    {
        HICON hIcon = nullptr;
        DWORD dwWidth = 0;
        DWORD dwHeight = 0;
    };
    struct BitmapSlot
    {
        HBITMAP hBitmap = nullptr;
        DWORD dwWidth = 0;
        DWORD dwHeight = 0;
        HBITMAP hMask = nullptr;
        COLORREF crTransparent = 0;
    };
    struct MenuNotify
    {
        HWND hWnd = nullptr;
        UINT nMessage = 0;
        LPARAM lParam = 0;
    };

    void PreSubclassWindow() override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    void OnKillFocus(QWidget* newWindow) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnSysColorChange() override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnEnable(BOOL enable) override;
    void OnCancelMode() override;
    UINT OnGetDlgCode() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    // The reflected click; answers FALSE so the parent hears of it too.
    BOOL OnClicked();

    // A colour with each of red, green and blue reduced by `factor` (above 0, at most 1), else unchanged.
    static COLORREF DarkenColor(COLORREF color, double factor);
    // New owned copies; null when one cannot be made.
    HICON CreateDarkerIcon(HICON icon);
    HICON CreateGrayscaleIcon(HICON icon);
    HBITMAP CreateDarkerBitmap(HBITMAP bitmap, DWORD width, DWORD height, COLORREF transparent);
    HBITMAP CreateGrayscaleBitmap(HBITMAP bitmap, DWORD width, DWORD height, COLORREF transparent);

    BOOL m_bHover = FALSE;
    BOOL m_bTransparent = FALSE;
    BOOL m_bPressed = FALSE;
    BOOL m_bFocused = FALSE;
    BOOL m_bDisabled = FALSE;
    BOOL m_bDefault = FALSE;
    BOOL m_bCheckBox = FALSE;
    BOOL m_bShowBorder = TRUE;
    BOOL m_bFlatFocus = FALSE;
    HWND m_hMenuOwner = nullptr;
    BOOL m_bMenuOpen = FALSE;
    // Owned: destroyed with the button.
    HMENU m_hPopupMenu = nullptr;
    HCURSOR m_hButtonCursor = nullptr;
    CToolTipCtrl m_tip;
    CDC m_dcBk;
    CBitmap m_bmpBk;
    CBitmap* m_pbmpOldBk = nullptr;
    BOOL m_bTrackAlways = TRUE;
    int m_nChecked = 0;
    DWORD m_dwTipStyle = 0;
    QString m_szLink;
    // Owned images: slot 0 is painted, slot 1 holds its darker or grey variant.
    IconSlot m_csIcons[2];
    BitmapSlot m_csBitmaps[2];
    MenuNotify m_menuNotify;

private:
    void CancelHover();
    void InitToolTip();
    void CancelBk();
    void PaintBk(CDC* dc);
    void FreeResources();
    void OpenLink() const;
    static HBITMAP CreateBitmapMask(HBITMAP source, COLORREF transparent);
};
