#pragma once

#include "Messages.h"
#include "RowOrder.h"
#include "UiExport.h"
#include "WinDef.h"

#include <QTreeWidget>

#include <unordered_map>
#include <vector>

// List view styles.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;

// List view messages; texts travel as QString pointers in lParam.
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;

// Flags of GetNextItem and item states.
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;

// Notification codes of WM_NOTIFY from a list view.
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_KEYDOWN = static_cast<UINT>(-155);
constexpr UINT LVN_ITEMACTIVATE = static_cast<UINT>(-114);

// Column alignment.
constexpr int LVCFMT_LEFT = 0;

// The record of a list view's WM_NOTIFY: the header, then the row and column concerned (-1 for none).
struct NMLISTVIEW
{
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = -1;
    UINT uNewState = 0;
    UINT uOldState = 0;
};

// The report view of a list: rows of texts under a header of columns, each row with a pointer-sized data slot.
// A thin shell over Qt's tree widget used as a flat list. With group view on, the rows of a group are shown under
// its header row, groups in the order they were inserted; row indexes stay those of the rows themselves, whatever
// group shows them. It answers the LVM_ messages through SendMessage and tells
// its parent window (WM_NOTIFY with an NMLISTVIEW) NM_CLICK and NM_RCLICK for a left and a right click, with the row
// under the mouse, LVN_ITEMACTIVATE for a row activated (double click or Enter), LVN_KEYDOWN after a key press, with
// the focused row, and LVN_ITEMCHANGED when the selected row changes.
// Inserting, deleting and regrouping a row, and finding a row's index or the row at an index, take O(log n) time
// (rows appended: O(1) amortised), besides what Qt's own model takes; a row placed inside a group in group view
// searches its group's rows by index, O(log² n). A row inserted with its group is shown in it at once, one change of
// Qt's model, where a row regrouped after its insertion makes three. User-interface thread only.
class ZAQUI_EXPORT CListCtrl : public QTreeWidget
{
public:
    explicit CListCtrl(QWidget* parent = nullptr);
    ~CListCtrl() override;

    // Places the list in `parent` at `rect` with control id `id`.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);

    int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = -1);
    int GetColumnWidth(int column) const;
    // The new row's index (rows after it move down), or -1.
    int InsertItem(int item, const QString& text);
    // The same, the row shown straight in the group `groupId` (ungrouped when there is no such group).
    int InsertItem(int item, const QString& text, int groupId);
    BOOL SetItemText(int item, int subItem, const QString& text);
    QString GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    // The first row after `start` with the flags' state (LVNI_SELECTED), or -1; a start of -1 searches from the top.
    int GetNextItem(int start, UINT flags) const;
    // Selects or focuses the row (LVIS_SELECTED, LVIS_FOCUSED in `mask`).
    BOOL SetItemState(int item, UINT state, UINT mask);
    BOOL EnsureVisible(int item, BOOL partialOK);

    // Adds a group with its header text at `index` among the groups (-1 or past the end: last); answers its index.
    int InsertGroup(int index, int groupId, const QString& header);
    int EnableGroupView(BOOL enable);
    BOOL IsGroupViewEnabled() const { return m_bGroupView; }
    // Puts the row into the group (-1: none); FALSE when either is missing.
    BOOL SetItemGroupId(int item, int groupId);
    int GetItemGroupId(int item) const;
    // The header text of a group, or empty.
    QString GetGroupHeader(int groupId) const;
    // The group that shows a row, or -1: the id of the header row above it in group view.
    int GroupShowing(int item) const;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Row;

    void Notify(UINT code, int item);
    Row* RowAt(int item) const;
    int IndexOf(const QTreeWidgetItem* item) const;
    int FirstSelected() const;
    QTreeWidgetItem* GroupHeader(int groupId) const;
    int HeadersShown() const;
    // How many rows shown under `parent` (null: the top level) come before the row at `item`.
    int RowsBefore(const QTreeWidgetItem* parent, int item) const;
    // Shows the row under its group's header in group view, else at the top level, after the rows before it.
    void Show(Row* row);
    // Takes the row out of the view, keeping it.
    void Hide(Row* row);
    // Takes every row and header out of the view.
    void HideAll();
    void ShowHeaders();
    void SpanGroupHeaders();

    CRowOrder m_order;
    std::vector<QTreeWidgetItem*> m_groups;
    std::unordered_map<int, QTreeWidgetItem*> m_groupsById;
    bool m_bGroupView = false;
};
