/*
 * Implements the report list over a QTreeWidget. Every Row is held in m_order, and only m_order
 * decides row indexes; the tree widget just displays the rows. With group view off, the rows sit
 * flat at the top level. In group view they sit under group header items, which take the first
 * top-level positions, ahead of the ungrouped rows. Show and Hide turn a row's index into its
 * position among its parent's children through RowsBefore, so a row must be in m_order before Show
 * and must still be there when Hide runs. Qt signals and the mouse and key overrides feed Notify.
 */
#include "ListCtrl.h"

#include "Wnd.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Rows carry this type and group headers keep the default one, so IndexOf answers -1 for a header.
constexpr int kRowType = QTreeWidgetItem::UserType + 1;

} // namespace

// A row: its texts in the tree widget's item, its place in the list's order, its data and its group.
class CListCtrl::Row : public QTreeWidgetItem, public CRowOrder::Node
{
public:
    Row() : QTreeWidgetItem(kRowType) {}

    DWORD_PTR data = 0;
    // Stays -1 (ungrouped) unless a header with the id existed when the row was inserted or
    // regrouped.
    int groupId = -1;
};

// Makes the tree look like a flat list with no columns until InsertColumn. A selection change
// reports the first selected row, or -1 when none is left. An activated header reports -1.
CListCtrl::CListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setColumnCount(0);
    setIndentation(0);
    header()->setStretchLastSection(false);
    QObject::connect(this, &QTreeWidget::itemSelectionChanged, this,
                     [this] { Notify(LVN_ITEMCHANGED, FirstSelected()); });
    QObject::connect(this, &QTreeWidget::itemActivated, this,
                     [this](QTreeWidgetItem* row) { Notify(LVN_ITEMACTIVATE, IndexOf(row)); });
}

CListCtrl::~CListCtrl()
{
    // Headers in the tree are deleted by the tree widget. Only headers out of the view, as with
    // group view off, are deleted here.
    for (QTreeWidgetItem* group : m_groups)
        if (group->treeWidget() == nullptr)
            delete group;
}

