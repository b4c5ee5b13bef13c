#include "ListCtrl.h"

#include "Wnd.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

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
                     [this] { Notify(LVN_ITEMCHANGED, GetNextItem(-1, LVNI_SELECTED)); });
    QObject::connect(this, &QTreeWidget::itemActivated, this,
                     [this](QTreeWidgetItem* row) { Notify(LVN_ITEMACTIVATE, IndexOf(row)); });
}

CListCtrl::~CListCtrl()
{
    for (QTreeWidgetItem* group : m_groups)
        if (group->treeWidget() == nullptr)
            delete group;
}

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
    SpanGroupHeaders();
    return at;
}

int CListCtrl::GetColumnWidth(int column) const
{
    return columnWidth(column);
}

namespace {

constexpr int kRowDataRole = Qt::UserRole;
constexpr int kGroupRole = Qt::UserRole + 1;
constexpr int kHeaderRole = Qt::UserRole + 2;

// Takes an item out of the tree without deleting it.
void Detach(QTreeWidget& tree, QTreeWidgetItem* item)
{
    if (QTreeWidgetItem* parent = item->parent())
        parent->removeChild(item);
    else if (const int index = tree.indexOfTopLevelItem(item); index >= 0)
        tree.takeTopLevelItem(index);
}

} // namespace

QTreeWidgetItem* CListCtrl::Row(int item) const
{
    return item >= 0 && static_cast<size_t>(item) < m_rows.size() ? m_rows[static_cast<size_t>(item)] : nullptr;
}

int CListCtrl::IndexOf(const QTreeWidgetItem* row) const
{
    const auto found = std::find(m_rows.begin(), m_rows.end(), row);
    return found != m_rows.end() ? static_cast<int>(found - m_rows.begin()) : -1;
}

QTreeWidgetItem* CListCtrl::GroupHeader(int groupId) const
{
    for (QTreeWidgetItem* header : m_groups)
        if (header->data(0, kHeaderRole).toInt() == groupId)
            return header;
    return nullptr;
}

void CListCtrl::PlaceRow(QTreeWidgetItem* row)
{
    Detach(*this, row);
    QTreeWidgetItem* header = m_bGroupView ? GroupHeader(row->data(0, kGroupRole).toInt()) : nullptr;
    int position = 0;
    for (QTreeWidgetItem* before : m_rows) {
        if (before == row)
            break;
        if (before->parent() == header && (header != nullptr || indexOfTopLevelItem(before) >= 0))
            ++position;
    }
    if (header != nullptr) {
        header->insertChild(position, row);
        return;
    }
    const int headersShown = m_bGroupView ? static_cast<int>(m_groups.size()) : 0;
    insertTopLevelItem(headersShown + position, row);
}

int CListCtrl::InsertItem(int item, const QString& text)
{
    if (item < 0)
        return -1;
    const int at = std::min(item, GetItemCount());
    auto* row = new QTreeWidgetItem;
    row->setText(0, text);
    row->setData(0, kRowDataRole, QVariant::fromValue<qulonglong>(0));
    row->setData(0, kGroupRole, -1);
    m_rows.insert(m_rows.begin() + at, row);
    PlaceRow(row);
    return at;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const QString& text)
{
    QTreeWidgetItem* row = Row(item);
    if (row == nullptr || subItem < 0 || subItem >= std::max(columnCount(), 1))
        return FALSE;
    row->setText(subItem, text);
    return TRUE;
}

