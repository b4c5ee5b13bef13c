#pragma once

#include "PanelryExport.h"

#include "Wnd.h"

#include <QStringList>

class QScrollBar;

// The notice of the auto-complete edit (WM_USER + 1200): to the field's parent after each text change (wParam
// kACTextChanged) and after a completion was written into the field (kACCompleted); from the list to the field when
// an item is clicked (kACCompleted). lParam is the sender's control id.
constexpr UINT WM_AC_NOTIFY = WM_USER + 1200;
constexpr WPARAM kACCompleted = 0x100;
constexpr WPARAM kACTextChanged = 0x400;

// The drop-down list of the auto-complete edit: a borderless top-most window under the field that shows the search
// strings matching what was typed, at most 8 rows without scrolling, with a size grip in its bottom-right corner by
// which the user resizes it (that size is kept for later showings). It never takes the focus; moving over a row
// selects it, clicking one hands it to the field. It hides itself when the field's window moves, on a right click,
// Escape or any change of the application's activation. The window's one-pixel frame is drawn inside it: the client
// area of the rows starts one pixel in. User-interface thread only.
class PANELRY_EXPORT CACListWnd : public CWnd
{
public:
    // The control id of the list window.
    static constexpr UINT kListId = 1000;
    // Matching anywhere in an item (m_nMatchMode).
    static constexpr int kMatchAnywhere = 0x20;

    CACListWnd();
    ~CACListWnd() override;

    void Init(CWnd* field);
    void AddSearchString(const QString& text);
    // Empties the search list and the shown list.
    void RemoveAll();
    void SortSearchList();
    // Shows every search string.
    void CopyList();
    // Shows the search strings after `startAfter` (-1: all) that begin with `text` (anywhere in them with
    // kMatchAnywhere), the prefix character put before each and case ignored; -1 when nothing can be matched (no
    // field, a start past the list, an empty text), else 1. With `showOnly` the shown list is only shown again.
    int FindString(int startAfter, const QString& text, bool showOnly);
    // The index of the first search string after `startAfter` equal to `text` with case, or -1.
    int FindStringExact(int startAfter, const QString& text) const;
    // Shows the strings matching `text` as FindString does and selects the first; its row, or -1.
    int SelectString(const QString& text);
    bool SelectItem(int item);
    // The selected shown string, the first one when none is selected, empty when none is shown.
    QString GetString() const;
    // Moves the selection by a key (VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END; round at the ends) and
    // answers the string there.
    QString GetNextString(UINT key);
    bool GetText(int index, QString& text) const;
    bool EnsureVisible(int item, bool animate);
    void DrawItem(CDC* dc, long item, long width);
    // Case-blind comparison of whole strings, the order of both lists.
    static int CompareStringW(const QString& a, const QString& b);

    // The client area of the rows in window coordinates: the window less its frame.
    CRect ClientArea() const;
    BOOL IsListWindow() const { return m_hWnd != nullptr; }
    void Hide();

    QString m_strItem;
    QChar m_chPrefix;
    int32_t m_nMatchMode = 0;
    QStringList m_arrAll;
    QStringList m_arrShown;
    QScrollBar* m_wndScroll = nullptr;
    CRect m_rcUserSize;
    CRect m_rcOwnerWindow;
    CWnd* m_pField = nullptr;
    UINT_PTR m_nTimer = 0;
    int m_nTop = 0;
    int m_nShown = 0;
    int m_nRowHeight = 16;
    int m_nRows = 0;
    int m_nSel = -1;

protected:
    static void SortList(QStringList& list);
    // The shown row under a point of the window, or -1.
    int HitTest(CPoint point) const;
    void InvalidateAndScroll();
    void SetScroller();
    void SetPropW();
    int ScrollBarWidth() const;
    // HTBOTTOMRIGHT in the sizing corner of the window, HTCLIENT elsewhere.
    UINT OnNcHitTest(CPoint point) const;

    int OnCreate() override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnVScroll(UINT code, UINT position, QWidget* scrollBar) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    void OnShowWindow(BOOL show);
    void OnNcLButtonDown(UINT hitTest, CPoint screenPoint);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Steps 2 to 4 of showing the matches: size, place and show the window, or hide it when none match.
    void ShowMatches(int shownBefore);
    void ScrollTo(int top);
    void DrawSizeGrip(CDC* dc, const CRect& square);
    CRect OwnerWindowRect() const;

    bool m_bApplicationActive;
    bool m_bSizing = false;
    CPoint m_ptSizingStart;
    CSize m_sizeAtStart;
};