// Of the style bits, only LVS_SINGLESEL and WS_VISIBLE are read. The answer is always TRUE.
BOOL CListCtrl::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    setParent(parent);
    setSelectionMode((style & LVS_SINGLESEL) != 0 ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    CWnd::SetDlgCtrlID(this, id);
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

// The old labels are gathered, the heading is put in at the clamped place and all labels are set
// again. For example, column 7 with 3 columns becomes column 3. The format is ignored and a
// negative width keeps Qt's width.
int CListCtrl::InsertColumn(int column, const QString& heading, int, int width)
{
    const int columns = columnCount();
    const int at = column < 0 || column > columns ? columns : column;
    QStringList labels;
    for (int index = 0; index < columns; ++index)
        labels << headerItem()->text(index);
    labels.insert(at, heading);
    setColumnCount(columns + 1);
    setHeaderLabels(labels);
    if (width >= 0)
        setColumnWidth(at, width);
    // Changing the column count clears the headers' spanning, so it is set again.
    SpanGroupHeaders();
    return at;
}

int CListCtrl::GetColumnWidth(int column) const
{
    return columnWidth(column);
}

// Callers treat a null answer as an index out of range.
CListCtrl::Row* CListCtrl::RowAt(int item) const
{
    return static_cast<Row*>(m_order.At(item));
}

int CListCtrl::IndexOf(const QTreeWidgetItem* item) const
{
    if (item == nullptr || item->type() != kRowType)
        return -1;
    return m_order.IndexOf(static_cast<const Row*>(item));
}

QTreeWidgetItem* CListCtrl::GroupHeader(int groupId) const
{
    const auto found = m_groupsById.find(groupId);
    return found != m_groupsById.end() ? found->second : nullptr;
}

int CListCtrl::HeadersShown() const
{
    return m_bGroupView ? static_cast<int>(m_groups.size()) : 0;
}

// The rows under one parent are shown in the order of their indexes, so a binary search over them finds the place;
// a row appended is compared with the last one only.
int CListCtrl::RowsBefore(const QTreeWidgetItem* parent, int item) const
{
    // At the top level in group view, the headers come first and are skipped.
    const int offset = parent != nullptr ? 0 : HeadersShown();
    const int count = (parent != nullptr ? parent->childCount() : topLevelItemCount()) - offset;
    const auto sibling = [&](int position) {
        return IndexOf(parent != nullptr ? parent->child(position) : topLevelItem(offset + position));
    };
    // A parent with no rows answers 0. A row whose index exceeds the last sibling's goes after all
    // of them.
    if (count <= 0 || sibling(count - 1) < item)
        return std::max(count, 0);
    // Finds the first sibling whose index is not below `item`. For example, siblings 2, 5, 9 and
    // item 6: middle 1 holds 5, so low becomes 2 and the answer is 2.
    int low = 0;
    int high = count - 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (sibling(middle) < item)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void CListCtrl::Show(Row* row)
{
    const int item = m_order.IndexOf(row);
    // With group view off, the top level mirrors m_order exactly, so the index is the position.
    if (!m_bGroupView) {
        insertTopLevelItem(item, row);
        return;
    }
    if (QTreeWidgetItem* header = GroupHeader(row->groupId)) {
        header->insertChild(RowsBefore(header, item), row);
        return;
    }
    // Ungrouped rows in group view go after all headers.
    insertTopLevelItem(HeadersShown() + RowsBefore(nullptr, item), row);
}

void CListCtrl::Hide(Row* row)
{
    // A row not in the tree has nothing to take out.
    if (row->treeWidget() == nullptr)
        return;
    const int item = m_order.IndexOf(row);
    QTreeWidgetItem* parent = row->parent();
    if (!m_bGroupView) {
        // Correct only while the row still has its index in m_order, which is why callers Hide
        // before Remove.
        takeTopLevelItem(item);
        return;
    }
    // The row itself is among the siblings, so the search lands on its own position.
    const int position = RowsBefore(parent, item);
    if (parent != nullptr)
        parent->takeChild(position);
    else
        takeTopLevelItem(HeadersShown() + position);
}

// Nothing is deleted. Headers are emptied first, then the top level gives up headers and ungrouped
// rows alike.
void CListCtrl::HideAll()
{
    for (QTreeWidgetItem* group : m_groups)
        group->takeChildren();
    invisibleRootItem()->takeChildren();
}

void CListCtrl::ShowHeaders()
{
    // Called only right after HideAll, so the headers take the first top-level positions in
    // m_groups order. They are expanded so their rows show.
    addTopLevelItems(QList<QTreeWidgetItem*>(m_groups.begin(), m_groups.end()));
    for (QTreeWidgetItem* group : m_groups)
        group->setExpanded(true);
    SpanGroupHeaders();
}

int CListCtrl::InsertItem(int item, const QString& text)
{
    return InsertItem(item, text, -1);
}

// A negative index fails, and an index past the end appends. For example, item 10 in a 4-row list
// becomes row 4. An unknown group id leaves the row ungrouped.
int CListCtrl::InsertItem(int item, const QString& text, int groupId)
{
    if (item < 0)
        return -1;
    const int at = std::min(item, GetItemCount());
    auto* row = new Row;
    row->setText(0, text);
    if (GroupHeader(groupId) != nullptr)
        row->groupId = groupId;
    // Enters m_order first, because Show reads the row's index from there.
    m_order.Insert(at, row);
    Show(row);
    return at;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const QString& text)
{
    Row* row = RowAt(item);
    // With no columns yet, column 0 still takes text.
    if (row == nullptr || subItem < 0 || subItem >= std::max(columnCount(), 1))
        return FALSE;
    {
        // Qt's notice of the change looks the row up in its parent's rows from the end, which costs a row inserted
        // near the top the whole list; the list repaints its visible rows instead.
        const QSignalBlocker quiet(model());
        row->setText(subItem, text);
    }
    viewport()->update();
    return TRUE;
}

QString CListCtrl::GetItemText(int item, int subItem) const
{
    const Row* row = RowAt(item);
    return row != nullptr ? row->text(subItem) : QString();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    Row* row = RowAt(item);
    if (row == nullptr)
        return FALSE;
    row->data = data;
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    const Row* row = RowAt(item);
    return row != nullptr ? row->data : 0;
}

BOOL CListCtrl::DeleteItem(int item)
{
    Row* row = RowAt(item);
    if (row == nullptr)
        return FALSE;
    // Hide must come before Remove, since it finds the row by its index.
    Hide(row);
    m_order.Remove(row);
    delete row;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    // The rows are gathered before Clear empties m_order and taken out of the tree before they are
    // deleted. The headers survive and come back in group view.
    std::vector<Row*> rows;
    rows.reserve(static_cast<size_t>(GetItemCount()));
    for (CRowOrder::Node* node = m_order.At(0); node != nullptr; node = m_order.Next(node))
        rows.push_back(static_cast<Row*>(node));
    HideAll();
    m_order.Clear();
    for (Row* row : rows)
        delete row;
    if (m_bGroupView)
        ShowHeaders();
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    return m_order.Size();
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    // Only the current row counts, and only if its index is above `start` (any row when start is
    // -1). With LVNI_SELECTED it must also be selected.
    if ((flags & LVNI_FOCUSED) != 0) {
        const QTreeWidgetItem* focused = currentItem();
        const int item = IndexOf(focused);
        const bool selectedEnough = (flags & LVNI_SELECTED) == 0 || (focused != nullptr && focused->isSelected());
        return item > start && selectedEnough ? item : -1;
    }
    if ((flags & LVNI_SELECTED) == 0) {
        // Without flags, the next index is answered. For example, start -1 gives 0 when the list
        // has rows.
        const int next = std::max(start + 1, 0);
        return next < GetItemCount() ? next : -1;
    }
    // A start of -1 (or below) answers the lowest selected index.
    if (start < 0)
        return FirstSelected();
    int item = start + 1;
    for (const CRowOrder::Node* node = m_order.At(item); node != nullptr; node = m_order.Next(node), ++item)
        if (static_cast<const Row*>(node)->isSelected())
            return item;
    return -1;
}

// The selection is kept as ranges of rows under one parent, each in the order of their indexes: the first selected
// row of each range is its smallest.
int CListCtrl::FirstSelected() const
{
    int first = -1;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        for (int at = range.top(); at <= range.bottom(); ++at) {
            const QTreeWidgetItem* row = itemFromIndex(model()->index(at, 0, range.parent()));
            const int item = IndexOf(row);
            // Headers and unselected rows are skipped.
            if (item >= 0 && row->isSelected()) {
                first = first < 0 ? item : std::min(first, item);
                break;
            }
        }
    }
    return first;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    Row* row = RowAt(item);
    if (row == nullptr)
        return FALSE;
    // NoUpdate moves the current row without touching the selection. Focus can be set here but not
    // cleared.
    if ((mask & LVIS_FOCUSED) != 0 && (state & LVIS_FOCUSED) != 0)
        setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    // Goes through Qt's selection, so the parent gets LVN_ITEMCHANGED for this program change too.
    if ((mask & LVIS_SELECTED) != 0)
        row->setSelected((state & LVIS_SELECTED) != 0);
    return TRUE;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL)
{
    Row* row = RowAt(item);
    if (row == nullptr)
        return FALSE;
    // The partialOK flag is ignored.
    scrollToItem(row);
    return TRUE;
}

int CListCtrl::InsertGroup(int index, int groupId, const QString& header)
{
    auto* group = new QTreeWidgetItem;
    group->setText(0, header);
    // Headers are enabled but cannot be selected, and their text is bold.
    group->setFlags(Qt::ItemIsEnabled);
    QFont font = group->font(0);
    font.setBold(true);
    group->setFont(0, font);
    // A negative index or one past the end goes last. For example, index -1 or 9 with 2 groups
    // gives 2.
    const size_t at = index < 0 ? m_groups.size() : std::min(static_cast<size_t>(index), m_groups.size());
    m_groups.insert(m_groups.begin() + static_cast<std::ptrdiff_t>(at), group);
    // A repeated id keeps its first header in the id map, while the new header still joins
    // m_groups.
    m_groupsById.try_emplace(groupId, group);
    if (m_bGroupView) {
        // The group's index is its top-level position, because headers come first.
        insertTopLevelItem(static_cast<int>(at), group);
        group->setExpanded(true);
        group->setFirstColumnSpanned(true);
    }
    return static_cast<int>(at);
}

int CListCtrl::EnableGroupView(BOOL enable)
{
    // The whole view is rebuilt even when the setting does not change. The answer is always 1.
    HideAll();
    m_bGroupView = enable != FALSE;
    if (m_bGroupView)
        ShowHeaders();
    // Each parent takes its rows at once, in the order of their indexes.
    std::unordered_map<QTreeWidgetItem*, QList<QTreeWidgetItem*>> grouped;
    QList<QTreeWidgetItem*> topLevel;
    for (CRowOrder::Node* node = m_order.At(0); node != nullptr; node = m_order.Next(node)) {
        Row* row = static_cast<Row*>(node);
        // With group view off, every row goes to the top level.
        QTreeWidgetItem* header = m_bGroupView ? GroupHeader(row->groupId) : nullptr;
        (header != nullptr ? grouped[header] : topLevel).append(row);
    }
    for (QTreeWidgetItem* group : m_groups)
        if (const auto rows = grouped.find(group); rows != grouped.end())
            group->addChildren(rows->second);
    // Ungrouped rows follow the headers, keeping their index order.
    addTopLevelItems(topLevel);
    return 1;
}

// A header's text runs across all columns; the view forgets that whenever its columns change.
void CListCtrl::SpanGroupHeaders()
{
    for (QTreeWidgetItem* group : m_groups)
        if (group->treeWidget() == this)
            group->setFirstColumnSpanned(true);
}

BOOL CListCtrl::SetItemGroupId(int item, int groupId)
{
    Row* row = RowAt(item);
    // Group -1 is always accepted. Any other id needs an existing header.
    if (row == nullptr || (groupId != -1 && GroupHeader(groupId) == nullptr))
        return FALSE;
    row->groupId = groupId;
    // Taking the row out and putting it back lets Show pick the parent from the new groupId.
    // Outside group view, only the id changes.
    if (m_bGroupView) {
        Hide(row);
        Show(row);
    }
    return TRUE;
}

int CListCtrl::GetItemGroupId(int item) const
{
    const Row* row = RowAt(item);
    return row != nullptr ? row->groupId : -1;
}

QString CListCtrl::GetGroupHeader(int groupId) const
{
    const QTreeWidgetItem* header = GroupHeader(groupId);
    return header != nullptr ? header->text(0) : QString();
}

int CListCtrl::GroupShowing(int item) const
{
    const Row* row = RowAt(item);
    // A row has a parent item only while it sits under a header in group view.
    return row != nullptr && row->parent() != nullptr ? row->groupId : -1;
}

LRESULT CListCtrl::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam carries the row index, narrowed to int so that -1 survives. Messages not listed
    // answer 0.
    const auto item = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
    case LVM_GETITEMCOUNT:
        return GetItemCount();
    case LVM_DELETEITEM:
        return DeleteItem(item);
    case LVM_DELETEALLITEMS:
        return DeleteAllItems();
    case LVM_GETNEXTITEM:
        return GetNextItem(item, static_cast<UINT>(lParam));
    default:
        return 0;
    }
}

void CListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Qt updates the selection and current row first, so the parent sees the new state. A click on
    // a header or on empty space reports -1.
    QTreeWidget::mousePressEvent(event);
    const int item = IndexOf(itemAt(event->position().toPoint()));
    if (event->button() == Qt::RightButton)
        Notify(NM_RCLICK, item);
    else if (event->button() == Qt::LeftButton)
        Notify(NM_CLICK, item);
}

void CListCtrl::keyPressEvent(QKeyEvent* event)
{
    QTreeWidget::keyPressEvent(event);
    // Reports the current row after Qt has moved it, or -1 when there is none.
    Notify(LVN_KEYDOWN, GetNextItem(-1, LVNI_FOCUSED));
}

void CListCtrl::Notify(UINT code, int item)
{
    CWnd* parent = CWnd::FromHandle(parentWidget());
    // A list whose parent has no CWnd tells nobody.
    if (parent == nullptr)
        return;
    NMLISTVIEW notice;
    notice.hdr.hwndFrom = this;
    notice.hdr.idFrom = CWnd::GetDlgCtrlID(this);
    notice.hdr.code = code;
    notice.iItem = item;
    parent->SendMessage(WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}