QString CListCtrl::GetItemText(int item, int subItem) const
{
    const QTreeWidgetItem* row = Row(item);
    return row != nullptr ? row->text(subItem) : QString();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    QTreeWidgetItem* row = Row(item);
    if (row == nullptr)
        return FALSE;
    row->setData(0, kRowDataRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    const QTreeWidgetItem* row = Row(item);
    return row != nullptr ? static_cast<DWORD_PTR>(row->data(0, kRowDataRole).toULongLong()) : 0;
}

BOOL CListCtrl::DeleteItem(int item)
{
    QTreeWidgetItem* row = Row(item);
    if (row == nullptr)
        return FALSE;
    m_rows.erase(m_rows.begin() + item);
    delete row;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    std::vector<QTreeWidgetItem*> rows;
    rows.swap(m_rows);
    for (QTreeWidgetItem* row : rows)
        delete row;
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    return static_cast<int>(m_rows.size());
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    for (int item = std::max(start + 1, 0); item < GetItemCount(); ++item)
        if (((flags & LVNI_SELECTED) == 0 || Row(item)->isSelected()) &&
            ((flags & LVNI_FOCUSED) == 0 || Row(item) == currentItem()))
            return item;
    return -1;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    QTreeWidgetItem* row = Row(item);
    if (row == nullptr)
        return FALSE;
    if ((mask & LVIS_FOCUSED) != 0 && (state & LVIS_FOCUSED) != 0)
        setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    if ((mask & LVIS_SELECTED) != 0)
        row->setSelected((state & LVIS_SELECTED) != 0);
    return TRUE;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL)
{
    QTreeWidgetItem* row = Row(item);
    if (row == nullptr)
        return FALSE;
    scrollToItem(row);
    return TRUE;
}

int CListCtrl::InsertGroup(int index, int groupId, const QString& header)
{
    auto* group = new QTreeWidgetItem;
    group->setText(0, header);
    group->setData(0, kHeaderRole, groupId);
    group->setFlags(Qt::ItemIsEnabled);
    QFont font = group->font(0);
    font.setBold(true);
    group->setFont(0, font);
    const size_t at = index < 0 ? m_groups.size() : std::min(static_cast<size_t>(index), m_groups.size());
    m_groups.insert(m_groups.begin() + static_cast<std::ptrdiff_t>(at), group);
    if (m_bGroupView)
        EnableGroupView(TRUE);
    return static_cast<int>(at);
}

int CListCtrl::EnableGroupView(BOOL enable)
{
    for (QTreeWidgetItem* row : m_rows)
        Detach(*this, row);
    for (QTreeWidgetItem* group : m_groups)
        Detach(*this, group);
    m_bGroupView = enable != FALSE;
    if (m_bGroupView)
        for (QTreeWidgetItem* group : m_groups) {
            addTopLevelItem(group);
            group->setExpanded(true);
        }
    for (QTreeWidgetItem* row : m_rows)
        PlaceRow(row);
    SpanGroupHeaders();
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
    QTreeWidgetItem* row = Row(item);
    if (row == nullptr || (groupId != -1 && GroupHeader(groupId) == nullptr))
        return FALSE;
    row->setData(0, kGroupRole, groupId);
    PlaceRow(row);
    return TRUE;
}

int CListCtrl::GetItemGroupId(int item) const
{
    const QTreeWidgetItem* row = Row(item);
    return row != nullptr ? row->data(0, kGroupRole).toInt() : -1;
}

QString CListCtrl::GetGroupHeader(int groupId) const
{
    const QTreeWidgetItem* header = GroupHeader(groupId);
    return header != nullptr ? header->text(0) : QString();
}

int CListCtrl::GroupShowing(int item) const
{
    const QTreeWidgetItem* row = Row(item);
    return row != nullptr && row->parent() != nullptr ? row->parent()->data(0, kHeaderRole).toInt() : -1;
}

LRESULT CListCtrl::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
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
    Notify(LVN_KEYDOWN, GetNextItem(-1, LVNI_FOCUSED));
}

void CListCtrl::Notify(UINT code, int item)
{
    CWnd* parent = CWnd::FromHandle(parentWidget());
    if (parent == nullptr)
        return;
    NMLISTVIEW notice;
    notice.hdr.hwndFrom = this;
    notice.hdr.idFrom = CWnd::GetDlgCtrlID(this);
    notice.hdr.code = code;
    notice.iItem = item;
    parent->SendMessage(WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}
