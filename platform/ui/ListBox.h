#pragma once

#include "OwnerDraw.h"
#include "UiExport.h"
#include "Wnd.h"

class QListView;
class QPainter;
class QStyleOptionViewItem;

// List box styles.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;

// List box messages. Texts travel as QString pointers in lParam.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;

constexpr int LB_OKAY = 0;
constexpr int LB_ERR = -1;
constexpr int LB_ERRSPACE = -2;

// Notification codes of WM_COMMAND from a list box with LBS_NOTIFY.
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;

// A single-selection list box: items with a text and a pointer-sized data slot, shown, scrolled and navigated by a
// QListView that fills the window (its own vertical scroll bar with WS_VSCROLL, shown as needed, or always with
// LBS_DISABLENOSCROLL). The view is the window's control (SetControl): it takes the focus, and its keys, its mouse
// input on the rows and its focus changes reach the window first as messages, whose default processing hands them to
// the view. The window's own procedure (what Default() reaches) answers the LB_ messages that the member functions
// send and tells the parent LBN_SELCHANGE when the user changes the selection and LBN_DBLCLK on a double click (with
// LBS_NOTIFY); changes made by the program notify nobody.
// Owner-drawn lists measure their items through MeasureItem (each item when added with LBS_OWNERDRAWVARIABLE, once
// with LBS_OWNERDRAWFIXED) and paint them through DrawItem, on a context over the view's painter; Qt paints the
// others. The background is the brush the parent answers to WM_CTLCOLORLISTBOX. Client coordinates are the view's.
// Errors answer LB_ERR, or LB_ERRSPACE when an item cannot be stored. User-interface thread only.
class ZAQUI_EXPORT CListBox : public CWnd
{
public:
    static const QString windowClass;

    CListBox();
    ~CListBox() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int AddString(const QString& text);
    int InsertString(int index, const QString& text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetText(int index, QString& text) const;
    int GetTextLen(int index) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    void* GetItemDataPtr(int index) const;
    int SetItemDataPtr(int index, void* data);
    int GetCurSel() const;
    int SetCurSel(int select);
    int GetTopIndex() const;
    int SetTopIndex(int index);
    int GetItemRect(int index, LPRECT rect) const;
    int GetItemHeight(int index) const;
    int SetItemHeight(int index, UINT height);
    // The nearest item to a client point; `outside` tells whether the point lies outside every item.
    UINT ItemFromPoint(CPoint point, BOOL& outside) const;

    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measureItem);

    // The view that shows the items; it has the keyboard focus when the list box has it.
    QListView* GetListView() const;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;
    bool event(QEvent* event) override;

private:
    class View;
    class Delegate;

    bool OwnerDrawn() const { return (GetStyle() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
    bool Valid(int index) const;
    // The list box's own answer to an LB_ message.
    LRESULT ListMessage(UINT message, int index, LPARAM lParam);
    LRESULT Insert(int index, const QString& text);
    LRESULT Delete(int index);
    LRESULT SetCurrent(int index);
    LRESULT ItemFromPointMessage(LPARAM lParam) const;
    void Scroll(UINT code, int position);
    int DefaultItemHeight() const;
    int Height(int index) const;
    // The width rows are measured in: the window's, less the scroll bar that the rows so far make the view show. A
    // fixed-height list measures its rows once, as an empty list.
    int MeasureWidth() const;
    bool ScrollBarShown() const;
    void Notify(UINT code);
    void PaintBackground(QPainter& painter, const QRect& area);
    void PaintItem(QPainter* painter, const QStyleOptionViewItem& option, int index);

    View* m_pView = nullptr;
    bool m_bVerticalBar = false;
    int m_nItemHeight = 0;
    // Nonzero while the program changes the list: Qt's selection changes then notify nobody.
    int m_nProgramChanges = 0;
};
