#pragma once

#include "ImageList.h"
#include "UiExport.h"
#include "Wnd.h"

// Item fields that a TCITEM carries (its mask).
constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_PARAM = 0x0008;

// Hit-test results: on the image, on the label, anywhere on the item.
constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEMICON = 0x0002;
constexpr UINT TCHT_ONITEMLABEL = 0x0004;
constexpr UINT TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;

// Notification codes of WM_NOTIFY from a tab control: the selection is about to change (answering TRUE keeps it),
// the selection has changed.
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);

// One tab: its label, its image's index in the control's image list (-1 for none) and a pointer-sized data slot.
struct TCITEM
{
    UINT mask = 0;
    QString pszText;
    int iImage = -1;
    LPARAM lParam = 0;
};

struct TCHITTESTINFO
{
    POINT pt{};
    UINT flags = 0;
};

// A strip of tabs along the top of the control, one row, left to right in index order, and the display area below
// them where the owner shows the selected tab's page; a QTabBar lays the tabs out and paints them. Each tab is as wide
// as its image and label need. A left button press on a tab selects it, telling the parent TCN_SELCHANGING (which may
// refuse) and then TCN_SELCHANGE; a right button release tells NM_RCLICK. Choosing by code (SetCurSel) tells nothing.
// The tab bar paints in the default processing of WM_PAINT (what Default() reaches), so a subclass that paints itself
// draws in its place and keeps the geometry. User-interface thread only.
class ZAQUI_EXPORT CTabCtrl : public CWnd
{
public:
    static const QString windowClass;

    CTabCtrl();
    ~CTabCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Inserts before `item` (past the end: appends); answers the new tab's index, or -1.
    int InsertItem(int item, const TCITEM* tab);
    int InsertItem(int item, const QString& text, int image = -1, LPARAM data = 0);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    // Copies the fields of the item's mask.
    BOOL GetItem(int item, TCITEM* tab) const;
    BOOL SetItem(int item, const TCITEM* tab);

    // The selected tab, or -1; SetCurSel answers the previous one, or -1 for an index out of range.
    int GetCurSel() const { return m_selected; }
    int SetCurSel(int item);

    BOOL GetItemRect(int item, LPRECT rect) const;
    // The tab under a point in client coordinates, or -1; `info->flags` says on which part of it.
    int HitTest(TCHITTESTINFO* info) const;
    // Turns a window rectangle into its display area (larger FALSE), or a display area into the window rectangle
    // that holds it (larger TRUE).
    void AdjustRect(BOOL larger, LPRECT rect) const;

    CImageList* SetImageList(CImageList* images);
    CImageList* GetImageList() const { return m_pImages; }

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class TabBar;

    TabBar* Bar() const;
    void ShowImage(int item);
    void ShowSelection();
    void SelectByUser(int item);
    LRESULT Notify(UINT code);

    int m_selected = -1;
    CImageList* m_pImages = nullptr;
};
