#pragma once

#include "PanelryExport.h"
#include "VistaListControl.h"

#include "Dialog.h"

#include <initializer_list>

class CxImage;

// The base of the larger windows: the navigation list along the left edge, a header with title, description and
// an optional 32-pixel icon, the current page right of the list and below the header, and a grey strip 50 pixels
// high for the buttons. A subclass fills the list, switches pages on the list's selection notice (setting m_pPage,
// m_strTitle, m_strDescription and perhaps m_pIcon, which the window owns) and places its buttons.
class PANELRY_EXPORT CUIWin7Window : public CDialog
{
public:
    CUIWin7Window();
    CUIWin7Window(const QString& templateName, CWnd* parent);
    CUIWin7Window(UINT templateId, CWnd* parent);
    ~CUIWin7Window() override;

    void DoDataExchange(CDataExchange* dataExchange) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

    // The page area: left, top, width and height.
    struct PageArea
    {
        int32_t left;
        int32_t top;
        int32_t width;
        int32_t height;
    };

protected:
    void OnDestroy() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    void OnExitSizeMove() override;
    HBRUSH OnCtlColor(CDC* dc, QWidget* control, UINT kind) override;

    // The window's own control with that id, or null: a page's control with the same id is none of the window's.
    QWidget* OwnControl(UINT id) const;
    // The dialog template makes the window's own controls anew at each creation: the old ones with these ids leave
    // now, unseen and without their ids, and are deleted once the event that closed the window is over.
    void DiscardOwnControls(std::initializer_list<UINT> ids);

    CBrush m_brushBackground;
    COLORREF m_colorTitle = 0x7C5E2D;
    CFont m_fontTitle;
    COLORREF m_colorDescription = 0x8B8B8B;
    CFont m_fontDescription;
    CPen m_penLine;
    // Owned: deleted when the window is destroyed.
    CxImage* m_pIcon = nullptr;
    PageArea m_rcPage{0, 0, 0, 0};
    BOOL m_bSizing = FALSE;
    BOOL m_bNoNavigation = FALSE;
    BOOL m_bNoMinSize = FALSE;
    // The current page; not owned.
    CWnd* m_pPage = nullptr;
    QString m_strTitle;
    QString m_strDescription;
    CVistaListControl m_wndNavigation;

private:
    int HeaderLeft() const;
};
